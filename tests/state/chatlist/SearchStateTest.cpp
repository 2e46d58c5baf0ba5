// The sidebar search with its debounce and stale answers, the recent picks, and opening what was found:
// chats, message hits, public groups, people, @handles and forwarded origins.
#include "ListsFixture.h"
#include "state/chatlist/RecentSearchStore.h"

using namespace state;

namespace {

// An empty name falls back to "User " plus the id, so user("u9", "abc") is called "User u9".
model::UserResult user(const QString &id, const QString &username, const QString &name = {})
{
    model::UserResult u;
    u.id = id;
    u.username = username;
    u.name = name.isEmpty() ? QStringLiteral("User ") + id : name;
    return u;
}

// The tag is stored as given, with or without an at sign, so the tests can feed both spellings.
// The fixed count of 42 members is what the preview chat must show once such a result is opened.
model::GroupResult groupResult(const QString &id, const QString &tag, bool channel = false)
{
    model::GroupResult g;
    g.id = id;
    g.name = QStringLiteral("Group ") + id;
    g.username = tag;
    g.channel = channel;
    g.members = 42;
    return g;
}

// The chat id and message id matter most here: a server hit that repeats those of a local hit must
// not be listed a second time.
model::MessageHit hit(const QString &chatId, const QString &id, const QString &text)
{
    model::MessageHit h;
    h.chatId = chatId;
    h.message.id = id;
    h.message.text = text;
    return h;
}

} // namespace

// Two chats are enough to tell the two kinds of local hit apart: "ab" matches the name Abby in one
// and the text "about Abc things" in the other.
class SearchTest : public ListsTest
{
protected:
    SearchState *search() { return app->search(); }
    void SetUp() override
    {
        ListsTest::SetUp();
        model::Chat abby = timed("c_ab", 10);
        abby.name = QStringLiteral("Abby");
        loadChats({abby, timed("c2", 9)});
        // Only c2 gets a loaded history, so a local message hit can come from nowhere else. Its id
        // m1 comes back later in a scripted server answer to test the merging.
        app->history()->setList(QStringLiteral("c2"),
            {std::make_shared<model::Message>(message(QStringLiteral("m1"), 1, QStringLiteral("about Abc things")))});
        // Calls made while the chats were loading are dropped, so a test can compare the whole
        // call list with what its own search caused.
        backend.calls.clear();
    }
};

// Follows one query through its stages: local hits and the tag search in the same call, the server
// searches 150 ms after the last key, then the merged answers and the clearing by a blank query.
TEST_F(SearchTest, LocalHitsAtOnceServerSearchAfterThePause)
{
    search()->setChatSearch(QStringLiteral("ab"));
    EXPECT_EQ(search()->chatHits().size(), 1);
    EXPECT_EQ(search()->messageHits().size(), 1);
    EXPECT_EQ(backend.calls, QStringList({"searchGroups ab"})) << "tags longer than one character at once";
    // 149 ms is one short of the pause, so the list still holds the single call made at the key
    // press. The next millisecond fires the timer.
    clock.advance(149);
    EXPECT_EQ(backend.calls.size(), 1);
    clock.advance(1);
    // The tag search stands twice because it runs once at the key press and again when the pause
    // ends.
    EXPECT_EQ(backend.calls, QStringList({"searchGroups ab", "searchGroups ab", "searchMessages ab"}))
        << "no user search below three code points";

    backend.calls.clear();
    backend.users[QStringLiteral("abc")] = {user(QStringLiteral("u9"), QStringLiteral("abc"))};
    backend.groups[QStringLiteral("abc")] = {groupResult(QStringLiteral("g1"), QStringLiteral("@abc"))};
    // The second hit repeats the local one, c2 with m1. One local and two server hits would make
    // three rows, but the merged list must hold two.
    backend.messageHits[QStringLiteral("abc")]
        = {hit(QStringLiteral("c9"), QStringLiteral("s1"), QStringLiteral("abc")),
            hit(QStringLiteral("c2"), QStringLiteral("m1"), QStringLiteral("about Abc things"))};
    search()->setChatSearch(QStringLiteral("abc"));
    // The blanks around the key are trimmed, so this is the same query "abc". The restarted pause
    // must lead to one user search and one message search, not two.
    search()->setChatSearch(QStringLiteral(" abc ")); // a key within the pause restarts it
    clock.advance(150);
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("searchUsers")), QStringList({"searchUsers abc"}));
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("searchMessages")), QStringList({"searchMessages abc"}));
    EXPECT_EQ(search()->userResults().size(), 1u);
    EXPECT_EQ(search()->groupResults().size(), 1u);
    ASSERT_EQ(search()->messageHits().size(), 2) << "the local hit with a server id is not doubled";
    EXPECT_EQ(search()->messageHits()[0].chatId, QStringLiteral("c9"));
    EXPECT_FALSE(search()->usersLoading());

    // A query of blanks counts as empty: the results go at once, without waiting for the pause.
    search()->setChatSearch(QStringLiteral("   "));
    EXPECT_TRUE(search()->chatHits().isEmpty());
    EXPECT_TRUE(search()->userResults().empty());
    // Cleared after the blank query was set, so any call found below could only come from a timer
    // left running by the earlier keys.
    backend.calls.clear();
    clock.advance(150);
    EXPECT_TRUE(backend.calls.isEmpty()) << "the pause timer is cancelled";
}

// Covers the two length rules: a tag needs more than one character after its at signs are
// stripped, and a user search needs three code points.
TEST_F(SearchTest, UserSearchCountsCodePointsAndTagSearchSkipsLoneAt)
{
    search()->setChatSearch(QStringLiteral("@"));
    // Stripping the blank and both at signs leaves "a", a single character, so no tag search
    // starts. The lone at sign before it leaves nothing at all.
    search()->setChatSearch(QStringLiteral(" @@a"));
    EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("searchGroups")).isEmpty());
    // Each emoji is a surrogate pair, so the string's size() is 4 and a check on code units would
    // let it through. Counted in code points it is 2, below the three needed.
    search()->setChatSearch(QStringLiteral("😀😀")); // four code units, two code points
    clock.advance(150);
    EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("searchUsers")).isEmpty());
    // Blanks and at signs are stripped from the front in any mix, and the trailing blank goes too.
    EXPECT_EQ(SearchState::publicTagQuery(QStringLiteral("  @ @ab ")), QStringLiteral("ab"));
}

// Holds back the answers for "abc" until the query has moved on to "zzz", then lets them in. Group
// and message answers belong to one query and are dropped, while the late user answer is still
// taken.
TEST_F(SearchTest, StaleGroupAndMessageAnswersAreDroppedUserAnswersAreNot)
{
    SendGate gate;
    // The backend keeps the address of this local gate, so the gate has to be opened before the
    // test ends.
    backend.searchGates[QStringLiteral("abc")] = &gate;
    backend.users[QStringLiteral("abc")] = {user(QStringLiteral("u9"), QStringLiteral("abc"))};
    backend.groups[QStringLiteral("abc")] = {groupResult(QStringLiteral("g1"), QStringLiteral("abc"))};
    backend.messageHits[QStringLiteral("abc")]
        = {hit(QStringLiteral("c9"), QStringLiteral("s1"), QStringLiteral("abc"))};
    search()->setChatSearch(QStringLiteral("abc"));
    clock.advance(150);
    EXPECT_TRUE(search()->usersLoading());
    // Nothing is scripted for "zzz" and the local message does not contain it. Any group or
    // message hit seen later could therefore only be a stale one for "abc".
    search()->setChatSearch(QStringLiteral("zzz"));
    clock.advance(150);
    // Read after the "zzz" searches have settled, so a higher number later can only come from the
    // late user answer.
    const quint64 before = search()->searchVersion();
    gate.open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(search()->groupResults().empty());
    EXPECT_TRUE(search()->messageHits().isEmpty());
    EXPECT_EQ(search()->userResults().size(), 1u) << "shown until the next user search replaces it";
    EXPECT_FALSE(search()->usersLoading());
    EXPECT_GT(search()->searchVersion(), before);
}

// The query "abou" is long enough for every kind of search, and all of them fail. The loading flag
// must still fall, and the hit from the loaded history must survive the failed message search.
TEST_F(SearchTest, FailedSearchesEndEmptyAndKeepLocalHits)
{
    backend.failUsers = backend.failGroups = backend.failMessages = true;
    search()->setChatSearch(QStringLiteral("abou"));
    clock.advance(150);
    EXPECT_TRUE(search()->userResults().empty());
    EXPECT_TRUE(search()->groupResults().empty());
    EXPECT_FALSE(search()->usersLoading());
    EXPECT_EQ(search()->messageHits().size(), 1);
}

TEST_F(SearchTest, RecentPicksAreCappedUniqueAndStoredForTheAccount)
{
    // Thirteen picks against a limit of twelve: r12 is the newest and stands first, and r0 is
    // pushed out at the end.
    for (int i = 0; i < 13; ++i)
        search()->pushRecent(QStringLiteral("r%1").arg(i));
    EXPECT_EQ(search()->recentSearchIds().size(), 12);
    EXPECT_EQ(search()->recentSearchIds().front(), QStringLiteral("r12"));
    EXPECT_FALSE(search()->recentSearchIds().contains(QStringLiteral("r0")));
    // Picking r5 again moves it to the front instead of adding a second entry.
    search()->pushRecent(QStringLiteral("r5"));
    EXPECT_EQ(search()->recentSearchIds().front(), QStringLiteral("r5"));
    EXPECT_EQ(search()->recentSearchIds().count(QStringLiteral("r5")), 1);
    // Unlike the r ids, c2 is a loaded chat, so the store can keep its record next to its id. That
    // record is what still shows the chat after it leaves the list.
    search()->pushRecent(QStringLiteral("c2"));
    EXPECT_EQ(RecentSearchStore::load(app->accountPrefs()).front(), QStringLiteral("c2"));
    EXPECT_EQ(RecentSearchStore::loadChats(app->accountPrefs()).front().id, QStringLiteral("c2"));
    app->chatList()->remove(QStringLiteral("c2"));
    EXPECT_EQ(search()->recentChats().front().id, QStringLiteral("c2")) << "the stored record stands in";
    search()->removeRecent(QStringLiteral("c2"));
    // The r ids are still among the recent ids, but no loaded chat or stored record stands behind
    // them, so they yield no chats.
    EXPECT_TRUE(search()->recentChats().empty());
}

// Ten chats are loaded. Without the saved chat and the recent s0 there remain s1 to s8, of which
// the first six are suggested.
TEST_F(SearchTest, SuggestedChatsSkipRecentsAndTheSavedChat)
{
    std::vector<model::Chat> chats;
    // With time 100 the saved chat is newer than every other one, so it would head the suggestions
    // if it were not left out.
    model::Chat saved = timed("", 100);
    saved.id = model::Chat::savedChatId(QStringLiteral("u1"));
    chats.push_back(saved);
    for (int i = 0; i < 9; ++i)
        chats.push_back(timed(QStringLiteral("s%1").arg(i), 50 - i));
    loadChats(chats);
    search()->pushRecent(QStringLiteral("s0"));
    const auto suggested = search()->suggestedChats();
    EXPECT_EQ(ids(suggested), QStringList({"s1", "s2", "s3", "s4", "s5", "s6"}));
}

TEST_F(SearchTest, OpeningFoundChatsGroupsAndPeople)
{
    ProfileLookup *lookup = app->lookup();
    search()->setChatSearch(QStringLiteral("ab"));
    // An empty message id means opening the chat without a jump. Opening it also clears the
    // sidebar query and puts the chat first among the recent picks.
    lookup->openChatAtMessage(QStringLiteral("c2"), QString());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("c2"));
    EXPECT_FALSE(app->jumps()->jumpTarget());
    EXPECT_TRUE(search()->sidebarQuery().isEmpty());
    EXPECT_EQ(search()->recentSearchIds().front(), QStringLiteral("c2"));

    // Without a tag the group cannot be opened, and the user gets a toast instead.
    lookup->openGroupResult(groupResult(QStringLiteral("g0"), QString()));
    EXPECT_EQ(app->toast(), QStringLiteral("Нет публичного тега"));
    // The group is not in the chat list, so a preview chat is built from the result: the channel
    // flag becomes its kind and the member count is carried over.
    lookup->openGroupResult(groupResult(QStringLiteral("g1"), QStringLiteral("club"), true));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("g1"));
    ASSERT_TRUE(app->nav()->previewChat());
    EXPECT_EQ(app->nav()->previewChat()->kind, QStringLiteral("channel"));
    EXPECT_EQ(app->nav()->previewChat()->memberCount, 42);
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("fetchHistory g1 0")));

    const model::UserResult bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
    lookup->openDmWithUser(bob);
    // The second call meets the draft made by the first and must leave it active. A draft is not
    // in the chat list and does not count as a recent pick.
    lookup->openDmWithUser(bob);
    const QString dm = QStringLiteral("dm_u1_u7");
    EXPECT_EQ(app->nav()->active(), dm);
    EXPECT_TRUE(lookup->isDraftActive());
    EXPECT_FALSE(app->nav()->previewChat()) << "a draft chat replaces the preview";
    EXPECT_EQ(app->chatList()->find(dm), nullptr);
    EXPECT_FALSE(search()->recentSearchIds().contains(dm));
}

// Walks a handle through the places it can be found: group mentions, the own handle, cached users,
// loaded chats, and then the server's user and group searches. A handle found nowhere ends in a
// toast.
TEST_F(SearchTest, HandleResolutionOrder)
{
    ProfileLookup *lookup = app->lookup();
    account.handle = QStringLiteral("anna");
    model::Chat club = timed("club_chat", 3);
    club.group = true;
    club.username = QStringLiteral("@club");
    loadChats({club});
    // The cache is keyed by user id, so the handle "@@CACHED" has to be matched against the
    // username inside the entry, ignoring case.
    app->nav()->userCache().insert(QStringLiteral("u5"), user(QStringLiteral("u5"), QStringLiteral("cached")));
    backend.users[QStringLiteral("remote")] = {user(QStringLiteral("u6"), QStringLiteral("Remote"))};
    backend.groups[QStringLiteral("pubgroup")] = {groupResult(QStringLiteral("g2"), QStringLiteral("@PubGroup"))};
    // A null profile leaves the open profile unchecked, while an empty one is compared and stands
    // for the own profile.
    struct Case
    {
        const char *handle;
        const char *modal;
        const char *profile; // "" = own profile
        const char *active;
        const char *toast;
    };
    // The second row mixes a blank, a full-width at sign and a plain one, and all three must be
    // stripped. The strings are read as UTF-8 for its sake and for the Russian toast.
    const Case cases[] = {
        {"everyone", "", nullptr, "", ""},
        {" ＠@here", "", nullptr, "", ""},
        {"@Anna", "profile", "", "", ""},
        {"@@CACHED", "profile", "u5", "", ""},
        {"club", "", nullptr, "club_chat", ""},
        {"remote", "profile", "u6", "", ""},
        {"@pubgroup", "", nullptr, "g2", ""},
        {"nobody", "", nullptr, "", "Не найдено"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        // One app serves all the rows, so the modal, the active chat, the toast and the calls are
        // reset first, or a row could pass on what the one before it left behind.
        app->nav()->closeModal();
        app->nav()->setActive(QString());
        app->clearToast();
        backend.calls.clear();
        QCoro::waitFor(lookup->openProfileByHandle(QString::fromUtf8(c.handle)));
        EXPECT_EQ(app->nav()->modal(), QString::fromUtf8(c.modal));
        if (c.profile) {
            EXPECT_EQ(app->nav()->profileUserId().value_or(QString()), QString::fromUtf8(c.profile));
        }
        EXPECT_EQ(app->nav()->active(), QString::fromUtf8(c.active));
        EXPECT_EQ(app->toast(), QString::fromUtf8(c.toast));
        // This picks the rows for "here" and "everyone", which address a whole group and must end
        // without asking the server.
        if (QByteArray(c.handle).contains("ere") || QByteArray(c.handle) == "everyone") {
            EXPECT_TRUE(backend.calls.isEmpty());
        }
    }
    // The user found on the server for "remote" has been cached, so the handle can be resolved
    // locally from then on.
    EXPECT_TRUE(app->nav()->userCache().contains(QStringLiteral("u6")));
}

// An error in the user search must not stop the lookup: the group search still runs, and only when
// that finds nothing does the toast appear.
TEST_F(SearchTest, AFailedUserSearchEndsLikeNoMatch)
{
    ProfileLookup *lookup = app->lookup();
    backend.failUsers = true;
    QCoro::waitFor(lookup->openProfileByHandle(QStringLiteral("ghost")));
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("searchGroups")), QStringList({"searchGroups ghost"}));
    EXPECT_EQ(app->toast(), QStringLiteral("Не найдено"));
    EXPECT_FALSE(QCoro::waitFor(lookup->tryOpenUserProfile(QStringLiteral("ghost"))));
    // The join preview opens for a tag that nothing was found for, and it keeps that tag.
    QCoro::waitFor(lookup->openJoinPreview(QStringLiteral("ghost")));
    EXPECT_EQ(app->nav()->modal(), QStringLiteral("joinPreview"));
    EXPECT_EQ(lookup->joinPreviewTag(), QStringLiteral("ghost"));
}

TEST_F(SearchTest, AvatarsAskTheServerOncePerUser)
{
    ProfileLookup *lookup = app->lookup();
    EXPECT_EQ(lookup->avatarUrlFor(QStringLiteral("u8")), QString());
    // An empty avatar in a card already fetched must not be taken for a missing card, or every
    // repaint would ask again.
    EXPECT_EQ(lookup->avatarUrlFor(QStringLiteral("u8")), QString()) << "the card has no avatar";
    lookup->ensureUser(QStringLiteral("u8"));
    // An empty id asks nothing, so the one recorded request is the one for u8.
    lookup->ensureUser(QString());
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("getUser")), QStringList({"getUser u8"}));
    EXPECT_EQ(app->nav()->userCache().value(QStringLiteral("u8")).name, QStringLiteral("User u8"));
}

TEST_F(SearchTest, ForwardedOriginOpensTheProfileOrTheChat)
{
    ProfileLookup *lookup = app->lookup();
    model::Chat dm = timed("dm_u1_u4", 5);
    dm.peerId = QStringLiteral("u4");
    dm.name = QStringLiteral("Dora");
    model::Chat channel = timed("ch1", 4);
    channel.kind = QStringLiteral("channel");
    loadChats({dm, channel});
    // The origin is the id of a direct chat, so the profile opened is that of its peer, u4.
    lookup->openForwardedOrigin(QStringLiteral("dm_u1_u4"), QString());
    EXPECT_EQ(app->nav()->profileUserId().value_or(QString()), QStringLiteral("u4"));
    // Here u1 is my own id, but the name is Dora's. The name is matched with the direct chat,
    // which leads to u4 rather than to my own profile.
    lookup->openForwardedOrigin(QStringLiteral("u1"), QStringLiteral("Dora"));
    EXPECT_EQ(app->nav()->profileUserId().value_or(QString()), QStringLiteral("u4"))
        << "a copy of someone else's message forwarded by me names them";
    // A channel from the chat list opens as a chat, and the profile left open by the step before
    // is closed.
    lookup->openForwardedOrigin(QStringLiteral("ch1"), QStringLiteral("News"));
    EXPECT_EQ(app->nav()->modal(), QString());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("ch1"));
    // An id that fits no chat, given without a name, is taken as a user id.
    lookup->openForwardedOrigin(QStringLiteral("u99"), QString());
    EXPECT_EQ(app->nav()->profileUserId().value_or(QString()), QStringLiteral("u99"));
}
