// Which chats the list shows and in what order, folders with their membership rule and editing, the
// pinned-chat order, the archive and the row preview line.
#include "ListsFixture.h"
#include "state/chatlist/FolderStore.h"
#include "state/stores/MessagePreview.h"

#include <QSignalSpy>

using namespace state;

// The cases share one app, so each sets its own pin order, even an empty one, to replace the last.
// In the first case "c" and "a" follow the stored order, "b" is pinned but unlisted and comes
// after them despite the latest time of the three, and the unpinned "x" at 50 stays below pins as
// old as 10.
TEST_F(ListsTest, OrderingTable)
{
    struct Case
    {
        const char *name;
        std::vector<model::Chat> chats;
        QStringList pinOrder;
        QStringList expected;
    };
    model::Chat fresh = chat(QStringLiteral("new")); // no time known anywhere
    const Case cases[] = {
        {"pins in the user's order, unlisted pins after them",
            {timed("x", 50), timed("a", 10, true), timed("b", 30, true), timed("c", 20, true)}, {"c", "a"},
            {"c", "a", "b", "x"}},
        {"equal times keep the list order", {timed("p", 10), timed("q", 10), timed("r", 99)}, {}, {"r", "p", "q"}},
        {"unknown time sorts first", {timed("old", 10), fresh, timed("late", 99)}, {}, {"new", "late", "old"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadChats(c.chats);
        app->chatList()->setPinOrder(c.pinOrder);
        app->bumpChats();
        EXPECT_EQ(visible(), c.expected);
    }
}

// A chat without a time of its own is ranked by its newest loaded message. The number passed to
// message() is an offset from 1'700'000'000, so "m1" at 100 puts "b" ahead of "a" at
// 1'700'000'050.
TEST_F(ListsTest, TimeOfTheNewestLoadedMessageStandsInForAMissingChatTime)
{
    loadChats({timed("a", 1'700'000'050), chat(QStringLiteral("b"))});
    backend.history[QStringLiteral("b")] = {message(QStringLiteral("m1"), 100)}; // 1'700'000'100
    open(QStringLiteral("b"));
    open(QStringLiteral("a"));
    EXPECT_EQ(visible(), QStringList({"b", "a"}));

    // Only the chat whose messages changed is looked at again, and it moves with them.
    loadChats({timed("a", 1'700'000'050), chat(QStringLiteral("b")), chat(QStringLiteral("c"))});
    app->history()->setList(QStringLiteral("c"), {std::make_shared<model::Message>(message(QStringLiteral("n1"), 60))});
    app->bumpMsgs();
    EXPECT_EQ(visible(), QStringList({"b", "c", "a"}));
    ASSERT_TRUE(app->history()->removeMessage(QStringLiteral("c"), QStringLiteral("n1")));
    app->bumpMsgs();
    EXPECT_EQ(visible(), QStringList({"c", "b", "a"})); // no loaded message left: an unknown time sorts first
    // Replacing the list can also lower a chat: "m2" gives "b" 1'700'000'010, now older than "a",
    // while "c" keeps the top without a time.
    app->history()->setList(QStringLiteral("b"), {std::make_shared<model::Message>(message(QStringLiteral("m2"), 10))});
    app->bumpMsgs();
    EXPECT_EQ(visible(), QStringList({"c", "a", "b"}));
}

// Archived, deleted and empty saved chats each leave the main list by a rule of their own. The
// saved chat has no time and would sort to the top if it were listed, so the lone "a" in the first
// check shows that it is filtered out.
TEST_F(ListsTest, ArchivedDeletedAndTheEmptySavedChat)
{
    const QString saved = model::Chat::savedChatId(QStringLiteral("u1"));
    model::Chat savedChat = chat(saved);
    loadChats({timed("a", 30), timed("b", 20), timed("c", 10), savedChat});
    app->chatList()->archiveChat(QStringLiteral("b"));
    app->chatList()->deleteChat(QStringLiteral("c"));
    EXPECT_EQ(visible(), QStringList({"a"})) << "saved chat without preview or messages is hidden";
    EXPECT_EQ(ids(app->order()->archivedChats()), QStringList({"b"}));
    app->chatList()->archiveChat(QStringLiteral("a"));
    app->chatList()->deleteChat(QStringLiteral("a"));
    EXPECT_TRUE(ids(app->order()->archivedChats()).indexOf(QStringLiteral("a")) < 0) << "deleted wins over archived";
    open(saved);
    EXPECT_TRUE(visible().contains(saved)) << "shown while it is the open chat";
    app->folders()->toggleArchivedView();
    EXPECT_TRUE(app->folders()->showArchived());
}

// A view loses its selection and current row when its model resets but keeps them across row
// moves, so a new order has to arrive as moves.
TEST_F(ListsTest, VisibleModelFollowsANewOrderWithMovesNotResets)
{
    std::vector<model::Chat> chats;
    for (int i = 0; i < 30; ++i)
        chats.push_back(timed(QStringLiteral("c%1").arg(i), 1000 - i, i < 2));
    loadChats(chats);
    ChatRows *model = app->order()->visibleModel();
    // In Fatal mode the tester aborts the run at the first signal that breaks the item model
    // contract, so a wrong move is caught even when the final order is right.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->count(), 30);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
    app->chatList()->bumpPreview(QStringLiteral("c29"), QStringLiteral("fresh"), false);
    QCoreApplication::processEvents(); // the models follow once per loop turn
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(moves.count(), 1);
    // The fresh preview lifts c29 from the last place to row 2, directly behind the pins c0 and
    // c1, which outrank any time.
    EXPECT_EQ(modelIds(model).mid(0, 3), QStringList({"c0", "c1", "c29"}));
    EXPECT_EQ(model->find(QStringLiteral("c29"))->prev, QStringLiteral("fresh"));

    app->chatList()->modify(QStringLiteral("c5"), [](model::Chat &c) { c.unread = 7; });
    QCoreApplication::processEvents();
    EXPECT_EQ(model->find(QStringLiteral("c5"))->unread, 7) << "in-place changes reach the rows too";
    EXPECT_EQ(resets.count(), 0);
}

// An excluded chat stays out whatever else matches, an included one is in without a type match,
// and the types decide for the rest. In the second case bot1 is matched by type, included and
// excluded at once and still drops out, while g comes in by inclusion alone, giving bot2 at 8
// before g at 7.
TEST_F(ListsTest, FolderMembershipExcludedBeatsIncludedBeatsTypes)
{
    model::Chat bot1 = timed("bot1", 9), bot2 = timed("bot2", 8), group = timed("g", 7), channel = timed("ch", 6),
                person = timed("p", 5), feed = timed("feed", 4);
    bot1.bot = bot2.bot = true;
    group.group = true;
    // With the group flag and the channel kind together the kind decides, so this chat counts
    // under "channels" and not under "groups".
    channel.group = true;
    channel.kind = QStringLiteral("channel");
    feed.kind = QStringLiteral("channel"); // a channel without the group flag, as the service may send it
    loadChats({bot1, bot2, group, channel, person, feed});
    FolderState *f = app->folders();
    struct Case
    {
        QStringList types, included, excluded, expected;
    };
    // "contacts" takes no bots, groups or channels, which leaves p. No chat here matches
    // "nonContacts", so p in that case comes from the included list alone, and a folder with no
    // types and no lists is empty.
    const Case cases[] = {
        {{"bots"}, {}, {"bot1"}, {"bot2"}},
        {{"bots"}, {"g", "bot1"}, {"bot1"}, {"bot2", "g"}},
        {{"groups"}, {}, {}, {"g"}},
        {{"channels"}, {}, {}, {"ch", "feed"}},
        {{"contacts"}, {}, {}, {"p"}},
        {{"nonContacts"}, {"p"}, {}, {"p"}},
        {{}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.types.join(',').toStdString());
        // Folders pile up over the cases, but each check uses the id just created, so the earlier
        // ones do not disturb it.
        const QString id
            = f->createFolder(QStringLiteral("F"), QStringLiteral("#fff"), QStringLiteral("📁"), c.types).id;
        for (const auto &in : c.included)
            f->addChatToFolder(id, in);
        for (const auto &out : c.excluded)
            f->addChatToFolder(id, out, true);
        EXPECT_EQ(ids(app->order()->chatsForFolder(id)), c.expected);
        f->setFolder(id);
        EXPECT_EQ(ids(app->order()->folderChats()), c.expected);
    }
    // An id that matches no folder gives the full list of six chats, not an empty one.
    EXPECT_EQ(app->order()->chatsForFolder(QStringLiteral("missing")).size(), 6u);
    EXPECT_FALSE(f->folderContainsChat(QStringLiteral("all"), QStringLiteral("p")));
    app->chatList()->modify(QStringLiteral("p"), [](model::Chat &c) { c.unread = 2; });
    app->chatList()->modify(QStringLiteral("g"), [](model::Chat &c) {
        c.unread = 3;
        c.mute = true;
    });
    app->bumpChats();
    EXPECT_EQ(f->folderUnread(QStringLiteral("all")), 5) << "muted chats count too";
}

// Taking a chat out needs an exclusion only if a type would bring it straight back, as with g. The
// last argument of folderHasChat() picks the list that is asked about: true for excluded, false
// for included.
TEST_F(ListsTest, TakingATypeMatchedChatOutExcludesItAndPuttingItBackIncludesIt)
{
    model::Chat group = timed("g", 7);
    group.group = true;
    loadChats({group, timed("p", 5)});
    FolderState *f = app->folders();
    const QString id
        = f->createFolder(QStringLiteral("Groups"), QStringLiteral("#fff"), QStringLiteral("👥"), {"groups"}).id;
    EXPECT_TRUE(f->folderContainsChat(id, QStringLiteral("g")));
    f->setChatInFolder(id, QStringLiteral("g"), false);
    EXPECT_TRUE(f->folderHasChat(id, QStringLiteral("g"), true));
    EXPECT_FALSE(f->folderContainsChat(id, QStringLiteral("g")));
    // Putting g back has to clear the exclusion, which would otherwise win, and it also adds g to
    // the included list although the type already matches.
    f->setChatInFolder(id, QStringLiteral("g"), true);
    EXPECT_FALSE(f->folderHasChat(id, QStringLiteral("g"), true));
    EXPECT_TRUE(f->folderHasChat(id, QStringLiteral("g"), false));
    f->setChatInFolder(id, QStringLiteral("p"), false);
    EXPECT_FALSE(f->folderHasChat(id, QStringLiteral("p"), true)) << "a chat no type brings in is not excluded";
    f->setChatInFolder(QStringLiteral("all"), QStringLiteral("p"), true);
    EXPECT_FALSE(f->folderHasChat(QStringLiteral("all"), QStringLiteral("p"), false));
}

TEST_F(ListsTest, FolderEditingClampsAndPersistsForTheAccount)
{
    loadChats({timed("a", 1)});
    FolderState *f = app->folders();
    // A name of spaces counts as no name, so the default takes its place, and the emoji and colour
    // left out of the call get defaults too.
    const model::Folder blank = f->createFolder(QStringLiteral("   "));
    EXPECT_EQ(blank.name, QStringLiteral("Новая папка"));
    EXPECT_EQ(blank.emoji, QStringLiteral("📁"));
    EXPECT_EQ(blank.color, QStringLiteral("#7C5CFF"));
    EXPECT_TRUE(blank.id.startsWith(QStringLiteral("f_")));
    const QString b = f->createFolder(QStringLiteral("B")).id;
    const QString c = f->createFolder(QStringLiteral("C")).id;
    auto order = [&] {
        QStringList out;
        for (const auto &x : f->folders())
            out << x.id;
        return out;
    };
    // The list is all, blank, b, c. Index 3 is c, and the target 0 is raised to 1, the first place
    // behind "all".
    f->reorderFolders(3, 0);
    EXPECT_EQ(order(), QStringList({"all", c, blank.id, b})) << "nothing goes before \"all\"";
    f->reorderFolders(0, 3);
    EXPECT_EQ(order(), QStringList({"all", c, blank.id, b}));
    // 99 is cut to the last index, 3, so c goes from 1 to the end.
    f->reorderFolders(1, 99);
    EXPECT_EQ(order(), QStringList({"all", blank.id, b, c}));
    // Indexes run from 0 to 3 here, so -1 and 4 name no folder, and neither call may lose or add
    // one.
    f->reorderFolders(-1, 0);
    f->reorderFolders(4, 0);
    EXPECT_EQ(order().size(), 4);

    f->renameFolder(QStringLiteral("all"), QStringLiteral(" Всё "));
    f->setFolderEmoji(QStringLiteral("all"), QStringLiteral("⭐"));
    EXPECT_EQ(f->folderById(QStringLiteral("all"))->name, QStringLiteral("Всё"));
    EXPECT_EQ(f->folderById(QStringLiteral("all"))->emoji, QStringLiteral("⭐"));
    // c is selected before it is deleted, so the selection has to move to a folder that still
    // exists, which is "all". Deleting "all" has no effect, and that leaves all, blank and b as
    // the 3 stored folders.
    f->setFolder(c);
    f->deleteFolder(QStringLiteral("all"));
    f->deleteFolder(c);
    EXPECT_EQ(f->selectedFolderId(), QStringLiteral("all"));
    EXPECT_EQ(FolderStore::load(app->accountPrefs())->size(), 3u);
    EXPECT_TRUE(f->hasCustomFolders());
}

// The index counts only the pins on screen. In the stored order a, h, b, c with h archived, the
// visible pins sit at places 0, 2 and 3. Dragging c to 0 turns them into c, a, b, which fill the
// same three places, so h keeps place 1 and the result is c, h, a, b.
TEST_F(ListsTest, ReorderPinsKeepsHiddenPinsAndClampsTheIndex)
{
    loadChats({timed("a", 5, true), timed("h", 4, true), timed("b", 3, true), timed("c", 2, true), timed("x", 1)});
    app->chatList()->setPinOrder({"a", "h", "b", "c"});
    app->chatList()->archiveChat(QStringLiteral("h"));
    app->folders()->reorderPins(QStringLiteral("c"), 0);
    EXPECT_EQ(app->chatList()->pinOrder(), QStringList({"c", "h", "a", "b"}));
    EXPECT_EQ(visible(), QStringList({"c", "a", "b", "x"}));
    // 99 is clamped to the end of the visible pins, so a, b, c around the unmoved h gives a, h, b,
    // c, which must also reach the account's preferences.
    app->folders()->reorderPins(QStringLiteral("c"), 99);
    EXPECT_EQ(visible(), QStringList({"a", "b", "c", "x"}));
    EXPECT_EQ(
        app->accountPrefs().getStringList(QStringLiteral("talvik_pin_order_v1")), QStringList({"a", "h", "b", "c"}));
    app->chatList()->unarchiveChat(QStringLiteral("h"));
    EXPECT_EQ(visible(), QStringList({"a", "h", "b", "c", "x"})) << "the hidden pin kept its place";
}

// A drag rewrites the stored order and drops duplicates and chats that are not pinned now. An
// archived pin is kept only if it was stored: h is pinned in every case but appears after the drag
// only in the last one.
TEST_F(ListsTest, AReorderDropsStoredPinsOfChatsNoLongerPinnedOrGone)
{
    struct Case
    {
        const char *name;
        QStringList stored;
        QStringList afterDrag; // "b" dragged to the top
        QStringList shownOnceXIsPinned;
    };
    const Case cases[] = {
        {"an unpinned chat", {"x", "a", "b"}, {"b", "a"}, {"b", "a", "x"}},
        {"a chat gone from the list", {"gone", "a", "b"}, {"b", "a"}, {"b", "a", "x"}},
        {"both, and a duplicate", {"a", "gone", "x", "a", "b"}, {"b", "a"}, {"b", "a", "x"}},
        {"an archived pin keeps its place", {"h", "a", "b"}, {"h", "b", "a"}, {"b", "a", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The loop ends by pinning x, so each case starts again from a new app and freshly loaded
        // chats.
        make();
        loadChats({timed("a", 5, true), timed("b", 4, true), timed("h", 3, true), timed("x", 2)});
        app->chatList()->archiveChat(QStringLiteral("h"));
        app->chatList()->setPinOrder(c.stored);
        app->folders()->reorderPins(QStringLiteral("b"), 0);
        EXPECT_EQ(app->chatList()->pinOrder(), c.afterDrag);
        EXPECT_EQ(app->accountPrefs().getStringList(QStringLiteral("talvik_pin_order_v1")), c.afterDrag);
        // A chat pinned later ranks after the ordered pins, not at a place it once had.
        app->chatList()->togglePinChat(QStringLiteral("x"));
        EXPECT_EQ(visible(), c.shownOnceXIsPinned);
    }
}

// The archive view has to close by itself once no archived chat is left, whether the last one went
// by unarchiving, a new message or a delete. With one of the two chats still archived it stays
// open.
TEST_F(ListsTest, TheArchiveViewIsLeftWhenTheArchiveEmpties)
{
    struct Case
    {
        const char *name;
        std::function<void(state::AppState &)> act;
        bool stillShown;
    };
    const Case cases[] = {
        {"the last archived chat unarchived",
            [](state::AppState &s) {
                s.chatList()->unarchiveChat(QStringLiteral("a1"));
                s.chatList()->unarchiveChat(QStringLiteral("a2"));
            },
            false},
        {"one of two unarchived", [](state::AppState &s) { s.chatList()->unarchiveChat(QStringLiteral("a1")); }, true},
        {"the last one back with a new message",
            [](state::AppState &s) {
                s.chatList()->unarchiveChat(QStringLiteral("a1"));
                s.chatList()->unhideIfNeeded(QStringLiteral("a2"));
            },
            false},
        {"a chat unarchived while the open archive view lists none",
            [](state::AppState &s) {
                s.chatList()->unarchiveChat(QStringLiteral("a1"));
                s.chatList()->unarchiveChat(QStringLiteral("a2"));
                s.folders()->toggleArchivedView();
                // ASSERT_TRUE returns from this lambda only, not from the test, so the check after
                // act() still runs.
                ASSERT_TRUE(s.folders()->showArchived());
                // p was never archived, so this call takes nothing out of the archive, yet it
                // closes the view because the archive is empty at that point.
                s.chatList()->unarchiveChat(QStringLiteral("p"));
            },
            false},
        {"the last one deleted here (last: it stays deleted in the stored prefs)",
            [](state::AppState &s) {
                s.chatList()->unarchiveChat(QStringLiteral("a1"));
                s.chatList()->deleteChat(QStringLiteral("a2"));
            },
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        loadChats({timed("a1", 3), timed("a2", 2), timed("p", 1)});
        app->chatList()->archiveChat(QStringLiteral("a1"));
        app->chatList()->archiveChat(QStringLiteral("a2"));
        app->folders()->toggleArchivedView();
        ASSERT_TRUE(app->folders()->showArchived());
        c.act(*app);
        EXPECT_EQ(app->folders()->showArchived(), c.stillShown);
    }
    // Opening the archive view while it is empty is the user's choice and stays.
    app->folders()->toggleArchivedView();
    EXPECT_TRUE(app->folders()->showArchived());
}

// The index given to reorderFolderPins() counts within the folder's pinned chats, and the
// neighbour there decides the place in the full order. Index 1 puts a behind c, so b, a, c becomes
// b, c, a. The same 1 read as a place in the full order would leave a where it was.
TEST_F(ListsTest, ADragInAFolderPinnedBlockLandsNextToItsFolderNeighbour)
{
    loadChats({timed("b", 5, true), timed("a", 4, true), timed("c", 3, true)});
    app->chatList()->setPinOrder({"b", "a", "c"});
    FolderState *f = app->folders();
    const QString id = f->createFolder(QStringLiteral("F")).id;
    f->addChatToFolder(id, QStringLiteral("a"));
    f->addChatToFolder(id, QStringLiteral("c"));
    // The folder shows [a, c]; dragging a below c is index 1 of the folder's block.
    f->reorderFolderPins(id, QStringLiteral("a"), 1);
    EXPECT_EQ(ids(app->order()->chatsForFolder(id)), QStringList({"c", "a"}));
    EXPECT_EQ(visible(), QStringList({"b", "c", "a"}));
    f->reorderFolderPins(id, QStringLiteral("a"), 0);
    EXPECT_EQ(ids(app->order()->chatsForFolder(id)), QStringList({"a", "c"}));
}

// A readable server preview is kept; a locked one is replaced, and only once a message is loaded.
// The user's own text gets the prefix "Ты: ", an incoming one gets none.
TEST_F(ListsTest, PreviewLineReplacesALockedServerPreviewWithTheReadableLastMessage)
{
    model::Chat locked = timed("a", 5);
    locked.prev = QStringLiteral("🔒 Сообщение");
    model::Chat plain = timed("b", 4);
    plain.prev = QStringLiteral("server text");
    loadChats({locked, plain});
    FolderState *f = app->folders();
    EXPECT_EQ(f->chatPreviewLine(QStringLiteral("a")), QStringLiteral("🔒 Сообщение")) << "nothing loaded";
    auto mine = message(QStringLiteral("m1"), 1, QStringLiteral("hello"));
    mine.out = true;
    app->history()->setList(QStringLiteral("a"), {std::make_shared<model::Message>(mine)});
    EXPECT_EQ(f->chatPreviewLine(QStringLiteral("a")), QStringLiteral("Ты: hello"));
    auto call = message(QStringLiteral("m2"), 2, QString());
    // A call carries no text, so its line is built from the call log and starts with the phone
    // sign, even though the message is the user's own.
    call.text.reset();
    call.out = true;
    call.call = model::CallLog{QStringLiteral("ended"), QStringLiteral("audio"), 5, QStringLiteral("u1")};
    app->history()->append(QStringLiteral("a"), std::make_shared<model::Message>(call));
    EXPECT_TRUE(f->chatPreviewLine(QStringLiteral("a")).startsWith(QStringLiteral("📞")));
    auto theirs = message(QStringLiteral("m3"), 3, QStringLiteral("hi there"));
    app->history()->append(QStringLiteral("a"), std::make_shared<model::Message>(theirs));
    EXPECT_EQ(f->chatPreviewLine(QStringLiteral("a")), QStringLiteral("hi there"));
    app->history()->setList(QStringLiteral("b"), {std::make_shared<model::Message>(theirs)});
    EXPECT_EQ(f->chatPreviewLine(QStringLiteral("b")), QStringLiteral("server text"));
}

namespace {

// Reads one role of a chat's row as text. toString() turns a missing value into an empty string,
// so a row without a value and one with an empty line compare alike.
QString roleOf(state::ChatListModel *model, const QString &chatId, int role)
{
    return model->data(model->index(model->rowOf(chatId)), role).toString();
}

// The dataChanged signals of a chat list model as "<chat id> <role names>", named when they come.
struct RowChanges
{
    explicit RowChanges(state::ChatListModel *model)
    {
        // guard is the context object of the connection: Qt drops the connection when guard is
        // destroyed, so the lambda cannot run with a dangling this if the model outlives the
        // recorder.
        QObject::connect(model, &QAbstractItemModel::dataChanged, &guard,
            [this, model](const QModelIndex &from, const QModelIndex &, const QList<int> &roles) {
                QStringList names;
                for (int role : roles)
                    names << QString::fromLatin1(model->roleNames().value(role));
                // Roles reported together are joined into one line, so the number of lines equals
                // the number of signals. The row named is the first of the reported range.
                lines << model->chatAt(from.row()).id + QLatin1Char(' ') + names.join(QLatin1Char(','));
            });
    }
    QObject guard;
    QStringList lines;
};

} // namespace

// A row's preview and draft lines depend on state outside the chat itself, the loaded messages and
// the composer, so the model has to signal a change there for the row concerned.
TEST_F(ListsTest, RowLinesFollowTheLoadedMessagesAndLocalDraftsOneRowAtATime)
{
    model::Chat locked = timed("a", 5);
    locked.prev = QStringLiteral("🔒 Сообщение");
    loadChats({locked, timed("b", 4), timed("c", 3)});
    state::ChatListModel *model = app->chatList()->model();
    using R = state::ChatListModel;
    for (const char *id : {"a", "b", "c"}) { // as a view that shows the rows
        roleOf(model, QString::fromLatin1(id), R::PreviewLineRole);
        roleOf(model, QString::fromLatin1(id), R::DraftLineRole);
    }
    EXPECT_EQ(roleOf(model, "a", R::PreviewLineRole), QStringLiteral("🔒 Сообщение"));
    RowChanges changes(model);

    // The locked chat's history loads: its readable last message, the user's own, stands in.
    auto mine = message(QStringLiteral("m1"), 1, QStringLiteral("hello"));
    mine.out = true;
    backend.history[QStringLiteral("a")] = {mine};
    open(QStringLiteral("a"));
    EXPECT_EQ(roleOf(model, "a", R::PreviewLineRole), QStringLiteral("Ты: hello"));
    // The filter leaves out signals for other roles that opening the chat may send. Exactly one
    // preview signal, for a, has to remain.
    EXPECT_EQ(changes.lines.filter(QStringLiteral("previewLine")), QStringList{"a previewLine"});
    changes.lines.clear();

    // Typing in the open chat changes its draft line key by key, and nothing else.
    app->composer()->setDraft(QStringLiteral(" x"));
    app->composer()->setDraft(QStringLiteral(" xy "));
    app->composer()->setDraft(QStringLiteral(" xy  ")); // the same line
    EXPECT_EQ(roleOf(model, "a", R::DraftLineRole), QStringLiteral("xy"));
    // Three calls give two signals: the texts trim to "x", "xy" and "xy" again. The extra
    // parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(changes.lines, (QStringList{"a draftLine", "a draftLine"}));
    changes.lines.clear();

    // Leaving it keeps the draft on its row; a draft from the user's other device shows on its chat's row.
    open(QStringLiteral("b"));
    EXPECT_EQ(roleOf(model, "a", R::DraftLineRole), QStringLiteral("xy"));
    EXPECT_EQ(roleOf(model, "b", R::DraftLineRole), QString());
    // This draft arrives for a chat that is not open, and its trailing line break is cut before it
    // reaches the row.
    app->live()->onRemoteDraft(QStringLiteral("c"), QStringLiteral("later\n"));
    EXPECT_EQ(roleOf(model, "c", R::DraftLineRole), QStringLiteral("later"));
    EXPECT_TRUE(changes.lines.contains(QStringLiteral("c draftLine")));
    EXPECT_EQ(app->composer()->draftPreviewOf(QStringLiteral("c")), QStringLiteral("later"));
}

// Drafts reach a row by three routes, the chat list, the composer and the live event, and all must
// trim alike, so that a draft of spaces shows no draft line. Each case fills one route and leaves
// the other two empty.
TEST_F(ListsTest, StoredDraftsAreTrimmedOnTheirRows)
{
    struct Case
    {
        const char *name;
        QString serviceDraft; // the chat's draft in the service's list
        QString typed; // typed in the chat before leaving it
        QString remote; // a draft event from another device
        QString expected;
    };
    const Case cases[] = {
        {"a service draft of spaces", QStringLiteral("   "), {}, {}, {}},
        {"a service draft", QStringLiteral("  hi \n"), {}, {}, QStringLiteral("hi")},
        {"typed spaces", {}, QStringLiteral("    "), {}, {}},
        {"typed text", {}, QStringLiteral("  typed\t"), {}, QStringLiteral("typed")},
        {"a remote draft of spaces", {}, {}, QStringLiteral(" \n "), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        model::Chat d = timed("d", 5);
        d.draft = c.serviceDraft;
        loadChats({d, timed("e", 4)});
        if (!c.typed.isEmpty()) {
            open(QStringLiteral("d"));
            app->composer()->setDraft(c.typed);
            open(QStringLiteral("e"));
        }
        if (!c.remote.isEmpty())
            app->live()->onRemoteDraft(QStringLiteral("d"), c.remote);
        EXPECT_EQ(roleOf(app->chatList()->model(), "d", state::ChatListModel::DraftLineRole), c.expected);
    }
}

// The filter ignores case, so "AB" finds Abby, but "ab " finds nothing because no name has a space
// after "ab". Clearing the text brings both rows back, and none of these steps may reset the
// model.
TEST_F(ListsTest, FolderRowsFollowTheSidebarTextAsTyped)
{
    model::Chat abby = timed("a", 3);
    abby.name = QStringLiteral("Abby");
    model::Chat bob = timed("b", 2);
    bob.name = QStringLiteral("Bob");
    loadChats({abby, bob});
    ChatRows *rows = app->order()->folderModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    app->search()->setChatSearch(QStringLiteral("AB"));
    QCoreApplication::processEvents();
    EXPECT_EQ(modelIds(rows), QStringList({"a"}));
    app->search()->setChatSearch(QStringLiteral("ab ")); // not trimmed here
    QCoreApplication::processEvents();
    EXPECT_TRUE(modelIds(rows).isEmpty());
    app->search()->setChatSearch(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(modelIds(rows), QStringList({"a", "b"}));
    EXPECT_EQ(resets.count(), 0);
}
