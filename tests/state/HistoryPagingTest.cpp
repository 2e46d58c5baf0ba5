// Older pages into the open chat: they go in front of the store's list without moving what is loaded, and the
// list model's row index stays right through pages in front, live messages, edits, removals and merges.
#include "AppStateFixture.h"

#include <QSignalSpy>

namespace {

using state::MessageList;
using state::MessageListModel;

class HistoryPaging : public AppStateTest
{
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        loadChats({chat("a")});
        open("a");
    }

    static MessageList page(int fromSeq, int count)
    {
        MessageList out;
        for (int seq = fromSeq; seq < fromSeq + count; ++seq)
            out.push_back(std::make_shared<model::Message>(message(QStringLiteral("m%1").arg(seq), seq)));
        return out;
    }

    // Every row's record is found at its row, and the rows are the store's list in order.
    void expectIndexRight(const char *step)
    {
        SCOPED_TRACE(step);
        MessageListModel *model = app->history()->model();
        const MessageList *list = app->history()->list("a");
        ASSERT_TRUE(list);
        ASSERT_EQ(model->count(), int(list->size()));
        for (int row = 0; row < model->count(); ++row) {
            ASSERT_EQ(model->messages()[size_t(row)], (*list)[size_t(row)]) << row;
            ASSERT_EQ(model->rowOf((*list)[size_t(row)].get()), row) << row;
        }
    }
};

TEST_F(HistoryPaging, OlderPagesGoInFrontInOrderWithoutMovingTheLoadedMessages)
{
    app->history()->setList("a", page(100, 50));
    const MessageList *list = app->history()->list("a");
    const state::MessagePtr *firstSlot = &list->front();
    const state::MessagePtr *lastSlot = &list->back();

    app->history()->takeOlderPage("a", page(60, 40), true);
    app->history()->takeOlderPage("a", page(20, 40), true);
    ASSERT_EQ(list->size(), 130u);
    EXPECT_EQ(&(*list)[80], firstSlot) << "the loaded messages stay where they were";
    EXPECT_EQ(&list->back(), lastSlot);
    for (size_t i = 0; i < list->size(); ++i)
        ASSERT_EQ((*list)[i]->seq, qint64(20 + i)) << i;
    expectIndexRight("two pages in front");

    // A page of what is loaded already adds nothing.
    QSignalSpy inserted(app->history()->model(), &QAbstractItemModel::rowsInserted);
    app->history()->takeOlderPage("a", page(20, 10), true);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(list->size(), 130u);
}

TEST_F(HistoryPaging, TheRowIndexFollowsPagesInFrontAmongOtherChanges)
{
    MessageListModel *model = app->history()->model();
    app->history()->setList("a", page(100, 5));
    expectIndexRight("first list");
    (void)model->rowOf(nullptr); // the index is built, as after the view's first use

    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a page in front", [&] { app->history()->takeOlderPage("a", page(90, 10), true); }},
        {"a live message", [&] { app->live()->ingestRemote("a", message("m105", 105)); }},
        {"another page in front", [&] { app->history()->takeOlderPage("a", page(80, 10), true); }},
        {"a removal in the middle", [&] { app->live()->onRemoteDelete("a", "m95"); }},
        {"a page in front after the removal", [&] { app->history()->takeOlderPage("a", page(70, 10), true); }},
        {"a first page merged", [&] { app->history()->takePage("a", page(100, 8)); }},
        {"a last page in front", [&] { app->history()->takeOlderPage("a", page(65, 5), false); }},
    };
    for (const Step &step : steps) {
        step.run();
        QCoreApplication::processEvents();
        expectIndexRight(step.name);
    }

    // An edit of a message loaded before all the pages redraws its row at its place now.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    app->live()->onRemoteEdit("a", "m100", "edited");
    const MessageList *list = app->history()->list("a");
    const int expected
        = int(std::find_if(list->begin(), list->end(), [](const auto &m) { return m->seq == 100; }) - list->begin());
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), expected);
    EXPECT_EQ(model->data(model->index(expected), MessageListModel::TextRole).toString(), "edited");
}

// A page that overlaps what a long history holds: each message stays once, in order, and the index knows
// exactly the messages that went in (not one turned away as a copy of a post already loaded).
TEST_F(HistoryPaging, AnOverlappingPageIntoALongHistoryKeepsOneOfEachInOrder)
{
    auto withPost = [](const QString &id, qint64 seq, const QString &post) {
        auto m = std::make_shared<model::Message>(message(id, seq));
        m->setPostChatId("ch");
        m->setPostId(post);
        return m;
    };
    MessageList held = page(1000, 5000);
    held.front() = withPost("m1000", 1000, "p1");
    app->history()->setList("a", held);
    ASSERT_TRUE(app->history()->containsId("a", "m3000")); // the index is built before the page comes
    app->history()->hideMsgLocally("a", "m996");

    MessageList older = page(995, 10); // m995..m1004: five of them are held
    older.push_front(withPost("m990", 990, "p1")); // the same post as m1000
    older.push_front(withPost("m989", 989, "p2"));
    app->history()->takeOlderPage("a", older, true);

    const MessageList *list = app->history()->list("a");
    QStringList front;
    for (size_t i = 0; i < 6; ++i)
        front << *(*list)[i]->id;
    EXPECT_EQ(front, (QStringList{"m989", "m995", "m997", "m998", "m999", "m1000"}));
    EXPECT_EQ(list->size(), 5005u);
    EXPECT_TRUE(app->history()->containsPost("a", "ch", "p2"));
    EXPECT_FALSE(app->history()->containsId("a", "m990")) << "turned away as a copy of p1";
    EXPECT_FALSE(app->history()->containsId("a", "m996")) << "hidden on this device";
    EXPECT_EQ(app->history()->findById("a", "m1000"), (*list)[5]) << "the held record stays the one found";
    expectIndexRight("an overlapping page");
}

} // namespace
