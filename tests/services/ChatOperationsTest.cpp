// Chat and message operations against the test service over TLS on loopback.
#include "services/ChatOperations.h"
#include "services/ServiceCore.h"
#include "support/FakeChatService.h"
#include "support/FakeConsole.h"
#include "support/FakeServiceCore.h"
#include "support/TestService.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

using namespace services;
using testsupport::FakeChatService;
using testsupport::FakeConsole;
using testsupport::Outcome;
using testsupport::outcome;
using testsupport::TestService;

namespace {

// Marks a text as encrypted: the control character U+0001 comes first, then the readable tag. The
// tests below put a body behind it to check that such a text is kept from translation and replaced
// in search hits.
const QString kTag = QChar(0x0001) + QStringLiteral("TLKE1:");
const QString kPlaceholder = QStringLiteral("Старое зашифрованное сообщение");

// Answers encrypted search hits from a fixed cache of opened texts.
class ChatOps : public testsupport::OperationsFixture
{
protected:
    ChatOps()
    {
        // The hook looks up by message id alone and ignores its second argument. It captures the
        // fixture, not a copy of the map, so a test can fill the map after construction. An id
        // missing from the map gives nullopt, which is a different answer from a stored text that
        // says opening failed.
        core.openedText = [this](QString messageId, QString) -> QCoro::Task<std::optional<QString>> {
            const auto it = opened.find(messageId);
            co_return it == opened.end() ? std::nullopt : std::optional<QString>(it->second);
        };
    }
    std::map<QString, QString> opened; // message id -> plaintext
};

wire::Chat wireChat(const std::string &id, const std::string &name)
{
    wire::Chat chat;
    chat.set_id(id);
    chat.set_name(name);
    return chat;
}

} // namespace

// Walks one chat through list, paging and sending against the fake's own store, so the stages
// build on each other: the 120 seeded messages fix the page bounds, and the sent message must
// become number 121 and then turn up as the newest in history.
TEST_F(ChatOps, StandInServesChatListHistoryPagesAndSends)
{
    FakeChatService fake(service);
    fake.addChat(wireChat("dm_a_me", "Анна"));
    fake.addChat(wireChat("dm_b_me", "Борис"));
    for (int i = 1; i <= 120; ++i)
        fake.addMessage("dm_a_me", "msg " + std::to_string(i));

    const QList<model::Chat> chats = *run(s.chats().fetchChats()).value;
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats[0].name, QStringLiteral("Анна"));
    EXPECT_EQ(chats[0].prev, QStringLiteral("msg 120"));
    EXPECT_TRUE(chats[1].prev.isEmpty());

    int decrypted = 0;
    // Stands in for decryption by counting what it is handed and leaving the messages unchanged.
    // It is installed after the chat list was read, so the count checked below covers the history
    // pages alone.
    core.decryptList = [&decrypted](std::vector<model::Message> *messages) -> QCoro::Task<void> {
        decrypted += int(messages->size());
        co_return;
    };

    // Newest page first, then older pages by sequence until the start.
    struct Page
    {
        qint64 beforeSeq;
        int limit;
        qint64 first, last;
        bool hasMore;
    };
    // The cursor is exclusive and a page runs in ascending order. With 120 messages, cursor 0
    // means the newest and limit 0 gives 50 of them, 71 to 120; cursor 71 then gives 21 to 70, and
    // cursor 21 finds just 20 left, so hasMore turns false. Cursor 1 has nothing before it, and a
    // first of 0 marks that empty page.
    const Page pages[] = {{0, 0, 71, 120, true}, {71, 50, 21, 70, true}, {21, 50, 1, 20, false}, {1, 50, 0, 0, false}};
    int expectedDecrypted = 0;
    for (const Page &p : pages) {
        const HistoryPage page = *run(s.chats().fetchHistory(QStringLiteral("dm_a_me"), p.beforeSeq, p.limit)).value;
        EXPECT_EQ(page.hasMore, p.hasMore) << p.beforeSeq;
        if (p.first == 0) {
            EXPECT_TRUE(page.messages.empty());
            continue;
        }
        ASSERT_EQ(qint64(page.messages.size()), p.last - p.first + 1) << p.beforeSeq;
        EXPECT_EQ(page.messages.front().seq, p.first);
        EXPECT_EQ(page.messages.back().seq, p.last);
        EXPECT_EQ(page.messages.back().text, QStringLiteral("msg %1").arg(p.last));
        expectedDecrypted += int(page.messages.size());
    }
    EXPECT_EQ(decrypted, expectedDecrypted); // every page went through the decrypt hook
    const auto firstRequest
        = service.callsTo("/talvik.ChatService/GetHistory").front().requestAs<wire::HistoryRequest>();
    // Presence is checked apart from the value, because a zero that was left out and a zero that
    // was sent read the same through the plain getter. The request has to state both zeros
    // explicitly.
    EXPECT_TRUE(firstRequest.has_before_seq() && firstRequest.before_seq() == 0);
    EXPECT_TRUE(firstRequest.has_limit() && firstRequest.limit() == 0);

    const std::optional<model::Message> sent
        = run(s.chats().sendText(QStringLiteral("dm_a_me"), QStringLiteral("привет"))).value;
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->seq, 121);
    EXPECT_FALSE(sent->id.value_or(QString()).isEmpty());
    // The fake's clock moves with the sequence number, so message 121 is stamped 121 past its
    // start. The equality shows that the time is the service's and not the local one.
    EXPECT_EQ(sent->timeUnix, FakeChatService::kClockStart + 121);
    EXPECT_TRUE(sent->out);
    EXPECT_EQ(sent->text, QStringLiteral("привет"));
    // Each message has a client id of its own (the service knows a repeat by it), not the connection's.
    ASSERT_EQ(fake.sendClientIds().size(), 1u);
    EXPECT_FALSE(fake.sendClientIds()[0].empty());
    EXPECT_NE(fake.sendClientIds()[0], testsupport::kClientId);

    const HistoryPage latest = *run(s.chats().fetchHistory(QStringLiteral("dm_a_me"), 0, 1)).value;
    ASSERT_EQ(latest.messages.size(), 1u);
    EXPECT_EQ(latest.messages.front().id, sent->id);
}

TEST_F(ChatOps, SendRequestCarriesEveryGivenPart)
{
    FakeChatService fake(service);
    fake.addChat(wireChat("c1", "Group"));

    // Without parts: empty sticker, empty media list, photo false, no nested parts.
    ASSERT_TRUE(run(s.chats().sendText(QStringLiteral("c1"), QStringLiteral("plain"))).ok());
    auto bare = service.callsTo("/talvik.ChatService/SendMessage").back().requestAs<wire::SendRequest>();
    // Sticker and photo go out as an explicit empty string and false, while the nested parts must
    // be absent: has_reply and its like would be true even for a nested message with nothing in
    // it.
    EXPECT_TRUE(bare.has_sticker() && bare.sticker().empty());
    EXPECT_TRUE(bare.has_photo() && !bare.photo());
    EXPECT_EQ(bare.media_size(), 0);
    EXPECT_FALSE(bare.has_reply() || bare.has_gif() || bare.has_voice() || bare.has_poll() || bare.has_ciphertext());

    SendParts parts;
    parts.reply = model::ReplyQuote{QStringLiteral("Анна"), QStringLiteral("цитата"), QStringLiteral("m7")};
    parts.voice = model::VoiceData{};
    parts.voice->url = QStringLiteral("/media/v.ogg");
    parts.voice->path = QStringLiteral("C:/local/v.ogg");
    model::MediaFile photo;
    photo.name = QStringLiteral("a.jpg");
    photo.kind = QStringLiteral("photo");
    photo.url = QStringLiteral("/media/a.jpg");
    // Larger than a signed 32-bit integer can hold (2,147,483,647), so a size narrowed on the way
    // from the model to the request would come out wrong.
    photo.size = 3'000'000'000LL;
    parts.media = QList<model::MediaFile>{photo, photo};
    parts.photo = true;
    parts.sticker = QStringLiteral("tlk:cat");
    parts.threadRootId = QStringLiteral("root1");
    parts.forwarded = model::ForwardInfo{QStringLiteral("Chan"), QStringLiteral("u9")};
    parts.poll = model::PollData{};
    parts.poll->question = QStringLiteral("Q");
    // A client id given by the caller must go out as it is. Without one the send makes its own, as
    // the first test sees.
    parts.clientId = QStringLiteral("18c0-2a");

    const std::optional<model::Message> echo
        = run(s.chats().sendText(QStringLiteral("c1"), QStringLiteral("t"), parts)).value;
    ASSERT_TRUE(echo);
    const auto request = service.callsTo("/talvik.ChatService/SendMessage").back().requestAs<wire::SendRequest>();
    EXPECT_EQ(request.reply().msg_id(), "m7");
    EXPECT_EQ(request.voice().url(), "/media/v.ogg"); // the local path never leaves the device
    EXPECT_EQ(request.media_size(), 2);
    EXPECT_EQ(request.media(1).size(), 3'000'000'000LL);
    EXPECT_TRUE(request.photo());
    EXPECT_EQ(request.sticker(), "tlk:cat");
    EXPECT_EQ(request.thread_root_id(), "root1");
    EXPECT_EQ(request.poll().question(), "Q");
    EXPECT_EQ(request.client_id(), "18c0-2a");
    // The echo maps back through the same mapping: relative voice address made absolute.
    ASSERT_TRUE(echo->voice);
    EXPECT_TRUE(echo->voice->path->startsWith(QLatin1String("https://")));
    EXPECT_EQ(echo->media.size(), 2);
}

// Refused sends end alike for the caller, with nothing returned and one line logged; what differs
// is the side effect. Status code and message text together decide whether the slow mode callback,
// the ban callback or neither fires.
TEST_F(ChatOps, SendRefusalsReportSlowModeAndWriteBan)
{
    FakeChatService fake(service);
    fake.addChat(wireChat("c1", "Group"));
    std::vector<std::pair<QString, int>> slowmode;
    int writeBanned = 0;
    core.callbacks.onSlowmode = [&](QString chatId, int seconds) { slowmode.emplace_back(chatId, seconds); };
    core.callbacks.onWriteBanned = [&] { ++writeBanned; };

    struct Case
    {
        grpc::StatusCode code;
        std::string message;
        // Empty means that the callback must not run at all, which is not the same as 0, where it
        // runs with zero seconds.
        std::optional<int> slowSeconds;
        int bans;
        QString linePrefix;
    };
    const QString failed = QStringLiteral("[TalvikService] sendText failed: ");
    // Neighbouring rows differ in one respect. "slowmode:30" reports 30 seconds, and
    // "slowmode:soon" still reports slow mode but with 0, as it holds no number. The same
    // "slowmode:30" under PERMISSION_DENIED reports nothing, so the text counts only with its own
    // code. A plain "denied" is not taken for a write ban, while the Russian refusal is.
    const Case cases[] = {
        {grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:30", 30, 0, failed},
        {grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:soon", 0, 0, failed},
        {grpc::StatusCode::RESOURCE_EXHAUSTED, "quota exceeded", std::nullopt, 0, failed},
        {grpc::StatusCode::PERMISSION_DENIED, "slowmode:30", std::nullopt, 0, failed},
        {grpc::StatusCode::PERMISSION_DENIED, "Вам писать пока нельзя: новый аккаунт", std::nullopt, 1, failed},
        {grpc::StatusCode::PERMISSION_DENIED, "denied", std::nullopt, 0, failed},
        {grpc::StatusCode::UNAVAILABLE, "connection refused", std::nullopt, 0,
            QStringLiteral("[TalvikService] sendText failed (offline?): ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The callbacks and the console gather across rows, so they are emptied before each send;
        // otherwise the checks below would include the previous row.
        slowmode.clear();
        writeBanned = 0;
        console.clear();
        fake.refuseSends(c.code, c.message);
        EXPECT_EQ(outcome("sendText", s.chats().sendText(QStringLiteral("c1"), QStringLiteral("hi"))), "nothing");
        if (c.slowSeconds) {
            ASSERT_EQ(slowmode.size(), 1u);
            EXPECT_EQ(slowmode[0], std::make_pair(QStringLiteral("c1"), *c.slowSeconds));
        } else {
            EXPECT_TRUE(slowmode.empty());
        }
        EXPECT_EQ(writeBanned, c.bans);
        const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService]"));
        ASSERT_EQ(lines.size(), 1);
        // Only the start is compared, because the rest of the line is left to the error itself.
        // The two prefixes part at "failed:" and "failed (offline?):", so neither can pass for the
        // other.
        EXPECT_TRUE(lines[0].startsWith(c.linePrefix)) << lines[0].toStdString();
    }
    EXPECT_TRUE(fake.history("c1").empty()); // nothing was stored by a refused send
}

// Each row's method is scripted to refuse with PERMISSION_DENIED, and the row says what the caller
// sees and whether a log line appears. The two are independent, and all four combinations occur:
// passed on or swallowed, logged or silent.
TEST_F(ChatOps, EachOperationFailsInItsOwnStyle)
{
    const QString c = QStringLiteral("c1"), m = QStringLiteral("m1");
    struct Row
    {
        std::string op; // the logged name
        std::string method; // ChatService method
        // Takes the logged name and gives the outcome as text: "failed:7" carries the gRPC number
        // of PERMISSION_DENIED, and "nothing" means that no failure got out. The lambdas capture c
        // and m by reference, so the table must not outlive this test.
        std::function<std::string(const char *)> run;
        std::string expected;
        bool logged;
    };
    const std::vector<Row> rows = {
        // Reads with retry: the failure reaches the caller unlogged.
        {"fetchChats", "GetChats", [&](const char *op) { return outcome(op, s.chats().fetchChats()); }, "failed:7",
            false},
        {"fetchHistory", "GetHistory", [&](const char *op) { return outcome(op, s.chats().fetchHistory(c)); },
            "failed:7", false},
        // Fire-and-forget writes.
        {"setDraft", "SetDraft",
            [&](const char *op) { return outcome(op, s.chats().setDraft(c, QStringLiteral("d"))); }, "nothing", true},
        {"markRead", "MarkRead", [&](const char *op) { return outcome(op, s.chats().markRead(c, 3, 99)); }, "nothing",
            true},
        {"markUnread", "MarkUnread", [&](const char *op) { return outcome(op, s.chats().markUnread(c, true)); },
            "nothing", true},
        {"sendTyping", "SendTyping", [&](const char *op) { return outcome(op, s.chats().sendTyping(c)); }, "nothing",
            true},
        // Silent writes; a failed ring reaches the caller that starts a call.
        {"setActivity", "SetActivity", [&](const char *op) { return outcome(op, s.chats().setActivity({})); },
            "nothing", false},
        {"ring", "Ring",
            [&](const char *op) {
                return outcome(op, s.chats().ring(c, QStringLiteral("ring"), QStringLiteral("video")));
            },
            "failed:7", false},
        // Message actions: logged and passed on.
        {"editMessage", "EditMessage",
            [&](const char *op) { return outcome(op, s.chats().editMessage(c, m, QStringLiteral("x"))); }, "failed:7",
            true},
        {"deleteMessage", "DeleteMessage", [&](const char *op) { return outcome(op, s.chats().deleteMessage(c, m)); },
            "failed:7", true},
        {"pinMessage", "PinMessage", [&](const char *op) { return outcome(op, s.chats().pinMessage(c, m)); },
            "failed:7", true},
        {"reactMessage", "ReactMessage",
            [&](const char *op) { return outcome(op, s.chats().reactMessage(c, m, QStringLiteral("👍"))); }, "failed:7",
            true},
        {"clearHistory", "ClearHistory", [&](const char *op) { return outcome(op, s.chats().clearHistory(c)); },
            "failed:7", true},
        // Yes/no answers.
        {"forwardMessages", "ForwardMessages",
            [&](const char *op) { return outcome(op, s.chats().forwardMessages(c, {m}, {c})); }, "nothing", false},
        {"toggleFavoriteGif", "ToggleFavoriteGif",
            [&](const char *op) { return outcome(op, s.chats().toggleFavoriteGif({})); }, "failed:7", false},
        // Polls: logged, nothing returned.
        {"votePoll", "VotePoll",
            [&](const char *op) { return outcome(op, s.chats().votePoll(c, m, {QStringLiteral("o1")})); }, "nothing",
            true},
        {"addPollOption", "AddPollOption",
            [&](const char *op) { return outcome(op, s.chats().addPollOption(c, m, QStringLiteral("o"))); }, "nothing",
            true},
        {"closePoll", "ClosePoll", [&](const char *op) { return outcome(op, s.chats().closePoll(c, m)); }, "nothing",
            true},
        // Lookups that never fail towards the caller.
        {"getUser", "GetUser", [&](const char *op) { return outcome(op, s.chats().getUser(QStringLiteral("u1"))); },
            "nothing", false},
        {"listFavoriteGifs", "ListFavoriteGifs",
            [&](const char *op) { return outcome(op, s.chats().listFavoriteGifs()); }, "nothing", false},
        {"searchGroups", "SearchGroups",
            [&](const char *op) { return outcome(op, s.chats().searchGroups(QStringLiteral("q"))); }, "nothing", false},
        {"searchMessages", "SearchMessages",
            [&](const char *op) { return outcome(op, s.chats().searchMessages(QStringLiteral("q"))); }, "nothing",
            false},
        {"translateText", "Translate",
            [&](const char *op) {
                return outcome(op, s.chats().translateText(QStringLiteral("hi"), QStringLiteral("ru")));
            },
            "nothing", false},
        {"unfurlLink", "UnfurlLink",
            [&](const char *op) { return outcome(op, s.chats().unfurlLink(QStringLiteral("https://a.b"))); }, "nothing",
            false},
        {"getThread", "GetThread", [&](const char *op) { return outcome(op, s.chats().getThread(c, m)); }, "nothing",
            false},
        {"getDiscussion", "GetDiscussion", [&](const char *op) { return outcome(op, s.chats().getDiscussion(c, m)); },
            "nothing", false},
        // Failures passed on unchanged.
        {"searchUsers", "SearchUsers",
            [&](const char *op) { return outcome(op, s.chats().searchUsers(QStringLiteral("q"))); }, "failed:7", false},
        {"listSuggestions", "ListSuggestions",
            [&](const char *op) { return outcome(op, s.chats().listSuggestions(c)); }, "failed:7", false},
        {"suggestPost", "SuggestPost",
            [&](const char *op) { return outcome(op, s.chats().suggestPost(c, QStringLiteral("t"))); }, "failed:7",
            false},
        {"approveSuggestion", "ApproveSuggestion",
            [&](const char *op) { return outcome(op, s.chats().approveSuggestion(c, m)); }, "failed:7", false},
        {"rejectSuggestion", "RejectSuggestion",
            [&](const char *op) { return outcome(op, s.chats().rejectSuggestion(c, m)); }, "failed:7", false},
    };
    // Writes whose request has a client id field carry this client's id.
    const std::set<std::string> withClientId{"SetDraft", "SendTyping", "Ring", "EditMessage", "DeleteMessage",
        "PinMessage", "ReactMessage", "ClearHistory", "VotePoll", "AddPollOption", "ClosePoll"};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.op + " via " + row.method);
        const std::string path = "/talvik.ChatService/" + row.method;
        service.script(path, Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "nope"));
        console.clear();
        // The count is taken before the call and compared as a difference, so the check holds
        // however many calls to this path came earlier.
        const std::size_t before = service.callsTo(path).size();
        EXPECT_EQ(row.run(row.op.c_str()), row.expected);
        const auto calls = service.callsTo(path);
        ASSERT_EQ(calls.size(), before + 1); // one call, no retry on a refusal
        const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService]"));
        if (row.logged) {
            // Comparing the complete list demands this one line and no other, with the operation's
            // logged name, code 7 and the service's text in it.
            EXPECT_EQ(lines, QStringList{testsupport::failLine(row.op, 7, "nope")});
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
        }
        // The requests are of different types, so the id is looked for in the raw serialized
        // bytes; protobuf stores the characters of a string field unchanged. Methods outside the
        // set are not checked for it.
        if (withClientId.count(row.method)) {
            EXPECT_NE(calls.back().request.find(testsupport::kClientId), std::string::npos);
        }
    }
}

TEST_F(ChatOps, ReadsRetryTransientFailuresOnly)
{
    std::atomic<int> attempts{0};
    // The first call fails as UNAVAILABLE and later ones succeed, so the chat list can come back
    // only if the read tries again.
    service.handle("/talvik.ChatService/GetChats", [&](const testsupport::RecordedCall &) {
        if (++attempts == 1)
            return Outcome::error(grpc::StatusCode::UNAVAILABLE, "blip");
        wire::ChatList list;
        *list.add_chats() = wireChat("c1", "Back");
        return Outcome::reply(list);
    });
    // Kept as a task and not run to its end at once: the retry waits on a clock that moves only
    // when the test advances it, so waiting here for the result would not end.
    auto fetching = s.chats().fetchChats();
    // The second attempt waits 400 ms on the session's clock, not in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1; }, 5000));
    // One attempt made and one wait of exactly 400 ms pending: nothing is sent again before the
    // wait is over. Advancing the clock by the same 400 releases it.
    EXPECT_EQ(clock.nextDueIn(), 400);
    EXPECT_EQ(attempts.load(), 1);
    clock.advance(400);
    const QList<model::Chat> chats = *run(std::move(fetching)).value;
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(attempts.load(), 2);

    // NOT_FOUND is gRPC code 5 and a definite answer, so it must come through after a single call.
    // The clock is not advanced here, so a retry would leave the read waiting.
    service.script("/talvik.ChatService/GetHistory", Outcome::error(grpc::StatusCode::NOT_FOUND, "gone"));
    EXPECT_EQ(outcome("fetchHistory", s.chats().fetchHistory(QStringLiteral("c1"))), "failed:5");
    EXPECT_EQ(service.callsTo("/talvik.ChatService/GetHistory").size(), 1u);
}

TEST_F(ChatOps, LookupAnswersAreMappedOrDropped)
{
    // searchUsers drops exactly one leading "@".
    for (const auto &[query, sent] : std::vector<std::pair<QString, std::string>>{{QStringLiteral("@anna"), "anna"},
             {QStringLiteral("@@anna"), "@anna"}, {QStringLiteral("an@na"), "an@na"}}) {
        // The answer is ignored, as only the outgoing query matters. "@@anna" becoming "@anna"
        // shows that one sign is removed and not a run of them, and "an@na" that an inner one
        // stays.
        run(s.chats().searchUsers(query));
        EXPECT_EQ(
            service.callsTo("/talvik.ChatService/SearchUsers").back().requestAs<wire::SearchUsersRequest>().query(),
            sent);
    }

    // Encrypted or wrapped texts are never sent for translation.
    EXPECT_FALSE(run(s.chats().translateText(QStringLiteral("e2j:{\"t\":\"x\"}"), QStringLiteral("en"))).ok());
    EXPECT_FALSE(run(s.chats().translateText(kTag + QStringLiteral("AAAA"), QStringLiteral("en"))).ok());
    // Both refusals are made locally, without a request to the service. The check has to come
    // before the scripted translations below, which do reach it.
    EXPECT_TRUE(service.callsTo("/talvik.ChatService/Translate").empty());
    service.script("/talvik.ChatService/Translate", Outcome::error(grpc::StatusCode::UNAVAILABLE, "down"));
    const auto unavailable = run(s.chats().translateText(QStringLiteral("hi"), QStringLiteral("en")));
    EXPECT_EQ(unavailable.status, Status::Offline); // the translation service is unavailable
    EXPECT_EQ(unavailable.code, 14);
    wire::TranslateResponse translated;
    translated.set_translated_text("привет");
    translated.set_detected_source_lang("en");
    service.script("/talvik.ChatService/Translate", Outcome::reply(translated));
    const auto ok = run(s.chats().translateText(QStringLiteral("hi"), QStringLiteral("ru"))).value;
    ASSERT_TRUE(ok && ok->ok);
    EXPECT_EQ(ok->translated, QStringLiteral("привет"));

    // A link preview with only an address and a site name is no preview; an empty kind is "web".
    wire::LinkPreview bare;
    bare.set_url("https://a.b");
    bare.set_site_name("A");
    service.script("/talvik.ChatService/UnfurlLink", Outcome::reply(bare));
    // Two optionals are nested: the outer one, opened by the star, is there because the call
    // succeeded, and the inner one is empty because there is nothing to show. Adding only a title
    // below is enough to make it a preview.
    EXPECT_FALSE(*run(s.chats().unfurlLink(QStringLiteral("https://a.b"))).value);
    bare.set_title("T");
    service.script("/talvik.ChatService/UnfurlLink", Outcome::reply(bare));
    EXPECT_EQ((*run(s.chats().unfurlLink(QStringLiteral("https://a.b"))).value)->kind, QStringLiteral("web"));

    // A discussion without a group is none.
    wire::DiscussionInfo discussion;
    // Comments are counted but no group is named, and that alone makes the discussion empty; once
    // the group id is set below, the same count of 4 comes through.
    discussion.set_comment_count(4);
    service.script("/talvik.ChatService/GetDiscussion", Outcome::reply(discussion));
    EXPECT_FALSE(*run(s.chats().getDiscussion(QStringLiteral("c"), QStringLiteral("p"))).value);
    discussion.set_group_id("g");
    discussion.add_recent_avatars("/media/a.jpg");
    service.script("/talvik.ChatService/GetDiscussion", Outcome::reply(discussion));
    const auto info = *run(s.chats().getDiscussion(QStringLiteral("c"), QStringLiteral("p"))).value;
    ASSERT_TRUE(info);
    EXPECT_EQ(info->commentCount, 4);
    EXPECT_EQ(info->recentAvatars, QStringList{QStringLiteral("/media/a.jpg")});
}

TEST_F(ChatOps, SearchHitsShowOpenedTextOrThePlaceholder)
{
    opened[QStringLiteral("m1")] = QStringLiteral("открытый текст");
    // This entry is a notice that opening failed, not a message text. It is in the cache, yet its
    // hit must show the placeholder, just like the one for m3, which has no entry.
    opened[QStringLiteral("m2")] = QStringLiteral("🔒 не удалось открыть");
    wire::SearchMessagesResponse response;
    for (const char *id : {"m1", "m2", "m3"}) {
        auto *hit = response.add_hits();
        hit->set_chat_id("dm_a_b");
        hit->mutable_message()->set_id(id);
        // The three hits carry the same encrypted body, so what each of them shows depends on the
        // cache entry for its id and not on the text.
        hit->mutable_message()->set_text((kTag + QStringLiteral("eyJ2IjoyfQ==")).toStdString());
    }
    auto *plain = response.add_hits();
    plain->set_chat_id("g1");
    plain->mutable_message()->set_text("обычный");
    service.script("/talvik.ChatService/SearchMessages", Outcome::reply(response));

    const QList<model::MessageHit> hits = *run(s.chats().searchMessages(QStringLiteral("текст"))).value;
    ASSERT_EQ(hits.size(), 4);
    EXPECT_EQ(hits[0].message.text, QStringLiteral("открытый текст"));
    EXPECT_EQ(hits[1].message.text, kPlaceholder);
    EXPECT_EQ(hits[2].message.text, kPlaceholder); // not in the cache
    EXPECT_EQ(hits[3].message.text, QStringLiteral("обычный"));
    EXPECT_EQ(hits[3].chatId, QStringLiteral("g1"));
    EXPECT_EQ(
        service.callsTo("/talvik.ChatService/SearchMessages").back().requestAs<wire::SearchMessagesRequest>().limit(),
        ChatOperations::kSearchMessagesLimit);
}

TEST_F(ChatOps, BadAnswersFailCleanlyAndHugeListsMap)
{
    // Bytes that are no ChatList: the read fails with a status, nothing crashes.
    Outcome garbage;
    garbage.response = std::string("\x0a\xff\xff\xff\xff\x0f", 6);
    service.script("/talvik.ChatService/GetChats", garbage);
    EXPECT_EQ(outcome("fetchChats", s.chats().fetchChats()), "failed:13");
    service.script("/talvik.ChatService/SearchGroups", garbage);
    // The same bytes as above, but searchGroups is one of the lookups that keep failures from the
    // caller, so it gives nothing where fetchChats reports 13, gRPC's INTERNAL.
    EXPECT_EQ(outcome("searchGroups", s.chats().searchGroups(QStringLiteral("q"))), "nothing");
    // A text that is not UTF-8 never decodes as a proto3 string.
    garbage.response = std::string("\x0a\x04\x0a\x02\xc3\x28", 6);
    service.script("/talvik.ChatService/GetChats", garbage);
    EXPECT_EQ(outcome("fetchChats", s.chats().fetchChats()), "failed:13");

    // A wrong shape that still decodes (a MessageList where a ChatList is due) maps to empty records.
    wire::MessageList wrongShape;
    wrongShape.add_messages()->set_text("not a chat");
    service.script("/talvik.ChatService/GetChats", Outcome::reply(wrongShape));
    // Only success is asserted. Protobuf cannot tell the two types apart by itself, since its wire
    // format holds field numbers and no type names.
    EXPECT_TRUE(run(s.chats().fetchChats()).ok());

    // A huge history page maps in full.
    wire::MessageList big;
    for (int i = 1; i <= 20000; ++i) {
        auto *m = big.add_messages();
        m->set_seq(i);
        m->set_id("m" + std::to_string(i));
        m->add_reacts()->set_e("👍");
    }
    service.script("/talvik.ChatService/GetHistory", Outcome::reply(big));
    // Cursor and limit are left to their defaults, and the scripted answer does not depend on
    // them, so the client must take as many messages as it is given.
    const HistoryPage page = *run(s.chats().fetchHistory(QStringLiteral("c"))).value;
    ASSERT_EQ(page.messages.size(), 20000u);
    EXPECT_EQ(page.messages.back().seq, 20000);
}
