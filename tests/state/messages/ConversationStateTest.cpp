// Saved-message tags, the pinned bar, thread counts, jumps to messages and the in-chat search.
#include "ListsFixture.h"
#include "state/messages/SavedTagStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace state;

// Loads chat "a" and the saved chat before each test. The tag, pin and search calls take no chat
// id, so a test has to open the chat it means before it uses them.
class ConversationTest : public ListsTest
{
protected:
    QString saved;
    void SetUp() override
    {
        ListsTest::SetUp();
        saved = model::Chat::savedChatId(QStringLiteral("u1"));
        loadChats({timed("a", 10), chat(saved)});
    }
    // Replaces the whole history of one chat. Ids count from 0 and sequence numbers from 1, so the
    // third text becomes m2 with sequence number 3, and an id's number is also its index in the
    // list.
    void setMessages(const QString &chatId, const QStringList &texts)
    {
        MessageList list;
        for (int i = 0; i < texts.size(); ++i)
            list.push_back(std::make_shared<model::Message>(message(QStringLiteral("m%1").arg(i), i + 1, texts[i])));
        app->history()->setList(chatId, list);
        app->bumpMsgs();
    }
};

TEST_F(ConversationTest, TagsAreStoredOnceAndTheLastRemovalDropsTheEntry)
{
    setMessages(saved, {"one", "two", "three"});
    open(saved);
    SavedTagsState *tags = app->tags();
    QSignalSpy changed(tags, &SavedTagsState::tagsChanged);
    tags->addSavedTagByIdx(0, QStringLiteral("⭐"));
    // The same tag on the same message changes nothing: the signal count stays at 1 and the store
    // keeps a single entry for m0.
    tags->addSavedTagByIdx(0, QStringLiteral("⭐"));
    EXPECT_EQ(changed.count(), 1);
    tags->addSavedTag(QStringLiteral("m2"), QStringLiteral("🔥"));
    tags->addSavedTag(QStringLiteral("m2"), QStringLiteral("⭐"));
    // ⭐ now sits on both m0 and m2, yet the list of used tags names it once.
    EXPECT_EQ(tags->usedSavedTags(), QStringList({"⭐", "🔥"}));
    // Loads the tags again through the account preferences, so this proves the write reached
    // storage and not just the state in memory.
    EXPECT_EQ(SavedTagStore::load(app->accountPrefs())->value(QStringLiteral("m0")), QStringList{"⭐"});

    // Without a filter the index list is empty while the message list is full. Empty indexes
    // therefore mean "no restriction", and a caller must not read them as "nothing to show".
    EXPECT_TRUE(tags->savedVisibleIndexes().isEmpty());
    EXPECT_EQ(tags->savedFilteredMsgs().size(), 3u);
    tags->setSavedTagFilterText(QStringLiteral("⭐"));
    // The indexes are positions in the unfiltered history: m0 is at 0 and m2 at 2, with the
    // untagged m1 skipped.
    EXPECT_EQ(tags->savedVisibleIndexes(), QList<int>({0, 2}));
    EXPECT_EQ(tags->savedFilteredMsgs().size(), 2u);

    // ⭐ was the only tag of m0, so its key leaves the stored map instead of staying with an empty
    // list. The filter is still set, which leaves m2 as the one match.
    tags->removeSavedTag(QStringLiteral("m0"), QStringLiteral("⭐"));
    EXPECT_FALSE(SavedTagStore::load(app->accountPrefs())->contains(QStringLiteral("m0")));
    EXPECT_EQ(tags->savedFilteredMsgs().size(), 1u);

    auto pending = message(QString(), 9, QStringLiteral("unsent"));
    // Tags are stored under the message id, so a message without one has no key to store them
    // under. The user gets a notice instead.
    pending.id.reset();
    app->history()->append(saved, std::make_shared<model::Message>(pending));
    tags->addSavedTagByIdx(3, QStringLiteral("⭐"));
    EXPECT_EQ(app->toast(), QStringLiteral("Тег станет доступен после отправки"));
    // There are four messages now, so index 99 is out of range; the call just has to return.
    tags->addSavedTagByIdx(99, QStringLiteral("⭐"));
}

TEST_F(ConversationTest, PinnedBarDismissalFollowsThePinnedMessage)
{
    open(QStringLiteral("a"));
    SavedTagsState *tags = app->tags();
    EXPECT_FALSE(tags->pinKey());
    // Inserting under the same chat id replaces the previous pin, so each call acts as a newly
    // pinned message.
    auto pin = [&](const QString &msgId) {
        model::ReplyQuote q;
        q.msgId = msgId;
        q.text = QStringLiteral("pinned");
        app->chatList()->pinnedByChat().insert(QStringLiteral("a"), q);
    };
    pin(QStringLiteral("p1"));
    EXPECT_TRUE(tags->hasPinned());
    // The dismissal is remembered by pin key, here "a:p1", and not by chat. That is why p2 shows
    // the bar again without any reset.
    tags->dismissPinnedBar();
    EXPECT_FALSE(tags->hasPinned());
    // The quote itself is withheld too, so a view that reads only pinned() also shows nothing.
    EXPECT_FALSE(tags->pinned());
    pin(QStringLiteral("p2"));
    EXPECT_TRUE(tags->hasPinned()) << "a newly pinned message shows the bar again";
    EXPECT_EQ(*tags->pinKey(), QStringLiteral("a:p2"));
    // Showing p2 did not erase the remembered dismissal of p1, so the key "a:p1" matches it once
    // more.
    pin(QStringLiteral("p1"));
    EXPECT_TRUE(tags->pinnedDismissed()) << "re-pinning the dismissed message keeps it dismissed";
    tags->restorePinnedBar();
    EXPECT_TRUE(tags->hasPinned());
}

TEST_F(ConversationTest, ThreadCountAndRussianPlurals)
{
    setMessages(QStringLiteral("a"), {"root"});
    open(QStringLiteral("a"));
    SavedTagsState *tags = app->tags();
    tags->setThreadRootId(QStringLiteral("m0"));
    // Changes the stored record in place through its shared pointer.
    auto mark = [&](int i) {
        (*app->history()->list(QStringLiteral("a")))[size_t(i)]->setThreadRootId(QStringLiteral("m0"));
    };
    // The root may carry its own id as thread root, as m0 does here. It must not be counted as a
    // comment on itself.
    mark(0);
    EXPECT_EQ(tags->threadCommentCount(), 0);
    auto reply = message(QStringLiteral("r1"), 5, QStringLiteral("reply"));
    reply.setThreadRootId(QStringLiteral("m0"));
    app->history()->append(QStringLiteral("a"), std::make_shared<model::Message>(reply));
    // This message has no thread root, so of the three messages in the chat only r1 counts.
    app->history()->append(QStringLiteral("a"), std::make_shared<model::Message>(message(QStringLiteral("x"), 6)));
    app->bumpMsgs();
    EXPECT_EQ(tags->threadCommentCount(), 1);
    struct Case
    {
        qint64 n;
        const char *form;
    };
    // The last digit picks the form: 1 takes "one", 2 to 4 take "few", the rest "many", but a last
    // pair of 11 to 14 takes "many". So 21 gives "one", while 111 ends in 11 and gives "many". The
    // negative cases, -2 and -21, take "many" too.
    for (const Case &c :
        {Case{1, "one"}, Case{21, "one"}, Case{11, "many"}, Case{3, "few"}, Case{22, "few"}, Case{13, "many"},
            Case{0, "many"}, Case{5, "many"}, Case{-2, "many"}, Case{-21, "many"}, Case{111, "many"}})
        EXPECT_EQ(SavedTagsState::plural(c.n, "one", "few", "many"), QString::fromUtf8(c.form)) << c.n;
}

TEST_F(ConversationTest, InChatSearchOrderWrapAndQueryForms)
{
    setMessages(QStringLiteral("a"), {"Hello World", "nothing", "the WORLD", "world peace"});
    open(QStringLiteral("a"));
    JumpState *jumps = app->jumps();
    // The query is trimmed and compared without regard to case, so "  World " finds "Hello World",
    // "the WORLD" and "world peace". The hits are message indexes, and the first one is
    // highlighted at once.
    jumps->openChatSearchWith(QStringLiteral("  World "));
    EXPECT_EQ(jumps->inChatHits(), QList<int>({3, 2, 0})) << "newest first";
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("m3"));
    // Next means older: the two steps go from m3 over m2 to m0.
    jumps->nextMatch();
    jumps->nextMatch();
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("m0"));
    jumps->nextMatch();
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("m3")) << "wraps to the newest";
    // The hit index is 0 here, so a step back has to land on the last hit, index 2, and not on -1.
    jumps->prevMatch();
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("m0")) << "back from the newest goes to the oldest";
    EXPECT_EQ(jumps->jumpTarget(), QStringLiteral("m0"));

    // An empty query and one of spaces alone both clear the hits, the index, the highlight and the
    // jump target left by the previous query.
    for (const char *blank : {"", "   "}) {
        jumps->setInChatQuery(QString::fromUtf8(blank));
        EXPECT_TRUE(jumps->inChatHits().isEmpty());
        EXPECT_EQ(jumps->inChatHitIndex(), -1);
        EXPECT_FALSE(jumps->highlightId());
        EXPECT_FALSE(jumps->jumpTarget());
        // Stepping with no hits must leave the index at -1; wrapping has no hit count to work with
        // here.
        jumps->nextMatch();
        EXPECT_EQ(jumps->inChatHitIndex(), -1);
    }
    auto local = message(QString(), 9, QStringLiteral("world without id"));
    // A hit without an id is highlighted by its position: it is the fifth message, index 4, hence
    // "idx:4".
    local.id.reset();
    app->history()->append(QStringLiteral("a"), std::make_shared<model::Message>(local));
    jumps->setInChatQuery(QStringLiteral("WITHOUT"));
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("idx:4"));
    jumps->closeChatSearch();
    EXPECT_FALSE(jumps->highlightId());
    EXPECT_EQ(jumps->inChatHitIndex(), -1);
}

// The history is fetched in pages of 60, newest first, and a jump keeps asking for older pages
// until its target is loaded or the start is reached. The number in each recorded call is the
// sequence number of the oldest message loaded so far.
TEST_F(ConversationTest, AJumpToAnUnloadedMessagePagesBackwardsUntilItIsLoaded)
{
    std::vector<model::Message> all;
    for (int i = 1; i <= 200; ++i)
        all.push_back(message(QStringLiteral("h%1").arg(i), i, QStringLiteral("text %1").arg(i)));
    backend.history[QStringLiteral("a")] = all;
    open(QStringLiteral("a"));
    // Opening the chat loads the newest page, h141 to h200, so h70 is not there yet.
    ASSERT_EQ(rowCountOf(QStringLiteral("a")), 60);
    backend.calls.clear();
    JumpState *jumps = app->jumps();
    // The page before 141 brings h81 to h140 and the one before 81 brings h21 to h80. That one
    // holds h70, so no third page is asked for.
    jumps->jumpToReplyTarget(QStringLiteral("h70"));
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("fetchHistory")),
        QStringList({"fetchHistory a 141", "fetchHistory a 81"}));
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("h70"));
    EXPECT_EQ(jumps->jumpTarget(), QStringLiteral("h70"));
    // The guard clears a highlight whose message never turned up; here the message is loaded, so
    // the highlight has to outlast it.
    clock.advance(JumpState::kHighlightGuardMs);
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("h70")) << "loaded: the guard leaves it";

    backend.calls.clear();
    // No message has this id, so the jump pages to the very start. Messages from 21 on are loaded
    // already, so one call for the remaining 20 completes the 200.
    jumps->jumpToReplyTarget(QStringLiteral("gone"));
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("fetchHistory")), QStringList({"fetchHistory a 21"}))
        << "sixty at a time to the start, never one unbounded fetch";
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 200);
    EXPECT_FALSE(app->history()->hasMoreHistory(QStringLiteral("a")));
    // Until the last millisecond of the guard the missing message stays highlighted; then the
    // highlight and the jump target go together.
    clock.advance(JumpState::kHighlightGuardMs - 1);
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("gone"));
    clock.advance(1);
    EXPECT_FALSE(jumps->highlightId());
    EXPECT_FALSE(jumps->jumpTarget());
}

TEST_F(ConversationTest, TheGuardOfAnOlderJumpLeavesANewerHighlight)
{
    setMessages(QStringLiteral("a"), {"x"});
    open(QStringLiteral("a"));
    // Without a backend nothing can be fetched, so both targets stay missing and only the guards
    // can end a highlight.
    app->setBackend(nullptr);
    JumpState *jumps = app->jumps();
    jumps->jumpToReplyTarget(QStringLiteral("missing1"));
    clock.advance(5000);
    jumps->jumpToReplyTarget(QStringLiteral("missing2"));
    // At 12000 ms the first guard has run out, since 12000 ms is also enough to end the second one
    // below. The second jump is only 7000 ms old, so its highlight must survive the older guard.
    clock.advance(7000);
    EXPECT_EQ(jumps->highlightId(), QStringLiteral("missing2"));
    clock.advance(5000);
    EXPECT_FALSE(jumps->highlightId());
    // An empty target starts no highlight.
    jumps->jumpToReplyTarget(QString());
    EXPECT_FALSE(jumps->highlightId());
}

TEST_F(ConversationTest, DateJumpWaitsForTheWholeHistoryOfTheSameChat)
{
    std::vector<model::Message> all;
    for (int i = 1; i <= 100; ++i)
        all.push_back(message(QStringLiteral("h%1").arg(i), i));
    backend.history[QStringLiteral("a")] = all;
    // This loads the newest 60 of the 100 messages, so the first date jump finds the history
    // incomplete.
    open(QStringLiteral("a"));
    JumpState *jumps = app->jumps();
    jumps->openDateCalendar(QStringLiteral("2023-11-14"));
    EXPECT_TRUE(jumps->calendarOpen());
    // The jump fetches the other 40 messages first and only then raises the sequence number.
    jumps->requestJumpToDate(QStringLiteral("2023-11-14"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(jumps->calendarOpen());
    EXPECT_EQ(jumps->jumpDateSeq(), 1u);
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 100);
    // Nothing is left to load, so the number rises within the call and no events need processing
    // before the check.
    jumps->requestJumpToDate(QStringLiteral("2023-11-13"));
    EXPECT_EQ(jumps->jumpDateSeq(), 2u) << "a complete history jumps at once";
    EXPECT_EQ(jumps->jumpDate(), QStringLiteral("2023-11-13"));
}

// Asking for a preview returns what is known at once and, for an address not asked before, starts
// the request as a side effect. Answers are kept for the session, including the empty ones.
TEST_F(ConversationTest, LinkPreviewsAreAskedOncePerAddressAndForgottenAtSignOut)
{
    LinkPreviewState *previews = app->linkPreviews();
    model::LinkPreview card;
    card.url = QStringLiteral("https://zelmor.local/a");
    card.title = QStringLiteral("Статья");
    backend.previews.insert(card.url, card);
    SendGate gate;
    // Holds the answers back, so the asks below happen while requests are still out. The backend
    // has only a pointer to this local gate.
    backend.unfurlGate = &gate;
    QSignalSpy answered(previews, &LinkPreviewState::previewAnswered);
    QSignalSpy changed(previews, &LinkPreviewState::previewAnswered);
    const auto asks = [&](const QString &url) { return backend.calls.count(QStringLiteral("unfurlLink ") + url); };

    // Two bubbles ask at once: one request, none shown until it answers.
    EXPECT_FALSE(previews->linkPreviewFor(card.url));
    EXPECT_FALSE(previews->linkPreviewFor(card.url));
    EXPECT_TRUE(previews->loading(card.url));
    EXPECT_FALSE(previews->linkPreviewFor(QStringLiteral("https://none.example")));
    EXPECT_FALSE(previews->linkPreviewFor(QStringLiteral("https://fail.example")));
    gate.open();
    // Three addresses were asked, and each reports an answer: the card, the empty result and the
    // failed call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 3; }, 5000));
    EXPECT_GE(changed.count(), 3);
    EXPECT_EQ(previews->linkPreviewFor(card.url), card);
    // No preview and a failed call are both kept as none: never asked again this session.
    for (const QString &url : {QStringLiteral("https://none.example"), QStringLiteral("https://fail.example")}) {
        EXPECT_FALSE(previews->linkPreviewFor(url));
        EXPECT_TRUE(previews->answered(url));
        EXPECT_EQ(asks(url), 1) << url.toStdString();
    }
    EXPECT_EQ(asks(card.url), 1);
    EXPECT_FALSE(previews->linkPreviewFor(QString()));

    // An answer that arrives after sign-out is not stored in the next session; the next one asks again.
    EXPECT_FALSE(previews->linkPreviewFor(QStringLiteral("https://late.example")));
    // The session is cleared while the late request is still held, so its answer is released into
    // a session that never asked for it.
    QCoro::waitFor(app->clearSession());
    gate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(previews->answered(QStringLiteral("https://late.example")));
    // Clearing drops the stored answers as well, which is why the card has to be asked for again.
    EXPECT_FALSE(previews->answered(card.url));
    backend.unfurlGate = nullptr;
    // The first ask of the new session returns nothing and starts the second request for this
    // address; the card is there once that one is answered.
    EXPECT_EQ(previews->linkPreviewFor(card.url), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews->answered(card.url); }, 5000));
    EXPECT_EQ(previews->linkPreviewFor(card.url), card);
    EXPECT_EQ(asks(card.url), 2);
}
