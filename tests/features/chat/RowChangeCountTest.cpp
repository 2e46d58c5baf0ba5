// What one live event costs the views: with the sidebar and the open chat's messages on screen, an event
// changes exactly the rows and roles it concerns, and nothing else is told anything.
#include "features/common/AppEnv.h"
#include "features/conversation/MessageRowView.h"
#include "state/ListsFixture.h"
#include "state/chatlist/ChatListState.h"
#include "state/live/LiveEventHandlers.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Feeds single live events into a loaded application and compares, line by line, what its list
// models announce. The fixture loads five chats, opens "a" with three messages and shows both
// lists in a real window. Each test attaches its logs and notes the rows' refresh counts after
// that, so only its own event is measured. A ModelLog turns model signals into text, and
// refreshes() tells which message rows read their data again. The plugin imports link the static
// QML modules into the test program.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

using ChatRole = state::ChatListModel::Role;
using MessageRole = state::MessageListModel::Role;

// Everything a model tells its views, as one line per signal.
class ModelLog
{
public:
    // The lines keep the order in which the signals came, so a test can tell a move followed by a
    // change from the reverse.
    explicit ModelLog(QAbstractItemModel *model)
    {
        const auto add = [this](QString line) { lines << std::move(line); };
        QObject::connect(model, &QAbstractItemModel::dataChanged,
            [model, add](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                QList<int> sorted = roles;
                // Sorting by role number makes the text independent of the order in which the
                // model lists its roles. Expected lines must therefore name roles in enum order,
                // not alphabetically. An empty list, which in Qt means that every role may have
                // changed, leaves no names after the id and so matches no expected line.
                std::sort(sorted.begin(), sorted.end());
                QStringList names;
                for (int role : sorted)
                    names << QString::fromLatin1(model->roleNames().value(role));
                QStringList ids;
                // One signal may span several rows. It still gives one line, with the ids joined
                // by commas, so a change announced for too wide a range shows up as extra ids.
                // Both the chat and the message models must answer Qt::UserRole + 1 with the row's
                // id.
                for (int row = from.row(); row <= to.row(); ++row)
                    ids << model->index(row, 0).data(Qt::UserRole + 1).toString();
                add(QStringLiteral("changed ") + ids.join(u',') + QLatin1Char(' ') + names.join(u','));
            });
        // Structural signals are logged without row numbers; where the position matters, the tests
        // ask rowOf.
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [add] { add(QStringLiteral("moved")); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [add] { add(QStringLiteral("inserted")); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [add] { add(QStringLiteral("removed")); });
        QObject::connect(model, &QAbstractItemModel::modelReset, [add] { add(QStringLiteral("reset")); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [add] { add(QStringLiteral("layout")); });
    }
    // Empties the log as it reads it, so each call returns only what came since the one before.
    QStringList take() { return std::exchange(lines, {}); }

    QStringList lines;
};

} // namespace

class RowChangeCountTest : public ListsTest
{
protected:
    QQmlEngine engine;
    // Declared after the engine it watches, so it is destroyed before it. It stays null if SetUp
    // stops early.
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> sidebar;
    std::unique_ptr<QQuickItem> messages;

    void SetUp() override
    {
        ListsTest::SetUp();
        std::vector<model::Chat> chats;
        // The size is read before the push, so "a" gets 100, "b" 99 and so on to "e" with 96. That
        // makes "a" the top row and puts "d" at row 3.
        for (const char *id : {"a", "b", "c", "d", "e"})
            chats.push_back(timed(QString::fromLatin1(id), 100 - chats.size()));
        // The senders matter to the read mark test: m1 is from the other side, while m2 and m3 are
        // marked as sent by this user.
        model::Message first = message(QStringLiteral("m1"), 1, QStringLiteral("привет"));
        model::Message mine = message(QStringLiteral("m2"), 2, QStringLiteral("как дела?"), QStringLiteral("u1"));
        model::Message later = message(QStringLiteral("m3"), 3, QStringLiteral("и ещё"), QStringLiteral("u1"));
        mine.out = later.out = true;
        // The history has to be in the backend before the chat is opened, since opening is what
        // loads it.
        backend.history.insert(QStringLiteral("a"), {first, mine, later});
        loadChats(chats);
        open(QStringLiteral("a"));
        ASSERT_EQ(app->history()->model()->count(), 3);

        // Watching starts before any component is made, so warnings from loading and first
        // bindings count too.
        warnings = std::make_unique<QmlWarnings>(engine);
        // The state must be set before the views are created: the message list below binds its
        // model through AppEnv.appState.
        common::AppEnv::of(&engine)->setAppState(app.get());
        widgets::ViewEnv::of(&engine)->setReduceMotion(true);
        QQmlComponent side(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Sidebar/qml/Sidebar.qml")));
        ASSERT_TRUE(side.isReady()) << side.errorString().toStdString();
        sidebar.reset(qobject_cast<QQuickItem *>(side.create()));
        QQmlComponent list(&engine);
        list.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\nimport "
                     "Zelmor.Features.Conversation\n"
                     "ListView { model: AppEnv.appState.history.model\n"
                     "  delegate: MessageRow { width: ListView.view.width } }",
            QUrl(QStringLiteral("qrc:/test/MessageList.qml")));
        messages.reset(qobject_cast<QQuickItem *>(list.create()));
        ASSERT_TRUE(sidebar && messages) << list.errorString().toStdString();
        window.resize(1200, 800);
        // This sets only the visual parent. The unique_ptr remains the owner, which is why
        // TearDown can delete the item itself.
        sidebar->setParentItem(window.contentItem());
        sidebar->setSize(QSizeF(332, 800));
        messages->setParentItem(window.contentItem());
        messages->setPosition(QPointF(340, 0));
        messages->setSize(QSizeF(860, 800));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // refreshes() uses each row's view without a null check, so all three rows must exist
        // before a test starts.
        for (const char *id : {"m1", "m2", "m3"})
            ASSERT_TRUE(rowView(QString::fromLatin1(id))) << id;
    }

    void TearDown() override
    {
        // The views go first because they are bound to the application, which the base class tears
        // down last. The warnings are checked in between, so those raised while the views are
        // destroyed count as well.
        messages.reset();
        sidebar.reset();
        QCoreApplication::processEvents();
        // When an early stop in SetUp left warnings null, the condition is already true and the
        // message after it is not evaluated.
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }

    // Returns null when the row has no item on screen.
    conversation::MessageRowView *rowView(const QString &id) const
    {
        QQuickItem *row = findItem(window.contentItem(), QStringLiteral("messageRow_") + id);
        return row ? qvariant_cast<conversation::MessageRowView *>(row->property("view")) : nullptr;
    }
    // How often each message row read its message so far.
    QList<int> refreshes() const
    {
        QList<int> out;
        for (const char *id : {"m1", "m2", "m3"})
            out << rowView(QString::fromLatin1(id))->refreshCount();
        return out;
    }
};

TEST_F(RowChangeCountTest, AMessageInAnotherChatChangesOneChatRowAndNoMessageRow)
{
    ModelLog all(app->chatList()->model());
    ModelLog ordered(app->order()->visibleModel());
    ModelLog shown(app->order()->folderModel());
    ModelLog history(app->history()->model());
    const QList<int> before = refreshes();

    // "d" starts at row 3, so this one event has to bring both a move and new row content.
    model::Message incoming = message(QStringLiteral("d1"), 1, QStringLiteral("новости"));
    app->live()->ingestRemote(QStringLiteral("d"), incoming);
    QCoreApplication::processEvents();

    const QStringList rowChange{QStringLiteral("changed d preview,timeText,timeUnix,unread,previewLine")};
    // The roles come in one signal. Two separate changes, or a change before the move, would fail
    // here.
    EXPECT_EQ(all.take(), QStringList{QStringLiteral("moved")} + rowChange) << "the list's own move, then one change";
    EXPECT_EQ(ordered.take(), QStringList{"moved"} + rowChange) << "one move to the top, one change";
    EXPECT_EQ(shown.take(), QStringList{"moved"} + rowChange);
    EXPECT_EQ(app->order()->visibleModel()->rowOf(QStringLiteral("d")), 0);
    EXPECT_TRUE(history.take().isEmpty());
    EXPECT_EQ(refreshes(), before) << "no message row read its message again";

    // A second message a second later, within the same minute, leaves the row's time as it is.
    clock.advance(1000);
    app->live()->ingestRemote(QStringLiteral("d"), message(QStringLiteral("d2"), 2, QStringLiteral("ещё")));
    QCoreApplication::processEvents();
    const QStringList second = all.take();
    // "d" is already on top, so this time there is no move, only the change.
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].startsWith(QStringLiteral("changed d preview"))) << second[0].toStdString();
    EXPECT_TRUE(second[0].contains(QStringLiteral("timeUnix"))) << second[0].toStdString();
    EXPECT_FALSE(second[0].contains(QStringLiteral("timeText"))) << second[0].toStdString();

    // Another chat in the same second ties with "d" on the time: it still moves once, straight to the top.
    (void)shown.take();
    app->live()->ingestRemote(QStringLiteral("e"), message(QStringLiteral("e1"), 1, QStringLiteral("тоже")));
    QCoreApplication::processEvents();
    const QStringList tied{
        QStringLiteral("moved"), QStringLiteral("changed e preview,timeText,timeUnix,unread,previewLine")};
    EXPECT_EQ(shown.take(), tied);
    // On equal times the chat whose message came last stands first: "e" takes row 0 and "d" slips
    // to row 1.
    EXPECT_EQ(app->order()->visibleModel()->rowOf(QStringLiteral("e")), 0);
    EXPECT_EQ(app->order()->visibleModel()->rowOf(QStringLiteral("d")), 1);
}

TEST_F(RowChangeCountTest, ATypingEventChangesOneRowsTypingRole)
{
    ModelLog all(app->chatList()->model());
    ModelLog ordered(app->order()->visibleModel());
    ModelLog history(app->history()->model());
    const QList<int> before = refreshes();

    app->live()->onRemoteTyping(QStringLiteral("c"), QStringLiteral("Вера"), QStringLiteral("u3"), QString());
    // Read with no turn of the event loop in between: the models announce typing during the call
    // itself.
    EXPECT_EQ(all.take(), QStringList{"changed c typing"});
    EXPECT_EQ(ordered.take(), QStringList{"changed c typing"});
    EXPECT_TRUE(history.take().isEmpty());
    EXPECT_EQ(refreshes(), before);
    // The row's line follows on the next turn of the loop, before the next frame.
    QCoreApplication::sendPostedEvents();
    // Every chat row has its own rowPreview, so the search starts inside the row of "c".
    QQuickItem *preview
        = findItem(findItem(window.contentItem(), QStringLiteral("chatRow_c")), QStringLiteral("rowPreview"));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->property("text").toString().startsWith(QStringLiteral("Вера "))) << "the row shows it";

    // Moving the test clock to the expiry time ends the typing without any real waiting.
    clock.advance(state::LiveEventHandlers::kTypingExpiryMs);
    EXPECT_EQ(all.take(), QStringList{"changed c typing"}) << "and its end, the same way";
}

TEST_F(RowChangeCountTest, AReadMarkChangesTheMarksOfTheNewlyReadOwnMessagesOnly)
{
    ModelLog all(app->chatList()->model());
    ModelLog history(app->history()->model());
    const QList<int> before = refreshes();

    // User u2 has read chat "a" up to sequence number 2, which covers m1 and m2 but not m3.
    app->live()->onRemoteReadReceipt(QStringLiteral("a"), QStringLiteral("u2"), 2);
    EXPECT_EQ(history.take(), QStringList{"changed m2 peerRead,rowData"}) << "m1 is theirs, m3 is not read yet";
    EXPECT_EQ(all.take(), QStringList{"changed a peerReadSeq"}) << "its last message, m3, is not read yet";
    // Only m2 reads its message again, and just once. The outer parentheses keep the macro from
    // splitting its arguments at the commas inside the braces.
    EXPECT_EQ(refreshes(), (QList<int>{before[0], before[1] + 1, before[2]}));
    // For this user's own messages 2 means read and 1 means not read yet.
    EXPECT_EQ(rowView(QStringLiteral("m2"))->property("readMark").toInt(), 2);
    EXPECT_EQ(rowView(QStringLiteral("m3"))->property("readMark").toInt(), 1);

    // A late receipt for 1 arrives after the one for 2; it must not lower the mark or announce
    // anything.
    app->live()->onRemoteReadReceipt(QStringLiteral("a"), QStringLiteral("u2"), 1);
    EXPECT_TRUE(history.take().isEmpty()) << "a read mark never goes back";
}
