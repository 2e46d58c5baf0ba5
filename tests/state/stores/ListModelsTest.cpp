/*
 * Feeds whole new lists to two list models and checks which row signals come out, since a model
 * reset makes a view drop its selection and persistent indexes. The signal spies are attached
 * after the first fill, so they count just the later updates. A model tester in Fatal mode watches
 * each model and aborts the run when a change breaks the rules of Qt's item models.
 */
#include "state/stores/ChatListModel.h"
#include "state/stores/MessageListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <random>

namespace {

model::Chat chat(const QString &id, const QString &prev = {})
{
    model::Chat c;
    c.id = id;
    c.name = id;
    c.prev = prev;
    return c;
}

// Reads the rows through data(), as a view would. Qt::UserRole + 1 is the role that yields the id
// in the chat model.
QStringList rows(const QAbstractItemModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.index(i, 0).data(Qt::UserRole + 1).toString();
    return out;
}

TEST(ChatListModel, NewOrdersMoveRowsInsteadOfResetting)
{
    state::ChatListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setChats({chat("a"), chat("b"), chat("c")});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Taking c from row 2 to row 0 turns a, b, c into c, a, b, so one move is enough. Just c has a
    // new preview, hence the single dataChanged.
    model.setChats({chat("c", "new message"), chat("a"), chat("b")});
    EXPECT_EQ(rows(model), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    const auto roles = changes.at(0).at(2).value<QList<int>>();
    EXPECT_EQ(roles, (QList<int>{state::ChatListModel::PreviewRole, state::ChatListModel::PreviewLineRole}));

    // Random reorders, insertions and removals end in exactly the wanted rows.
    std::mt19937 rng(3);
    for (int round = 0; round < 50; ++round) {
        std::vector<model::Chat> want;
        for (int i = 0; i < 30; ++i) {
            // Keeps about two ids in three, so rounds differ in membership as well as order.
            if (rng() % 3)
                want.push_back(chat(QString::number(i)));
        }
        std::shuffle(want.begin(), want.end(), rng);
        model.setChats(want);
        QStringList expected;
        for (const auto &c : want)
            expected << c.id;
        ASSERT_EQ(rows(model), expected);
        // The id lookup must follow the moves too: a stale one would not show in the row
        // comparison above.
        for (const auto &c : want)
            ASSERT_EQ(model.rowOf(c.id), int(expected.indexOf(c.id)));
    }
    EXPECT_EQ(resets.count(), 0);
}

state::MessagePtr msg(qint64 seq)
{
    auto m = std::make_shared<model::Message>();
    m->id = QString::number(seq);
    m->seq = seq;
    return m;
}

TEST(MessageListModel, PagesAndLiveMessagesInsertOnlyTheirRows)
{
    state::MessageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    state::MessageList list;
    for (int i = 61; i <= 120; ++i)
        list.push_back(msg(i));
    model.show("c1", list);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    state::MessageList older;
    for (int i = 1; i <= 60; ++i)
        older.push_back(msg(i));
    // The 60 older messages become rows 0 to 59, and those already shown shift to 60 to 119.
    list.insert(list.begin(), older.begin(), older.end());
    model.show("c1", list);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 59);

    list.push_back(msg(121));
    model.show("c1", list);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 120);
    EXPECT_EQ(model.rowOf(list.back().get()), 120);
    EXPECT_EQ(model.rowOf(list.front().get()), 0);
    EXPECT_EQ(resets.count(), 0);

    // A removal and a reorder in the middle.
    std::swap(list[10], list[11]);
    // The list shrinks from 121 to 120 messages here, after two neighbours changed places.
    list.erase(list.begin() + 50);
    model.show("c1", list);
    ASSERT_EQ(model.count(), int(list.size()));
    for (int i = 0; i < model.count(); ++i)
        ASSERT_EQ(model.messages()[size_t(i)].get(), list[size_t(i)].get());
    EXPECT_EQ(resets.count(), 0);

    // An echo that gets its id in place tells only its row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The list and the model share the message object, so refresh() is needed to tell the views.
    list[5]->id = QStringLiteral("server-id");
    model.refresh(list[5].get(), {state::MessageListModel::IdRole});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 5);

    // Another chat resets.
    model.show("c2", {msg(1)});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.count(), 1);
}

} // namespace
