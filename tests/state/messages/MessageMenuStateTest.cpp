// What the message and chat menus do through the state: selection by key, bulk and day deletes, replies,
// edits, copies, pins, reports, posting rights, mentions and blocking.
#include "FakeAdmin.h"
#include "ListsFixture.h"

#include "state/composer/PostingRights.h"
#include "state/stores/MessageKey.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace state;

namespace {

// Each test loads chats and messages into a fresh state object, calls the actions with row indexes
// or ids as a menu would, and then reads back the lists, toasts, clipboard, model signals and the
// calls noted by a fake backend. Rows come from the open chat, so a chat is opened before its
// messages are put in and tapped. Work that finishes later needs the fake clock moved, the event
// loop run, or both, before its result is checked. Tables of cases share one state object, so
// whatever a case leaves behind must be replaced or removed by the next.
MessageList records(std::vector<model::Message> messages)
{
    MessageList list;
    for (auto &m : messages)
        list.push_back(std::make_shared<model::Message>(std::move(m)));
    return list;
}

// Turns a list into something a test can compare at a glance. A message without an id shows as
// "-", so a local echo is still visible in the expected order, and a null list gives an empty
// result instead of a crash.
QStringList idsOf(const MessageList *list)
{
    QStringList out;
    if (list)
        for (const MessagePtr &m : *list)
            out << m->id.value_or(QStringLiteral("-"));
    return out;
}

} // namespace

// Fixture with two plain chats, a and b, and a group g, with a left open. The signed-in user is u1
// throughout: own() sends as that id and the stored hidden list is read under it.
class MessageMenuStateTest : public ListsTest
{
protected:
    // Every text the actions copy, in order, so a test can also see that an empty string was
    // copied.
    QStringList clipboard;

    void SetUp() override
    {
        ListsTest::SetUp();
        model::Chat group = chat(QStringLiteral("g"), {}, true);
        group.kind = QStringLiteral("group");
        // The owner is someone other than u1. Tests in g therefore start without the delete right
        // that ownership would give, and must add an admin state to get it.
        group.ownerId = QStringLiteral("u9");
        loadChats({timed("a", 10), timed("b", 9), group});
        app->actions()->setClipboard([this](const QString &t) { clipboard << t; });
        open(QStringLiteral("a"));
    }
    // Replaces the whole list of the chat and then refreshes the rows. showActive() takes no chat
    // id and shows whichever chat is open, so call open(chatId) first if the test goes on to use
    // row indexes.
    void put(const QString &chatId, std::vector<model::Message> messages)
    {
        app->history()->setList(chatId, records(std::move(messages)));
        app->history()->showActive();
    }
    // A message of the signed-in user needs both marks, the sender id u1 and the out flag. The
    // default text "mine" is relied on by the copy test.
    model::Message own(const QString &id, qint64 seq, const QString &text = QStringLiteral("mine"))
    {
        model::Message m = message(id, seq, text, QStringLiteral("u1"));
        m.out = true;
        return m;
    }
    // Clears the optional id, which is not the same as an empty id string. This is how a local
    // echo that the service has not confirmed is made.
    static model::Message noId(model::Message m)
    {
        m.id.reset();
        return m;
    }
};

// The selection has to be held by message and not by row, because a page put in front moves every
// row down while the user is still choosing.
TEST_F(MessageMenuStateTest, AnOlderPageArrivingDuringASelectionLeavesTheSelectedMessagesSelected)
{
    struct Case
    {
        const char *name;
        std::vector<int> tapped; // indexes at the tap, before the older page
        QStringList olderPage; // ids put in front while selecting
        QStringList left; // what stays after deleting the selection
    };
    // In "ids" the taps on rows 0 and 2 pick m0 and m2. After o1 and o2 arrive these sit at rows 2
    // and 4, so a selection kept as indexes would delete o1 and m0 instead. The echo case does the
    // same for a message that has no id to be found by: it moves from row 3 to row 4 and must
    // still be the one that goes.
    const std::vector<Case> cases = {
        {"ids", {0, 2}, {"o1", "o2"}, {"o1", "o2", "m1", "-"}},
        {"a local echo", {3}, {"o1"}, {"o1", "m0", "m1", "m2"}},
        {"no page", {1}, {}, {"m0", "m2", "-"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is rebuilt for each case, since the case before deleted some of its rows.
        put(QStringLiteral("a"),
            {own("m0", 3), own("m1", 4), own("m2", 5), noId(own(QString(), 6, QStringLiteral("echo")))});
        for (const int i : c.tapped)
            app->actions()->toggleSelect(i);
        MessageList older;
        // Sequence 1 lies below the 3 of m0, so these really are older than everything loaded.
        for (const QString &id : c.olderPage)
            older.push_back(std::make_shared<model::Message>(own(id, 1)));
        if (!older.empty())
            app->history()->takeOlderPage(QStringLiteral("a"), older, false);
        EXPECT_EQ(app->overlays()->selectedCount(), int(c.tapped.size()));
        // The rows that show as selected are the tapped messages at their new places.
        MessageListModel *rows = app->history()->model();
        int shownSelected = 0;
        // Counts through the role the model offers to a view, not through the overlay's own set,
        // so the two can be compared. Each selected row adds one.
        for (int r = 0; r < rows->count(); ++r)
            shownSelected += rows->data(rows->index(r), MessageListModel::SelectedRole).toBool();
        EXPECT_EQ(shownSelected, int(c.tapped.size()));
        app->actions()->deleteSelected(false);
        EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("a"))), c.left);
        // Deleting also ends the selection mode; otherwise the next case would begin with its taps
        // added to an old selection.
        EXPECT_FALSE(app->overlays()->selecting());
    }
}

// Checks the cost of a tap as well as its effect: one dataChanged signal covering one row, whether
// the tap selects or deselects.
TEST_F(MessageMenuStateTest, EachTapInASelectionRepaintsItsOwnRowOnly)
{
    put(QStringLiteral("a"),
        {own("m0", 1), own("m1", 2), own("m2", 3), noId(own(QString(), 4, QStringLiteral("echo")))});
    MessageListModel *rows = app->history()->model();
    const auto selectedRows = [rows] {
        QList<int> out;
        for (int r = 0; r < rows->count(); ++r)
            if (rows->data(rows->index(r), MessageListModel::SelectedRole).toBool())
                out << r;
        return out;
    };
    app->actions()->toggleSelect(0); // entering the mode repaints every row
    // Created after the first tap on purpose, so that the repaint of all rows on entering the mode
    // is not counted.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    struct Step
    {
        int tap; // -1: the selection is replaced wholesale by m1 alone
        QList<int> selected;
    };
    // The selection starts as row 0. Tapping 2 gives 0 and 2, tapping 0 twice removes it and
    // brings it back, and tapping 3 twice does the same for the echo without an id. The
    // replacement leaves row 1, and tapping that leaves nothing. The last step still expects a
    // single repainted row, so emptying the selection by taps must not leave the mode, as entering
    // it again would repaint every row.
    const std::vector<Step> steps
        = {{2, {0, 2}}, {0, {2}}, {0, {0, 2}}, {3, {0, 2, 3}}, {3, {0, 2}}, {-1, {1}}, {1, {}}, {2, {2}}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tap);
        changed.clear();
        if (step.tap < 0)
            app->overlays()->selectOnly({QStringLiteral("m1")});
        else
            app->actions()->toggleSelect(step.tap);
        EXPECT_EQ(selectedRows(), step.selected);
        // A wholesale replacement may touch several rows, so only the resulting selection is
        // checked for it and not the number of signals.
        if (step.tap < 0)
            continue;
        // Must stop the test on failure, because the next two lines index into the first recorded
        // signal.
        ASSERT_EQ(changed.count(), 1);
        // The two arguments are the first and last changed index. Both have to be the tapped row,
        // or the signal would cover a wider range.
        EXPECT_EQ(changed[0][0].toModelIndex().row(), step.tap);
        EXPECT_EQ(changed[0][1].toModelIndex().row(), step.tap);
    }
    EXPECT_EQ(app->overlays()->selectedCount(), 1);
}

TEST_F(MessageMenuStateTest, DeletingSeveralForMeHidesThemAllAndRedactsEveryQuoteOfThem)
{
    // Builds a message of someone else that answers the message with id quoted. The quote carries
    // its own copy of the text, which is why deleting the source has to change the quote as well.
    const auto quoting = [](const QString &id, qint64 seq, const QString &quoted) {
        model::Message m = message(id, seq, QStringLiteral("re"));
        m.reply = model::ReplyQuote{QStringLiteral("Boris"), QStringLiteral("quoted"), quoted};
        return m;
    };
    put(QStringLiteral("a"),
        {message(QStringLiteral("t1"), 1), message(QStringLiteral("t2"), 2), own("m3", 3), quoting("q1", 4, "t1"),
            quoting("q2", 5, "t2"), quoting("q3", 6, "m3")});
    for (int i : {0, 1})
        app->actions()->toggleSelect(i);
    app->actions()->deleteSelected(false);
    EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("a"))), (QStringList{"m3", "q1", "q2", "q3"}));
    for (const char *id : {"t1", "t2"})
        EXPECT_TRUE(app->history()->isHiddenMsg(QStringLiteral("a"), QString::fromLatin1(id))) << id;
    // The hidden ids are also written to the preferences under the account's key. An absent value
    // is read as an empty list, so the size check below fails cleanly instead of reading an empty
    // optional.
    const QStringList stored = prefs->getStringList(QStringLiteral("acct.u1.hidden.messages")).value_or(QStringList());
    EXPECT_EQ(stored.size(), 2);
    QStringList quotes;
    for (const char *id : {"q1", "q2", "q3"})
        quotes << app->history()->findById(QStringLiteral("a"), QString::fromLatin1(id))->reply->text;
    // q3 quotes m3, which was not deleted, so its text must stay. This shows that only quotes of
    // the deleted messages are redacted.
    EXPECT_EQ(quotes, (QStringList{"Сообщение удалено", "Сообщение удалено", "quoted"}));
}

// One selection mixes three kinds of message: own ones the service can delete, one of another
// person without the right to delete it, and an echo the service has no id for.
TEST_F(MessageMenuStateTest, BulkDeleteAsksTheServiceForWhatItMayAndHidesTheRestInOneChange)
{
    open(QStringLiteral("g"));
    model::Message quoting = message(QStringLiteral("q"), 9, QStringLiteral("re"));
    quoting.reply = model::ReplyQuote{QStringLiteral("Boris"), QStringLiteral("theirs"), QStringLiteral("t1")};
    put(QStringLiteral("g"),
        {own("m1", 1), own("m2", 2), message(QStringLiteral("t1"), 3), quoting,
            noId(own(QString(), 10, QStringLiteral("echo")))});
    // The rows are m1, m2, t1, q and the echo. Leaving out row 3 keeps q between the deleted ones,
    // so the removal has to come as rows 0 to 2 and row 4, which are the two runs counted below.
    for (int i : {0, 1, 2, 4})
        app->actions()->toggleSelect(i);
    EXPECT_EQ(app->actions()->selCountLabel(), QStringLiteral("4 сообщения"));
    // The selection contains t1, which may not be deleted for everyone. The option is offered all
    // the same, because the selection also holds own messages.
    EXPECT_TRUE(app->actions()->selectionDeletableForEveryone());
    QSignalSpy removed(app->history()->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(app->history()->model(), &QAbstractItemModel::modelReset);
    app->actions()->deleteSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("g"))), QStringList{"q"});
    // Only m1 and m2 are asked for. t1 is hidden on this device instead, and the echo simply
    // leaves the list.
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("deleteMessage")),
        (QStringList{"deleteMessage g m1", "deleteMessage g m2"}));
    EXPECT_TRUE(app->history()->isHiddenMsg(QStringLiteral("g"), QStringLiteral("t1")));
    EXPECT_EQ(app->history()->list(QStringLiteral("g"))->front()->reply->text, QStringLiteral("Сообщение удалено"));
    // The toast counts all four messages that left the list, not just the two the service was
    // asked to delete.
    EXPECT_EQ(app->toast(), QStringLiteral("4 сообщения удалено"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 2) << "two runs of rows, no reset";

    // Only other people's messages and no right: for this device only.
    put(QStringLiteral("g"), {message(QStringLiteral("t2"), 4)});
    app->actions()->enterSelect(0);
    EXPECT_FALSE(app->actions()->selectionDeletableForEveryone());
    // An admin state with the delete right turns it on.
    app->chatStore()->adminStates().insert(QStringLiteral("g"), model::ChatAdminState{{}, {}, "admin", 2});
    // The selection has not been touched since the check before, so the answer must be worked out
    // from the current admin state on each call and not remembered from when the selection began.
    EXPECT_TRUE(app->actions()->selectionDeletableForEveryone());
}

// The form depends on the last digit, except that 11 to 14 take the form of 5. So 21 goes with 1
// and 22 with 2, while 112 is judged by its last two digits, 12, and goes with 5. Zero differs
// between the two functions: the label becomes a prompt to choose messages, the toast keeps the
// number.
TEST_F(MessageMenuStateTest, CountLabelsAndDeletedToastsFollowTheRussianPlural)
{
    const std::vector<std::pair<int, const char *>> labels = {{0, "Выберите сообщения"}, {1, "1 сообщение"},
        {21, "21 сообщение"}, {2, "2 сообщения"}, {22, "22 сообщения"}, {5, "5 сообщений"}, {11, "11 сообщений"},
        {112, "112 сообщений"}, {14, "14 сообщений"}};
    for (const auto &[n, text] : labels)
        EXPECT_EQ(MessageActions::selCountLabelFor(n), QString::fromUtf8(text)) << n;
    const std::vector<std::pair<int, const char *>> toasts = {{1, "1 сообщение удалено"}, {3, "3 сообщения удалено"},
        {21, "21 сообщение удалено"}, {11, "11 сообщений удалено"}, {0, "0 сообщений удалено"}};
    for (const auto &[n, text] : toasts)
        EXPECT_EQ(MessageActions::deletedToast(n), QString::fromUtf8(text)) << n;
}

TEST_F(MessageMenuStateTest, DeletingDaysRemovesTheirMessagesAndClosesTheCalendar)
{
    std::vector<model::Message> day;
    for (int i = 0; i < 21; ++i)
        day.push_back(own(QStringLiteral("d%1").arg(i), i + 1));
    day.push_back(own(QStringLiteral("keep"), 30));
    put(QStringLiteral("a"), day);
    // One day for each row, in row order: 21 entries for d0 to d20 and then one for "keep". The
    // two lists must stay the same length and order, as a message's day is looked up by its
    // position.
    QStringList days(21, QStringLiteral("2025-03-01"));
    days << QStringLiteral("2025-03-02");
    QSignalSpy closed(app->actions(), &MessageActions::daysDeleted);
    app->actions()->deleteMessagesForDays({QStringLiteral("2025-03-01")}, days);
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("a"))), QStringList{"keep"});
    EXPECT_EQ(app->toast(), QStringLiteral("21 сообщение удалено"));
    // The signal comes once for the whole deletion, not once for each of the 21 messages, although
    // the service is asked about each one separately.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("deleteMessage")).size(), 21);
}

// Each case changes one input at a time: who wrote the message, the kind and owner of the chat,
// and the user's role in it.
TEST_F(MessageMenuStateTest, CanIDeleteFollowsAuthorshipOwnershipAndTheDeleteRight)
{
    struct Case
    {
        const char *name;
        bool out;
        bool group;
        QString kind, owner;
        std::optional<model::ChatAdminState> admin;
        bool expected;
    };
    const model::ChatAdminState ownerRole{{}, {}, "owner"};
    const model::ChatAdminState right2{{}, {}, "admin", 2};
    const model::ChatAdminState right4{{}, {}, "admin", 4};
    // Naming u1 as owner counts in a group or channel but not in a direct chat, and a channel
    // counts even with its group flag off. The two admin cases differ only in the rights value: 2
    // allows the deletion, 4 does not, so being an admin is not enough by itself.
    const std::vector<Case> cases = {
        {"own message anywhere", true, false, {}, {}, {}, true},
        {"someone's in a direct chat", false, false, {}, {}, {}, false},
        {"a group the user owns", false, true, "group", "u1", {}, true},
        {"a channel the user owns", false, false, "channel", "u1", {}, true},
        {"a direct chat naming the user as owner", false, false, {}, "u1", {}, false},
        {"someone else's group", false, true, "group", "u9", {}, false},
        {"owner role in the admin state", false, true, "group", "u9", ownerRole, true},
        {"admin with right 2", false, true, "group", "u9", right2, true},
        {"admin without right 2", false, true, "group", "u9", right4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model::Chat ch = chat(QStringLiteral("x"), {}, c.group);
        ch.kind = c.kind;
        ch.ownerId = c.owner;
        // Admin states are kept by chat id and every case uses the id "x". Without this line the
        // state of an earlier case would decide a later one that has none.
        app->chatStore()->adminStates().remove(QStringLiteral("x"));
        if (c.admin)
            app->chatStore()->adminStates().insert(QStringLiteral("x"), *c.admin);
        model::Message m = message(QStringLiteral("m"), 1);
        m.out = c.out;
        EXPECT_EQ(app->actions()->canIDelete(m, ch), c.expected);
    }
}

// The toast is shown at the tap while the message goes after a delay. In between the user may open
// another chat, so the removal has to remember the chat and the message, not the row.
TEST_F(MessageMenuStateTest, DeleteTellsTheRightToastAtTheTapAndRemovesThatMessageLater)
{
    open(QStringLiteral("g"));
    put(QStringLiteral("g"), {message(QStringLiteral("t1"), 1), own("m1", 2)});
    // Someone else's message without the right: "for everyone" is not what happens, so it is not what it says.
    app->actions()->deleteMessage(0);
    EXPECT_EQ(app->toast(), QStringLiteral("Сообщение удалено у вас"));
    // Puts a different message at row 0 of the open chat while the removal is still pending. If
    // only the index had been kept, a1 would disappear instead of t1.
    open(QStringLiteral("a"));
    put(QStringLiteral("a"), {message(QStringLiteral("a1"), 1)});
    clock.advance(MessageActions::kRemovalMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("g"))), QStringList{"m1"}) << "the message of the tap went";
    EXPECT_EQ(idsOf(app->history()->list(QStringLiteral("a"))), QStringList{"a1"});
    EXPECT_TRUE(app->history()->isHiddenMsg(QStringLiteral("g"), QStringLiteral("t1")));
    EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("deleteMessage")).isEmpty());
}

TEST_F(MessageMenuStateTest, RepliesEditsAndCopiesWorkOnTheMessageOfTheMenu)
{
    model::Message theirs = message(QStringLiteral("t1"), 1, QStringLiteral("hello there"));
    theirs.sender = QStringLiteral("Boris");
    // Row 0 is someone else's message, row 1 an own one and row 2 an echo without an id. The calls
    // below refer to these three rows.
    put(QStringLiteral("a"), {theirs, own("m1", 2, QStringLiteral("my text")), noId(own(QString(), 3))});
    QSignalSpy focus(app->replies(), &ReplyActions::composerFocusRequested);

    app->overlays()->openMessageCtx(0, 1, 1, false);
    app->replies()->replyToMessage(0);
    EXPECT_FALSE(app->overlays()->ctxOpen());
    ASSERT_TRUE(app->composer()->replyTo());
    EXPECT_EQ(app->composer()->replyTo()->msgId, QStringLiteral("t1"));
    EXPECT_EQ(app->composer()->replyTo()->name, QStringLiteral("Boris"));
    EXPECT_EQ(app->replies()->replyBarName(), QStringLiteral("Boris"));
    EXPECT_EQ(focus.count(), 1);

    // A quote of a fragment; blank fragments do nothing.
    app->overlays()->setSelectedText(QStringLiteral("there"));
    app->replies()->replyWithQuote(2, QStringLiteral("   "));
    // The blank quote had nothing left after trimming, so the earlier reply to t1 is untouched.
    EXPECT_EQ(app->composer()->replyTo()->msgId, QStringLiteral("t1"));
    app->replies()->replyWithQuote(2, QStringLiteral(" part "));
    // With no id to point at, the reply names the message by its row, here 2.
    EXPECT_EQ(app->composer()->replyTo()->msgId, QStringLiteral("idx:2")) << "a local echo keeps the wire form";
    EXPECT_EQ(app->composer()->replyTo()->text, QStringLiteral("part"));
    EXPECT_EQ(app->replies()->replyBarName(), QStringLiteral("Вы"));
    EXPECT_TRUE(app->overlays()->selectedText().isEmpty());

    // Edit: only own messages; the bar's cross empties the text of an edit only.
    app->replies()->editMessage(0);
    // Row 0 belongs to someone else, so the request to edit it changes nothing.
    EXPECT_FALSE(app->composer()->editingMessage());
    app->replies()->editMessage(1);
    EXPECT_TRUE(app->composer()->editingMessage());
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("my text"));
    // Starting an edit drops the reply that was pending; the composer does not hold both at once.
    EXPECT_FALSE(app->composer()->replyTo());
    app->replies()->cancelCompBar();
    EXPECT_FALSE(app->composer()->editingMessage());
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    app->replies()->replyToMessage(0);
    app->composer()->setDraft(QStringLiteral("typed"));
    app->replies()->cancelCompBar();
    EXPECT_FALSE(app->composer()->replyTo());
    // Cancelling a reply keeps what was typed, since that text is the user's new message.
    // Cancelling an edit empties the field, because the text there was loaded from the message
    // being edited.
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("typed"));

    // Copies.
    app->replies()->copyMessage(1);
    app->replies()->copyMessage(7);
    // There is no row 7 in a list of three. The call still copies, and what it copies is an empty
    // string.
    EXPECT_EQ(clipboard, (QStringList{"my text", ""}));
    EXPECT_EQ(app->toast(), QStringLiteral("Текст скопирован"));
    app->replies()->copySelectedText(QStringLiteral("  bit "));
    EXPECT_EQ(clipboard.last(), QStringLiteral("bit"));
    EXPECT_EQ(app->toast(), QStringLiteral("Скопировано в буфер обмена"));
    app->actions()->toggleSelect(2);
    app->actions()->toggleSelect(0);
    app->actions()->copySelected();
    // The taps were on row 2 and then row 0, yet the text comes out in the order of the chat, one
    // message to a line.
    EXPECT_EQ(clipboard.last(), QStringLiteral("hello there\nmine"));
    EXPECT_FALSE(app->overlays()->selecting());
}

// Covers how the name above a quote is chosen, both when the quoted message can be found in the
// list and when only the stored name is left.
TEST_F(MessageMenuStateTest, QuoteAuthorNamesSayYouForTheUser)
{
    model::Message theirs = message(QStringLiteral("t1"), 1);
    theirs.sender = QStringLiteral("Boris");
    put(QStringLiteral("a"), {theirs, own("m1", 2)});
    model::Message incoming = message(QStringLiteral("x"), 3);
    incoming.sender = QStringLiteral("Vera");
    model::Message outgoing = own("y", 4);
    struct Case
    {
        const char *name;
        model::ReplyQuote quote;
        // Points at incoming or outgoing above, so both have to outlive the table.
        const model::Message *carrier;
        QString expected;
    };
    // A loaded message decides by its real sender, whatever the quote says: the stored "x" becomes
    // "Boris". For the id "gone" only the stored name remains. A stored "Вы" was written from the
    // point of view of whoever sent the carrying message, so it turns into "Vera" on her message
    // and stays "Вы" on the user's own.
    const std::vector<Case> cases = {
        {"quoted own message loaded", {"Anna", "", "m1"}, &incoming, "Вы"},
        {"quoted message of another loaded", {"x", "", "t1"}, &outgoing, "Boris"},
        {"\"Вы\" written by someone else", {"Вы", "", "gone"}, &incoming, "Vera"},
        {"\"Вы\" written by the user", {"Вы", "", "gone"}, &outgoing, "Вы"},
        {"the user's own name", {"Anna", "", "gone"}, &incoming, "Вы"},
        {"another name", {"Gleb", "", "gone"}, &incoming, "Gleb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app->replies()->replyQuoteNameFor(c.quote, *c.carrier), c.expected) << c.name;
}

TEST_F(MessageMenuStateTest, APinTheServiceRefusesIsTakenBackWithAFailureToast)
{
    put(QStringLiteral("a"), {message(QStringLiteral("t1"), 1), message(QStringLiteral("t2"), 2)});
    app->replies()->pinMessage(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->tags()->pinned()->msgId, QStringLiteral("t1"));
    EXPECT_EQ(app->toast(), QStringLiteral("Сообщение закреплено"));
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("pinMessage")), QStringList{"pinMessage a t1"});

    backend.failPins = true;
    // Created after the first pin has settled, so it counts only the changes made by the refused
    // one.
    QSignalSpy pinned(app->tags(), &SavedTagsState::pinnedChanged);
    app->replies()->pinMessage(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->tags()->pinned()->msgId, QStringLiteral("t1")) << "the earlier pin is back";
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось закрепить сообщение"));
    // The new pin is shown at once and taken back when the service refuses, which makes two
    // changes: from t1 to t2 and back to t1.
    EXPECT_EQ(pinned.count(), 2);

    // Another client unpins: the bar goes.
    app->live()->onRemotePinned(QStringLiteral("a"), QString());
    // An empty message id from the service means that nothing is pinned any more.
    EXPECT_FALSE(app->tags()->hasPinned());
}

TEST_F(MessageMenuStateTest, ReportsTakeOnlyOtherPeoplesSentMessagesAndNameWhatTheyShow)
{
    model::Message gif = message(QStringLiteral("g1"), 1, QString());
    // The text is reset and not just empty, as a GIF has none. The report then has to describe the
    // message by its kind.
    gif.text.reset();
    gif.gif = model::GifData{};
    model::Message album = message(QStringLiteral("p1"), 2, QStringLiteral("  caption "));
    album.photo = true;
    model::Message sys = message(QStringLiteral("s1"), 3);
    sys.system = model::SystemEvent{};
    put(QStringLiteral("a"), {gif, album, sys, own("m1", 4), noId(message(QString(), 5))});
    app->replies()->openMessageReport(2);
    app->replies()->openMessageReport(3);
    app->replies()->openMessageReport(4);
    // Rows 2, 3 and 4 are a system event, an own message and one without an id. None of them can
    // be reported, so no draft may have been opened.
    EXPECT_FALSE(app->replies()->reportOpen());
    app->replies()->openMessageReport(0);
    ASSERT_TRUE(app->replies()->reportDraft());
    EXPECT_EQ(app->replies()->reportDraft()->snapshot, QStringLiteral("[гиф]"));
    EXPECT_EQ(app->replies()->reportDraft()->title, QStringLiteral("Сообщение"));
    app->replies()->openMessageReport(1);
    // Opening a second report replaces the first without closing it. A caption is trimmed and
    // preferred to a label for the photo.
    EXPECT_EQ(app->replies()->reportDraft()->snapshot, QStringLiteral("caption"));

    app->replies()->closeReport();
    app->replies()->openChatReport(app->chatList()->savedChatId());
    EXPECT_FALSE(app->replies()->reportOpen());
    app->replies()->openChatReport(QStringLiteral("b"));
    EXPECT_EQ(app->replies()->reportDraft()->title, QStringLiteral("Chat b"));
    app->replies()->openUserReport(QStringLiteral("u1"), QStringLiteral("me"));
    // Users cannot report themselves, so the call for u1 is ignored and the draft is still the
    // chat report opened just before.
    EXPECT_EQ(app->replies()->reportDraft()->kind, QStringLiteral("chat"));
    app->replies()->openUserReport(QStringLiteral("u7"), QStringLiteral(" "));
    // A name of nothing but spaces counts as no name and gets the general word instead.
    EXPECT_EQ(app->replies()->reportDraft()->title, QStringLiteral("Человек"));
}

TEST_F(MessageMenuStateTest, CanIPostFollowsGuildBitsAdminStateAndRestrictions)
{
    struct Case
    {
        const char *name;
        bool group;
        QString kind, guild, owner;
        qint64 perms;
        std::optional<model::ChatAdminState> admin;
        bool expected;
    };
    // State of an ordinary member: what the group allows everyone, and an optional end of a
    // restriction, where 0 means none.
    const auto member = [](qint64 perms, qint64 until = 0) {
        model::ChatAdminState s;
        s.myRole = QStringLiteral("member");
        s.defaultPerms = perms;
        s.myRestrictedUntil = until;
        return s;
    };
    const auto admin = [](qint64 rights) {
        model::ChatAdminState s;
        s.myRole = QStringLiteral("admin");
        s.myRights = rights;
        return s;
    };
    // Guild chats are decided by the user's own permission bits, other groups and channels by the
    // admin state, and without one by kind and ownership. A channel is then closed to all but its
    // owner, while a group stays open. In the restricted case the end time is 1, long past, and
    // posting is still refused: any value other than 0 counts, and the local clock is not
    // consulted.
    const std::vector<Case> cases = {
        {"direct chat", false, {}, {}, {}, 0, {}, true},
        {"guild text with send", true, "guild_text", "G", {}, 256, {}, true},
        {"guild news with send only", true, "guild_news", "G", {}, 256, {}, false},
        {"guild news with manage", true, "guild_news", "G", {}, 8192, {}, true},
        {"guild administrator", true, "guild_news", "G", {}, 8388608, {}, true},
        {"guild text without bits", true, "guild_text", "G", {}, 0, {}, false},
        {"channel without admin state, not owner", true, "channel", {}, "u9", 0, {}, false},
        {"channel without admin state, owner", true, "channel", {}, "u1", 0, {}, true},
        {"group without admin state", true, "group", {}, "u9", 0, {}, true},
        {"channel admin without post right", true, "channel", {}, {}, 0, admin(0), false},
        {"channel admin with post right", true, "channel", {}, {}, 0, admin(64), true},
        {"group admin", true, "group", {}, {}, 0, admin(0), true},
        {"channel member", true, "channel", {}, {}, 0, member(1), false},
        {"group member who may write", true, "group", {}, {}, 0, member(1), true},
        {"group member without the write bit", true, "group", {}, {}, 0, member(0), false},
        {"restricted, whenever it ends", true, "group", {}, {}, 0, member(1, 1), false},
        // A channel is for its admins even when the service does not flag it a group.
        {"channel without the group flag, reader", false, "channel", {}, "u9", 0, member(1), false},
        {"channel without the group flag or admin state, reader", false, "channel", {}, "u9", 0, {}, false},
        {"channel without the group flag, owner", false, "channel", {}, "u1", 0, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model::Chat ch = chat(QStringLiteral("x"), {}, c.group);
        ch.kind = c.kind;
        ch.guildId = c.guild;
        ch.ownerId = c.owner;
        ch.myPerms = c.perms;
        // As in the delete table, all cases share the id "x", so a state left from the case before
        // has to go first.
        app->chatStore()->adminStates().remove(QStringLiteral("x"));
        if (c.admin)
            app->chatStore()->adminStates().insert(QStringLiteral("x"), *c.admin);
        EXPECT_EQ(app->posting()->canIPost(ch), c.expected);
    }
}

// Needs no fixture, because the notice is worked out from its arguments alone: the chat, the admin
// state if there is one, and the user's id.
TEST(PostingNoticeTest, TheComposerNamesWhyTheUserMayNotPost)
{
    const auto chatOf = [](const char *kind, const char *owner = "u9") {
        model::Chat c;
        c.id = QStringLiteral("x");
        c.group = true;
        c.kind = QString::fromLatin1(kind);
        c.ownerId = QString::fromLatin1(owner);
        return c;
    };
    const auto member = [](qint64 perms, qint64 until = 0) {
        model::ChatAdminState s;
        s.myRole = QStringLiteral("member");
        s.defaultPerms = perms;
        s.myRestrictedUntil = until;
        return s;
    };
    struct Case
    {
        const char *name;
        model::Chat chat;
        std::optional<model::ChatAdminState> admin;
        QString notice;
    };
    // An empty notice means the user may post. The restricted member has the write bit, yet the
    // notice speaks of the restriction, and a channel reader with that same bit is still told that
    // only administrators publish.
    const std::vector<Case> cases = {
        {"group member who may write", chatOf("group"), member(1), {}},
        {"channel owner", chatOf("channel", "u1"), std::nullopt, {}},
        {"channel reader", chatOf("channel"), member(1), QStringLiteral("Только администраторы могут публиковать")},
        {"channel reader before the admin state", chatOf("channel"), std::nullopt,
            QStringLiteral("Только администраторы могут публиковать")},
        {"restricted member", chatOf("group"), member(1, 1'900'000'000'000),
            QStringLiteral("Вы ограничены в этой группе")},
        {"member without the write bit", chatOf("group"), member(0),
            QStringLiteral("Вы не можете писать в этой группе")},
    };
    // A null pointer stands for an admin state that has not been loaded yet, which the function
    // must accept.
    for (const Case &c : cases)
        EXPECT_EQ(state::postingNotice(c.chat, c.admin ? &*c.admin : nullptr, QStringLiteral("u1")), c.notice)
            << c.name;
}

TEST_F(MessageMenuStateTest, ARefusedPostShowsItsToastAndKeepsTheText)
{
    model::Chat channel = chat(QStringLiteral("c"), {}, true);
    channel.kind = QStringLiteral("channel");
    channel.ownerId = QStringLiteral("u9");
    model::Chat group = chat(QStringLiteral("g2"), {}, true);
    group.kind = QStringLiteral("group");
    loadChats({channel, group, timed("a", 10)});
    // The values after the role are the user's rights, the permissions of all members and the end
    // of the restriction. Writing is allowed to members in general here, so only the last value,
    // 5, stands in the way.
    const model::ChatAdminState restricted{{}, {}, "member", 0, 1, 5};
    app->chatStore()->adminStates().insert(QStringLiteral("g2"), restricted);
    for (const auto &[id, toast] : std::vector<std::pair<QString, QString>>{
             {"c", "Только администраторы могут публиковать"}, {"g2", "Вы не можете писать в этой группе"}}) {
        open(id);
        // Clears what was recorded before the attempt, so the check below sees only calls made by
        // sending.
        backend.calls.clear();
        app->composer()->setDraft(QStringLiteral("hello"));
        app->composer()->send();
        QCoreApplication::processEvents();
        EXPECT_EQ(app->toast(), toast);
        EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("sendText")).isEmpty());
        EXPECT_EQ(app->composer()->draftText(), QStringLiteral("hello"));
        // No echo was added either: the refusal comes before the message enters the list, so there
        // is nothing to take out again.
        EXPECT_EQ(rowCountOf(id), 0);
    }
}

// A restriction is lifted only by a fresh answer from the service, so a cached restricted state
// must be asked about again each time the chat is opened. An unrestricted one may be reused.
TEST_F(MessageMenuStateTest, ARestrictionIsAskedAboutAgainWhenItsChatOpensAndHoldsUntilTheServiceEndsIt)
{
    FakeAdmin admin;
    app->admin()->setBackend(&admin);
    model::Chat group = chat(QStringLiteral("g2"), {}, true);
    group.kind = QStringLiteral("group");
    loadChats({group, timed("a", 10)});
    model::ChatAdminState restricted{{}, {}, "member", 0, 1, 1'900'000'000'000};
    app->chatStore()->adminStates().insert(QStringLiteral("g2"), restricted);
    // The cached state and the service's answer start out equal, so the first opening shows a
    // renewed question that changes nothing.
    admin.state = restricted;
    const auto adminCalls = [&] { return admin.calls.filter(QRegularExpression(QStringLiteral("^adminState "))); };
    admin.calls.clear();
    open(QStringLiteral("g2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(adminCalls(), QStringList{"adminState g2"});
    EXPECT_FALSE(app->posting()->canIPostHere()) << "still restricted";

    // The restriction ended: the service now reports 0, and the next opening lets the member write.
    admin.state.myRestrictedUntil = 0;
    // The question is tied to opening a chat, so the test has to leave g2 and come back for the
    // new answer to be fetched.
    open(QStringLiteral("a"));
    open(QStringLiteral("g2"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->posting()->canIPostHere());
    admin.calls.clear();
    open(QStringLiteral("a"));
    open(QStringLiteral("g2"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(adminCalls().isEmpty()) << "an unrestricted state is kept as before";
    // The fake lives on this function's stack while app belongs to the fixture, so the pointer has
    // to be dropped before the function returns.
    app->admin()->setBackend(nullptr);
}

TEST_F(MessageMenuStateTest, TheMentionPatternOpensOnlyAfterANonWordCharacter)
{
    // No value means no mention is being typed, while an empty query, from a lone "@", means one
    // has just begun. The word must reach the end of the text, so a space or hyphen after it ends
    // the mention. It may have 32 characters but not 33. Cyrillic letters are accepted in the
    // query, yet "é" before the sign does not count as a word character and lets the mention open.
    const std::vector<std::pair<const char *, std::optional<QString>>> cases = {
        {"hi @ab", QStringLiteral("ab")},
        {"@", QString()},
        {"é@ab", QStringLiteral("ab")},
        {"a@ab", std::nullopt},
        {"_@ab", std::nullopt},
        {"@@ab", std::nullopt},
        {"x @Вера", QStringLiteral("Вера")},
        {"x @ab ", std::nullopt},
        {"x @ab-", std::nullopt},
        {"x @abcdefghijabcdefghijabcdefghijab", QStringLiteral("abcdefghijabcdefghijabcdefghijab")},
        {"x @abcdefghijabcdefghijabcdefghijabc", std::nullopt},
    };
    for (const auto &[text, query] : cases)
        EXPECT_EQ(PostingRights::detectMention(QString::fromUtf8(text)), query) << text;
}

TEST_F(MessageMenuStateTest, MentionCandidatesCapAtEightAndLeaveTheUserOutOfDirectChats)
{
    std::vector<model::ChatMember> many;
    for (int i = 0; i < 10; ++i)
        many.push_back(model::ChatMember{QStringLiteral("p%1").arg(i), QStringLiteral("Pavel %1").arg(i)});
    // Puts the user second among eleven members who all match "pa", well inside the limit of
    // eight, so that leaving the user out visibly moves p1 up.
    many.insert(many.begin() + 1, model::ChatMember{QStringLiteral("u1"), QStringLiteral("Pa me")});
    app->chatStore()->members().insert(QStringLiteral("g"), many);
    app->chatStore()->members().insert(QStringLiteral("a"), many);

    open(QStringLiteral("g"));
    // The second argument is the caret, here at the end of the text.
    app->posting()->composerChanged(QStringLiteral("hi @pa"), 6);
    ASSERT_EQ(app->posting()->mentionList().size(), 8u);
    EXPECT_EQ(app->posting()->mentionList()[1].id, QStringLiteral("u1")) << "in a group the user stays";

    open(QStringLiteral("a"));
    app->posting()->composerChanged(QStringLiteral("@pa"), 3);
    ASSERT_EQ(app->posting()->mentionList().size(), 8u);
    EXPECT_EQ(app->posting()->mentionList()[1].id, QStringLiteral("p1")) << "own exclusion in a direct chat";

    // The service's answer joins after the pause, behind the local ones.
    backend.memberHits.insert(
        QStringLiteral("zo"), {model::ChatMember{QStringLiteral("s1"), QStringLiteral("Zoya"), {}, {}, {}, "zoya"}});
    app->posting()->composerChanged(QStringLiteral("@zo"), 3);
    // No local member matches "zo", so the list stays empty until the pause is over and the
    // service has been asked.
    EXPECT_TRUE(app->posting()->mentionList().empty());
    clock.advance(PostingRights::kMentionDebounceMs);
    QCoreApplication::processEvents();
    ASSERT_EQ(app->posting()->mentionList().size(), 1u);
    // Typing the full handle of the only candidate hides the list.
    app->posting()->composerChanged(QStringLiteral("@zoya"), 5);
    // Can still be added after the typing, because the request for "zoya" goes out only once the
    // pause has passed.
    backend.memberHits.insert(QStringLiteral("zoya"), backend.memberHits.value(QStringLiteral("zo")));
    clock.advance(PostingRights::kMentionDebounceMs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->posting()->mentionList().empty());
    app->posting()->composerChanged(QStringLiteral("@zoya "), 6);
    // The space after the handle ends the mention, so there is no range left that a choice could
    // replace.
    EXPECT_FALSE(app->posting()->mentionRange());
}

TEST_F(MessageMenuStateTest, ApplyingAMentionReplacesTheTypedWordAndSwallowsExtraAts)
{
    struct Case
    {
        const char *name;
        QString text;
        int start, end;
        model::ChatMember member;
        QString result;
        int caret;
    };
    // This handle is stored with its "@" already in front. The result must still have one sign,
    // not two.
    const model::ChatMember vera{QStringLiteral("v"), QStringLiteral("Vera K"), {}, {}, {}, QStringLiteral("@vera")};
    const model::ChatMember noUser{QStringLiteral("g"), QStringLiteral(" Gleb Petrov")};
    // In "plain", characters 3 to 5 are replaced by "@vera " with its own space. The space before
    // "and" remains, hence two, and the caret lands at 3 + 6 = 9. With two signs the replacement
    // starts one character earlier, at 2, which gives 8. A range that ends past the text, 5 in a
    // text of 2, changes nothing and puts the caret at the end.
    const std::vector<Case> cases = {
        {"plain", "hi @ve and", 3, 6, vera, "hi @vera  and", 9},
        {"two ats before", "x @@ve", 3, 6, vera, "x @vera ", 8},
        {"first word of a name", "@gl", 0, 3, noUser, "@Gleb ", 6},
        {"range past the text", "ab", 0, 5, vera, "ab", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the range directly, without typing. The query text plays no part in what gets
        // inserted.
        app->posting()->updateMentionQuery(QStringLiteral("q"), c.start, c.end);
        const PostingRights::Applied a = app->posting()->applyMention(c.member, c.text);
        EXPECT_EQ(a.text, c.result);
        EXPECT_EQ(a.caret, c.caret);
        // The range is given up after every choice, even when it did not fit and the text stayed
        // as it was.
        EXPECT_FALSE(app->posting()->mentionRange());
    }
    EXPECT_EQ(PostingRights::mentionInsertHandle(noUser), QStringLiteral("Gleb"));
}

TEST_F(MessageMenuStateTest, BlockingTellsWhatTheServiceDid)
{
    struct Answer
    {
        std::optional<QStringList> list;
    };
    // The answer the fake service gives next. No value means the call failed; a list, even an
    // empty one, is the new set of blocked users. It is captured by reference, so changing it here
    // changes the next reply.
    std::optional<QStringList> next;
    QStringList asked;
    // The id is taken by value, so the coroutine keeps its own copy for as long as it runs. Each
    // request is noted with "+" for blocking and "-" for unblocking.
    app->blocks()->setCalls(
        [&](QString id, bool on) -> QCoro::Task<std::optional<QStringList>> {
            asked << (on ? QStringLiteral("+") : QStringLiteral("-")) + id;
            co_return next;
        },
        {});
    loadChats({chat(QStringLiteral("dm"), QStringLiteral("u5")), timed("a", 10)});
    open(QStringLiteral("dm"));

    // Refused: the id leaves the set again, the chat stays, a failure toast.
    next.reset();
    auto t1 = app->blocks()->block(QStringLiteral("u5"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->blocks()->isBlocked(QStringLiteral("u5")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось заблокировать пользователя"));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("dm"));

    // Agreed: blocked, the open direct chat closes and hides.
    next = QStringList{QStringLiteral("u5")};
    auto t2 = app->blocks()->block(QStringLiteral("u5"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->blocks()->isBlocked(QStringLiteral("u5")));
    EXPECT_EQ(app->toast(), QStringLiteral("Пользователь заблокирован"));
    EXPECT_TRUE(app->chatList()->deletedChats().contains(QStringLiteral("dm")));
    EXPECT_NE(app->nav()->active(), QStringLiteral("dm"));

    // A failed unblock keeps the user blocked; a done one takes the user out, the chat stays hidden.
    next.reset();
    auto t3 = app->blocks()->unblock(QStringLiteral("u5"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->blocks()->isBlocked(QStringLiteral("u5")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось разблокировать пользователя"));
    // An empty list is a success that leaves nobody blocked, unlike the reset value used for a
    // failure.
    next = QStringList{};
    auto t4 = app->blocks()->unblock(QStringLiteral("u5"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->blocks()->isBlocked(QStringLiteral("u5")));
    EXPECT_EQ(app->toast(), QStringLiteral("Пользователь разблокирован"));
    // Unblocking does not undo the hiding of the chat that came with the block.
    EXPECT_TRUE(app->chatList()->deletedChats().contains(QStringLiteral("dm")));
    // Each request reached the service exactly once, the refused ones included, with no retry.
    EXPECT_EQ(asked, (QStringList{"+u5", "+u5", "-u5", "-u5"}));
}

// Uses the chat search as the overlay: the lock must come with opening it and go with closing it,
// or the composer could not be focused again.
TEST_F(MessageMenuStateTest, TheComposerStaysUnfocusedWhileAnOverlayHoldsTheKeyboard)
{
    EXPECT_FALSE(app->overlays()->imeLocked());
    app->jumps()->openChatSearch();
    EXPECT_TRUE(app->overlays()->imeLocked());
    app->jumps()->closeChatSearch();
    EXPECT_FALSE(app->overlays()->imeLocked());
}
