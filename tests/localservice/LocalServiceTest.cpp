// The app's server layer against the local service running as a separate process over TLS.
#include "LocalServiceFixture.h"
#include "localservice/Secrets.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using localtest::ServiceProcess;
using localtest::Session;

namespace {

// The tests rely on these seeded accounts as they stand: the asserted ids show the first one as u1
// and the second as u2, so a change to the seed data must be carried over here.
const QString kAnna = QStringLiteral("anna@zelmor.local");
const QString kBoris = QStringLiteral("boris@zelmor.local");
const QString kAnnaPassword = QStringLiteral("anna-local-1");
const QString kBorisPassword = QStringLiteral("boris-local-2");
// The id of a direct chat is built from its two users' ids. By the same pattern dm_u1_u3 is used
// below as another chat of u1, and dm_u2_u3 as one that u1 is not part of.
const QString kAnnaBoris = QStringLiteral("dm_u1_u2");
// The paging test depends on this chat holding exactly 10000 numbered messages with sequences 1 to
// 10000.
const QString kLongHistory = QStringLiteral("g6");
// Template of the console line the service prints when it holds a live stream; %1 takes the user
// id. Counting these lines is how the tests know that a stream is open on the service's side.
const QString kOpen = QStringLiteral("ChatService/Subscribe user=%1 status=OPEN");

// Turns a coroutine call into a blocking one. The wait spins a Qt event loop, so socket events,
// stream callbacks and other running coroutines go on meanwhile, and events may arrive in a
// Session during any await.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Gives each test a service process and a data folder of its own, so a test may kill the service,
// damage its state or delete accounts without touching the next one.
class LocalService : public ::testing::Test
{
protected:
    // A failed ASSERT here leaves SetUp, and GoogleTest then skips the test body, so no test runs
    // against a service that did not come up.
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        // Called without arguments, start() passes --seed, which creates the accounts and chats
        // the tests name. The console output goes into the failure text.
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    }

    // Signs in and opens the live stream; waits until the service holds it.
    std::unique_ptr<Session> connected(const QString &email, const QString &password)
    {
        // A sign-in alone opens no stream. Tests that need just request and reply call signIn
        // directly and do without this helper.
        auto session = localtest::signIn(service, email, password);
        if (!session)
            return nullptr;
        const QString open = kOpen.arg(session->userId);
        // Counted before connect(), because the same user may already hold a stream. For a second
        // session of u1 the count is 1 here, so the wait below is for 2; waiting for a fixed 1
        // would be met by the older line.
        const int before = service.countLines(open);
        session->connect();
        if (!service.waitForLines(open, before + 1))
            return nullptr;
        // The stream is held by now, so whatever a test sends next can be expected as an event in
        // this session.
        return session;
    }

    // The folder must be declared before the service: its path is used to construct the service,
    // and members are destroyed in reverse order, so the process ends before its folder is
    // removed.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
};

// Two sessions of one account and one of another show who gets an event: the other person, the
// same person's second session, or both.
TEST_F(LocalService, SendReadTypingAndDraftReachTheRightSessionsOnce)
{
    auto anna = connected(kAnna, kAnnaPassword);
    auto annaOther = connected(kAnna, kAnnaPassword);
    auto boris = connected(kBoris, kBorisPassword);
    ASSERT_TRUE(anna && annaOther && boris);

    const auto sent = anna->send(kAnnaBoris, QStringLiteral("Привет из теста"));
    // The id is optional in the model, so it is checked before the event text is built from this
    // message.
    ASSERT_TRUE(sent && sent->id && sent->seq > 0);
    EXPECT_TRUE(sent->out);
    // Built from the service's reply, so the events counted below must agree in chat, id and text,
    // not in text alone.
    const QString event = localtest::messageEvent(kAnnaBoris, *sent);
    // A marker sent after it: once the marker is in, the first message cannot arrive again later.
    const auto marker = anna->send(kAnnaBoris, QStringLiteral("маркер"));
    ASSERT_TRUE(marker);
    for (Session *s : {boris.get(), annaOther.get()}) {
        ASSERT_TRUE(s->waitFor(localtest::messageEvent(kAnnaBoris, *marker)));
        // The marker has arrived, so this count is final: 0 would mean a lost message and 2 a
        // doubled one.
        EXPECT_EQ(s->count(event), 1);
    }

    // Boris reads: both of Anna's sessions and Boris's own stream get the read.
    boris->markRead(kAnnaBoris, 2, marker->seq);
    // The event names the reader, u2, and the sequence read up to. The marker is the newest
    // message, so its sequence covers the first one as well.
    const QString read = QStringLiteral("read:%1:u2:%2").arg(kAnnaBoris).arg(marker->seq);
    EXPECT_TRUE(anna->waitFor(read));
    EXPECT_TRUE(annaOther->waitFor(read));

    boris->typing(kAnnaBoris);
    EXPECT_TRUE(anna->waitFor(QStringLiteral("typing:%1:Борис Ковалёв:u2:").arg(kAnnaBoris)));

    // A draft goes to the writer's other sessions only.
    anna->draft(kAnnaBoris, QStringLiteral("черновик"));
    const QString draft = QStringLiteral("draft:%1:черновик").arg(kAnnaBoris);
    EXPECT_TRUE(annaOther->waitFor(draft));
    // The draft has reached the writer's other session by now, so the service has handled it. This
    // message follows it and acts as a barrier: once u2 has the message, a draft wrongly sent to
    // u2 would have arrived too, and the zero counts mean something.
    const auto after = anna->send(kAnnaBoris, QStringLiteral("после черновика"));
    ASSERT_TRUE(after && boris->waitFor(localtest::messageEvent(kAnnaBoris, *after)));
    EXPECT_EQ(boris->count(draft), 0);
    EXPECT_EQ(anna->count(draft), 0);

    // The per-request lines name method, user and status, never a password or token.
    EXPECT_GE(service.countLines(QStringLiteral("ChatService/SendMessage user=u1 status=0 OK")), 3);
    // Goes through the whole console output of the run, so a secret printed by any of the requests
    // above would be found, not just one in the SendMessage lines.
    for (const QString &line : service.lines()) {
        if (!line.contains(QStringLiteral(" user="))) // the banner lists the seeded accounts on purpose
            continue;
        EXPECT_FALSE(line.contains(kAnnaPassword) || line.contains(anna->token) || line.contains(boris->token))
            << line.toStdString();
    }
}

// Previews come from a fixed table in the service, so the test can name the exact title, site and
// kind.
TEST_F(LocalService, SeededLinksUnfurlFromTheTableAndOtherAddressesHaveNoPreview)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    const QString notes = QStringLiteral("https://zelmor.local/blog/release-0-23");
    const QList<model::Chat> chats = anna->chats();
    const auto withVera = std::find_if(
        chats.begin(), chats.end(), [](const model::Chat &c) { return c.id == QStringLiteral("dm_u1_u3"); });
    // Guards the dereference below: find_if returns end() when the chat is not in the list.
    ASSERT_NE(withVera, chats.end());
    EXPECT_TRUE(withVera->prev.contains(notes)) << "the link is the chat's last message";

    const auto card = anna->unfurl(notes);
    ASSERT_TRUE(card.ok()) << card.message.toStdString();
    // The result has two layers: ok() says that the call succeeded, and the inner optional says
    // whether there is a preview. Both must be checked before the fields are read.
    ASSERT_TRUE(*card.value);
    EXPECT_EQ((*card.value)->title, QStringLiteral("Zelmor Chat 0.23"));
    EXPECT_EQ((*card.value)->siteName, QStringLiteral("Zelmor"));
    EXPECT_EQ((*card.value)->kind, QStringLiteral("web"));
    EXPECT_TRUE((*card.value)->imageUrl.isEmpty());

    // The first address is a prefix of the seeded one, 0-2 against 0-23, so a lookup that matched
    // by prefix would wrongly find a card.
    for (const QString &other : {QStringLiteral("https://zelmor.local/blog/release-0-2"), QStringLiteral("")}) {
        const auto none = anna->unfurl(other);
        EXPECT_FALSE(none.ok()) << other.toStdString();
    }
    // The client reports both refusals alike as not ok. The console lines tell them apart:
    // NOT_FOUND for a well-formed address missing from the table, INVALID_ARGUMENT for a request
    // that is refused as malformed.
    EXPECT_TRUE(service.waitForLines(QStringLiteral("ChatService/UnfurlLink user=u1 status=5 NOT_FOUND"), 1));
    EXPECT_TRUE(service.waitForLines(QStringLiteral("ChatService/UnfurlLink user=- status=3 INVALID_ARGUMENT"), 1));
}

// Walks the long chat backwards page by page and checks that the joined pages have no gap, no
// overlap and no disorder, then loads the same chat in one go.
TEST_F(LocalService, HistoryPagingReturnsTheLongChatOnceInOrder)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    std::vector<model::Message> all;
    // A bound of 0 means no bound, so the first page holds the newest messages.
    qint64 before = 0;
    // The cap keeps a service that keeps answering hasMore from looping the test for ever. Full
    // pages of 300 need 34 rounds for 10000 messages, well below 100.
    for (int page = 0; page < 100; ++page) {
        const auto got = anna->history(kLongHistory, before, 300);
        // An empty page has no front(), and the next bound is taken from there, so the test stops
        // here instead.
        ASSERT_FALSE(got.messages.empty()) << "page " << page << " before " << before;
        // A page runs from oldest to newest while the pages themselves go back in time, so each
        // one is put in front of what was collected before.
        all.insert(all.begin(), got.messages.begin(), got.messages.end());
        // The bound is exclusive: the oldest message of this page is not sent again. With full
        // pages the first covers 9701 to 10000, and the next, before 9701, covers 9401 to 9700.
        before = got.messages.front().seq;
        if (!got.hasMore)
            break;
    }
    // Fatal on purpose: with a wrong size the loop below would report thousands of follow-on
    // failures.
    ASSERT_EQ(all.size(), 10000u);
    std::set<QString> ids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Text and sequence are both numbered from 1, so index i holds number i + 1. A missing or
        // repeated message shifts everything behind it and shows up here.
        EXPECT_EQ(all[i].text.value_or(QString()), QStringLiteral("Сообщение №%1").arg(i + 1));
        EXPECT_EQ(all[i].seq, qint64(i + 1));
        ids.insert(all[i].id.value_or(QString()));
    }
    // A set drops duplicates, so 10000 entries prove that the ids are distinct; a missing id would
    // fall back to the empty string and lower the count when it happened twice.
    EXPECT_EQ(ids.size(), 10000u);

    // Limit 0 takes the whole history in one page, the newest last (the date jump's load).
    const auto whole = anna->history(kLongHistory);
    ASSERT_EQ(whole.messages.size(), 10000u);
    EXPECT_FALSE(whole.hasMore);
    EXPECT_EQ(whole.messages.back().text.value_or(QString()), QStringLiteral("Сообщение №10000"));
    // The bound works without a limit too: before 101 leaves sequences 1 to 100, which is 100
    // messages.
    const auto older = anna->history(kLongHistory, 101, 0);
    EXPECT_EQ(older.messages.size(), 100u);
}

// Covers the orderly restart, where the service saves its state on SIGTERM. The tests that call
// kill() cover the abrupt one.
TEST_F(LocalService, RestartMidStreamLosesAndDoublesNothing)
{
    auto anna = connected(kAnna, kAnnaPassword);
    auto boris = connected(kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto before = anna->send(kAnnaBoris, QStringLiteral("до перезапуска"));
    // The first message must have arrived before the stop; otherwise the count of 1 further down
    // could not tell a replay from a late first delivery.
    ASSERT_TRUE(before && boris->waitFor(localtest::messageEvent(kAnnaBoris, *before)));

    service.stop();
    ASSERT_TRUE(service.start({})); // same port, same data folder, no seeding
    // Both clients come back by themselves with the tokens they hold: the sessions survived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna->reconnects >= 1 && boris->reconnects >= 1; }, 15000));
    // Two in all: one line from connected() and one after the restart, since the lines of both
    // runs are kept. Waiting for the service to hold the streams again keeps the next send from
    // racing with the reconnect.
    ASSERT_TRUE(service.waitForLines(kOpen.arg(QStringLiteral("u1")), 2)) << service.lines().join(u'\n').toStdString();
    ASSERT_TRUE(service.waitForLines(kOpen.arg(QStringLiteral("u2")), 2)) << service.lines().join(u'\n').toStdString();

    const auto afterRestart = anna->send(kAnnaBoris, QStringLiteral("после перезапуска"));
    ASSERT_TRUE(afterRestart && boris->waitFor(localtest::messageEvent(kAnnaBoris, *afterRestart)));
    // Still 1 after the reconnect: the reopened stream must not deliver the earlier message a
    // second time.
    EXPECT_EQ(boris->count(localtest::messageEvent(kAnnaBoris, *before)), 1);
    EXPECT_EQ(boris->count(localtest::messageEvent(kAnnaBoris, *afterRestart)), 1);
    // The numbering goes on from the saved state. Had it begun again, clients would sort new
    // messages before old ones and read marks would point at the wrong place.
    EXPECT_GT(afterRestart->seq, before->seq);

    const auto page = boris->history(kAnnaBoris, 0, 5);
    ASSERT_GE(page.messages.size(), 2u);
    // Pages end with the newest message, so the last two must be these two with nothing in
    // between. The size check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(page.messages[page.messages.size() - 2].id, before->id);
    EXPECT_EQ(page.messages.back().id, afterRestart->id);
    const auto chats = boris->chats();
    // Three direct chats minus Anna-Vera, the group, the channel, its discussion, the long chat.
    EXPECT_EQ(chats.size(), 6);
}

// Table-driven: each case sends one faulty request and names the gRPC status it must get. Message
// counts taken before and after show that no refused request left something behind.
TEST_F(LocalService, BadRequestsGetAClearStatusAndChangeNothing)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    // The raw stubs are used because they hand back the numeric status, and because they can send
    // requests that the app's own client has no operation for.
    const auto raw = localtest::rawClients(service, anna->token);
    const auto anonymous = localtest::rawClients(service, QString());
    // Baseline for the check at the end. The group is the source of the forwards and the direct
    // chat their permitted target.
    const auto group = anna->history(QStringLiteral("g4"), 0, 500).messages.size();
    const auto direct = anna->history(kAnnaBoris, 0, 500).messages.size();

    // Returns the bare status code, so the sending cases in the table fit on one line.
    auto send = [&](std::string chat, std::string text) {
        wire::SendRequest r;
        r.set_chat_id(chat);
        r.set_text(text);
        return await(raw.chat->sendMessage(r)).code();
    };
    // The calls are stored, not run, while the table is built. Their lambdas capture the test's
    // locals by reference, so the table must not outlive this function.
    struct Case
    {
        const char *name;
        std::function<int()> call;
        int code;
    };
    // The codes are gRPC's: 3 INVALID_ARGUMENT, 5 NOT_FOUND, 7 PERMISSION_DENIED, 16
    // UNAUTHENTICATED. A chat the caller is not in gets 5, just like one that does not exist, so
    // the answer does not reveal that it is there.
    const Case cases[] = {
        {"send without chat", [&] { return send("", "x"); }, 3},
        {"send without text", [&] { return send("dm_u1_u2", ""); }, 3},
        {"send to an unknown chat", [&] { return send("nope", "x"); }, 5},
        {"send to another user's chat", [&] { return send("dm_u2_u3", "x"); }, 5},
        {"send 4097 characters", [&] { return send("dm_u1_u2", std::string(4097, 'a')); }, 3},
        {"send 3 MB", [&] { return send("dm_u1_u2", std::string(3 << 20, 'a')); }, 3},
        {"history with a negative limit",
            [&] {
                wire::HistoryRequest r;
                r.set_chat_id("dm_u1_u2");
                r.set_limit(-1);
                return await(raw.chat->getHistory(r)).code();
            },
            3},
        {"history of another user's chat",
            [&] {
                wire::HistoryRequest r;
                r.set_chat_id("dm_u2_u3");
                return await(raw.chat->getHistory(r)).code();
            },
            5},
        {"edit someone else's message",
            [&] {
                const auto page = anna->history(kAnnaBoris, 0, 500);
                wire::EditMessageRequest r;
                r.set_chat_id("dm_u1_u2");
                r.set_text("x");
                // Each match overwrites the id, so the newest message of u2 in the page is used.
                // The seed must contain one: with no match the request would carry no id and the
                // case would no longer test ownership.
                for (const auto &m : page.messages) {
                    if (m.senderId == QStringLiteral("u2"))
                        r.set_message_id(m.id->toStdString());
                }
                return await(raw.chat->editMessage(r)).code();
            },
            7},
        {"delete an unknown message",
            [&] {
                wire::DeleteMessageRequest r;
                r.set_chat_id("dm_u1_u2");
                r.set_message_id("m0");
                return await(raw.chat->deleteMessage(r)).code();
            },
            5},
        {"react without emoji",
            [&] {
                wire::ReactMessageRequest r;
                r.set_chat_id("dm_u1_u2");
                r.set_message_id("m1");
                return await(raw.chat->reactMessage(r)).code();
            },
            3},
        {"forward 101 messages",
            [&] {
                wire::ForwardRequest r;
                r.set_from_chat_id("g4");
                // The ids differ from one another, m1 to m101, so dropping duplicates could not
                // bring the request down to a permitted size.
                for (int i = 0; i < 101; ++i)
                    r.add_message_ids("m" + std::to_string(i + 1));
                r.add_to_chat_ids("dm_u1_u2");
                return await(raw.chat->forwardMessages(r)).code();
            },
            3},
        {"forward into another user's chat",
            [&] {
                const auto page = anna->history(QStringLiteral("g4"), 0, 1);
                wire::ForwardRequest r;
                r.set_from_chat_id("g4");
                // A real message id is used here so that the refusal can come from the second
                // target chat and not from an unknown message.
                r.add_message_ids(page.messages.at(0).id->toStdString());
                r.add_to_chat_ids("dm_u1_u2"); // allowed, but the next target is not: nothing is written
                r.add_to_chat_ids("dm_u2_u3");
                return await(raw.chat->forwardMessages(r)).code();
            },
            5},
        {"direct chat with an unknown user",
            [&] {
                wire::CreateChatRequest r;
                r.set_user_id("u999");
                return await(raw.chat->createChat(r)).code();
            },
            5},
        {"group of 101 members",
            [&] {
                wire::CreateGroupRequest r;
                r.set_name("Большая");
                // The same member 101 times: the size is judged on the entries as sent, before
                // duplicates could collapse into a single member.
                for (int i = 0; i < 101; ++i)
                    r.add_member_ids("u2");
                return await(raw.chat->createGroup(r)).code();
            },
            3},
        {"read with a negative sequence",
            [&] {
                wire::MarkReadRequest r;
                r.set_chat_id("dm_u1_u2");
                r.set_up_to_seq(-5);
                return await(raw.chat->markRead(r)).code();
            },
            3},
        {"chats without a token", [&] { return await(anonymous.chat->getChats(wire::Empty())).code(); }, 16},
        {"login with a wrong password",
            [&] {
                wire::LoginRequest r;
                r.set_email("anna@zelmor.local");
                r.set_password("wrong-password");
                return await(anonymous.auth->login(r)).code();
            },
            16},
        {"register with a short password",
            [&] {
                wire::RegisterRequest r;
                r.set_name("Дмитрий");
                r.set_email("dima@zelmor.local");
                // The other fields are filled in and the terms accepted, which leaves the password
                // as the reason for the refusal.
                r.set_password("short");
                r.set_accepted_terms(true);
                return await(anonymous.auth->register_(r)).code();
            },
            3},
        {"settings nested 100 deep",
            [&] {
                wire::UpdateSettingsRequest r;
                // 100 opening and 100 closing brackets are balanced, well-formed JSON of 200
                // characters, so the refusal cannot come from a syntax error.
                r.set_settings_json(std::string(100, '[') + std::string(100, ']'));
                return await(raw.auth->updateSettings(r)).code();
            },
            3},
        {"e-mail code for an unknown challenge",
            [&] {
                wire::VerifyEmailRequest r;
                // Has the id|code shape that pendingId and testCode take apart further down, but
                // with an id the service did not hand out.
                r.set_pending_token("unknown|123456");
                r.set_code("123456");
                return await(anonymous.auth->verifyEmail(r)).code();
            },
            16},
        {"thread of no chat", [&] { return await(raw.chat->getThread(wire::GetThreadRequest())).code(); }, 3},
    };
    // EXPECT rather than ASSERT, so one wrong code does not hide the cases after it; the case's
    // name goes into the failure text.
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.code) << c.name;

    // The direct chat was the permitted first target of the refused forward. Had the service
    // written target by target, its count would now be one higher.
    EXPECT_EQ(anna->history(QStringLiteral("g4"), 0, 500).messages.size(), group);
    EXPECT_EQ(anna->history(kAnnaBoris, 0, 500).messages.size(), direct);
    // A request with a valid token still succeeds and the process is alive, so neither the 3 MB
    // text nor the deep nesting brought the service down.
    EXPECT_TRUE(await(raw.auth->me(wire::MeRequest())).ok()); // still serving
    EXPECT_TRUE(service.running());
}

// Each refusal is checked twice: through the app's client, which turns it into a callback value,
// and through the raw stub, which shows the status code and text.
TEST_F(LocalService, SlowModeAndWriteBanRefuseWithTheirCodesAndTexts)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);

    // The creator becomes the owner and u2 a plain member. The test needs both roles, since slow
    // mode holds back members but not admins.
    wire::CreateGroupRequest create;
    create.set_name("Медленный чат");
    create.add_member_ids("u2");
    const auto group = await(annaRaw.chat->createGroup(create));
    ASSERT_TRUE(group.ok());
    const QString chatId = QString::fromStdString(group.value.chat().id());
    wire::SetChatSettingsRequest settings;
    settings.set_chat_id(chatId.toStdString());
    settings.set_slowmode_seconds(30);
    ASSERT_TRUE(await(annaRaw.chat->setChatSettings(settings)).ok());

    // The first message is let through and starts the waiting time; the second follows at once and
    // falls within the 30 seconds.
    ASSERT_TRUE(boris->send(chatId, QStringLiteral("первое")));
    EXPECT_FALSE(boris->send(chatId, QStringLiteral("второе")));
    // The field starts at -1 in Session, so 30 shows that the refusal reached the client with its
    // number.
    EXPECT_EQ(boris->slowmodeSeconds, 30);
    wire::SendRequest again;
    again.set_chat_id(chatId.toStdString());
    again.set_text("третье");
    const auto slow = await(borisRaw.chat->sendMessage(again));
    // 8 is RESOURCE_EXHAUSTED. The number of seconds travels in the status text, so the format
    // slowmode:<seconds> is part of the contract with the client.
    EXPECT_EQ(slow.code(), 8);
    EXPECT_EQ(slow.status.error_message(), "slowmode:30");
    EXPECT_TRUE(anna->send(chatId, QStringLiteral("владельцу можно"))); // admins are exempt

    service.command(QStringLiteral("write-ban boris@zelmor.local 60"));
    // The command goes through the process's stdin and is handled in its own time. Without waiting
    // for the confirmation the next send could still overtake the ban.
    ASSERT_TRUE(service.waitForLines(QStringLiteral("write-ban: boris@zelmor.local may not write"), 1));
    // Sent to the direct chat, where no slow mode is set, so the refusal can come from the ban
    // alone.
    EXPECT_FALSE(boris->send(kAnnaBoris, QStringLiteral("нельзя")));
    EXPECT_EQ(boris->writeBans, 1);
    // The earlier request is reused with another chat, again to keep slow mode out of it: the code
    // must be 7, PERMISSION_DENIED, and not 8.
    again.set_chat_id(kAnnaBoris.toStdString());
    const auto banned = await(borisRaw.chat->sendMessage(again));
    EXPECT_EQ(banned.code(), 7);
    EXPECT_EQ(banned.status.error_message(), "писать пока нельзя");
}

// A state file that cannot be parsed must stop the service from starting. Starting empty instead
// would overwrite the user's data at the next save.
TEST_F(LocalService, UnreadableStateIsRefusedAndKept)
{
    // The service writes its state when it ends by SIGTERM, so it has to be down before the file
    // is replaced, or its own save would undo the damage made here.
    service.stop();
    const QString path = dir.path() + QStringLiteral("/state.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut off in the middle, with neither the array nor the object closed, as an interrupted
    // write would leave it.
    file.write("{\"version\":1,\"accounts\":[");
    file.close();
    EXPECT_FALSE(service.start({}));
    // The program ended by itself with code 1. That rules out the other way for start() to fail, a
    // process that runs on without getting as far as listening.
    EXPECT_EQ(service.exitCode(), 1);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared byte by byte: the refused start must neither repair nor truncate the file, so that
    // it can still be rescued by hand.
    EXPECT_EQ(kept.readAll(), QByteArray("{\"version\":1,\"accounts\":["));
    EXPECT_TRUE(service.start({QStringLiteral("--reset")})); // starts empty on request
}

} // namespace

namespace {

// The part before the first bar: "abc|123456" gives "abc". Without a bar, find returns npos and
// substr returns the whole token, so a plain id passes through unchanged.
std::string pendingId(const std::string &pendingToken)
{
    return pendingToken.substr(0, pendingToken.find('|'));
}

// The part after the first bar: "abc|123456" gives "123456". The npos case needs its own branch,
// because npos + 1 wraps to 0 and substr would return the whole token as the code.
std::string testCode(const std::string &pendingToken)
{
    const auto bar = pendingToken.find('|');
    return bar == std::string::npos ? std::string() : pendingToken.substr(bar + 1);
}

// Runs through registration, second factor, QR and password reset against one service. A step
// counts as passed when the token it yields is accepted by a further call, not merely when it is
// returned.
TEST_F(LocalService, EveryWayInEndsInAWorkingSession)
{
    const auto anonymous = localtest::rawClients(service, QString());
    // Tries the token on a fresh channel with the Me call, so nothing from an earlier connection
    // can make it look valid. An empty token fails without a call.
    auto works = [&](const std::string &token) {
        return !token.empty() && await(localtest::rawClients(service, QString::fromStdString(token)).auth->me({})).ok();
    };

    // Registration: the e-mail code comes back as the test code and is printed on the console.
    wire::RegisterRequest reg;
    reg.set_name("Дмитрий Орлов");
    // Mixed case on purpose: the console line checked below has the address in lower case, so the
    // service folds it before use.
    reg.set_email("Dima@Zelmor.local");
    reg.set_password("dima-local-4");
    reg.set_accepted_terms(true);
    const auto registered = await(anonymous.auth->register_(reg));
    ASSERT_TRUE(registered.ok());
    EXPECT_TRUE(registered.value.email_verification_required());
    const std::string code = testCode(registered.value.pending_token());
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(
        service.countLines(QStringLiteral("e-mail code for dima@zelmor.local: ") + QString::fromStdString(code)), 1);
    // 6 is ALREADY_EXISTS. The address is reserved from the first registration on, even though its
    // code has not been entered yet.
    EXPECT_EQ(await(anonymous.auth->register_(reg)).code(), 6); // the e-mail is taken
    wire::VerifyEmailRequest verify;
    // Just the id goes back; the code travels in its own field, as a user would type it.
    verify.set_pending_token(pendingId(registered.value.pending_token()));
    // A wrong code that is sure to be wrong: should the real one happen to be 000000, 111111 is
    // sent instead.
    verify.set_code(code == "000000" ? "111111" : "000000");
    EXPECT_EQ(await(anonymous.auth->verifyEmail(verify)).code(), 16);
    verify.set_code(code);
    // The right code still works after the wrong one, so a single bad attempt does not use up the
    // challenge.
    const auto verified = await(anonymous.auth->verifyEmail(verify));
    ASSERT_TRUE(verified.ok());
    EXPECT_TRUE(works(verified.value.token()));
    EXPECT_EQ(await(anonymous.auth->verifyEmail(verify)).code(), 16); // a code works once

    // TOTP: the password answers a challenge, the current code signs in.
    wire::LoginRequest login;
    login.set_email("vera@zelmor.local");
    login.set_password("vera-local-3");
    const auto challenged = await(anonymous.auth->login(login));
    // A required second factor is not an error: the reply is ok, but it carries a pending token in
    // place of the session token.
    ASSERT_TRUE(challenged.ok());
    EXPECT_TRUE(challenged.value.totp_required());
    EXPECT_TRUE(challenged.value.token().empty());
    wire::VerifyTotpRequest totp;
    // The pending token ties the code to the password step just passed; the code alone says
    // nothing about which account is signing in.
    totp.set_pending_token(challenged.value.pending_token());
    // Computed from the account's secret and the present time, as an authenticator app would do
    // it. The secret must match the one this account has in the seed data.
    totp.set_code(
        localservice::secrets::totpCode("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI", QDateTime::currentSecsSinceEpoch()));
    const auto second = await(anonymous.auth->verifyTotp(totp));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value.user().id(), "u3");
    EXPECT_TRUE(works(second.value.token()));

    // QR: pending until the console confirms it, then one sign-in.
    const auto qr = await(anonymous.auth->generateQrLogin({}));
    ASSERT_TRUE(qr.ok());
    // The same request is polled three times: PENDING before the confirmation, CONFIRMED with a
    // session after it, and then 5, NOT_FOUND, because the token was used up by the sign-in.
    wire::PollQrLoginRequest poll;
    poll.set_qr_token(qr.value.qr_token());
    EXPECT_EQ(await(anonymous.auth->pollQrLogin(poll)).value.status(), "PENDING");
    // The console command takes the place of a signed-in phone scanning the code. It is handled
    // asynchronously, hence the wait for its output before the next poll.
    service.command(QStringLiteral("qr boris@zelmor.local"));
    ASSERT_TRUE(service.waitForLines(QStringLiteral("qr: confirmed for boris@zelmor.local"), 1));
    const auto confirmed = await(anonymous.auth->pollQrLogin(poll));
    EXPECT_EQ(confirmed.value.status(), "CONFIRMED");
    EXPECT_TRUE(works(confirmed.value.auth().token()));
    EXPECT_EQ(await(anonymous.auth->pollQrLogin(poll)).code(), 5);

    // Password reset: the new password signs in and ends the sessions held before.
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    wire::RequestPasswordResetRequest reset;
    reset.set_email("anna@zelmor.local");
    const auto requested = await(anonymous.auth->requestPasswordReset(reset));
    ASSERT_TRUE(requested.ok());
    wire::ConfirmPasswordResetRequest confirm;
    confirm.set_pending_token(pendingId(requested.value.pending_token()));
    confirm.set_code(testCode(requested.value.pending_token()));
    confirm.set_new_password("anna-new-password");
    const auto reissued = await(anonymous.auth->confirmPasswordReset(confirm));
    ASSERT_TRUE(reissued.ok());
    EXPECT_TRUE(works(reissued.value.token()));
    // The token was valid before the reset, so its refusal shows that the reset ended the session
    // and did not just change the password.
    EXPECT_FALSE(works(anna->token.toStdString()));
    EXPECT_FALSE(localtest::signIn(service, kAnna, kAnnaPassword));
    EXPECT_TRUE(localtest::signIn(service, kAnna, QStringLiteral("anna-new-password")));
}

} // namespace

namespace {

using RawClients = localtest::RawClients;

// Builds the request for calls that take nothing but a chat id, so it can be written inside the
// call.
wire::ChatIdRequest chatIdRequest(const std::string &chatId)
{
    wire::ChatIdRequest r;
    r.set_chat_id(chatId);
    return r;
}

// Reads the count from the caller's own chat list. It returns -1 when the chat is not listed, so
// "nothing unread" and "not a member any more" stay distinct, and the member tests use it as a
// membership check.
int unreadOf(const RawClients &raw, const std::string &chatId)
{
    const auto chats = await(raw.chat->getChats(wire::Empty()));
    for (const auto &chat : chats.value.chats()) {
        if (chat.id() == chatId)
            return chat.unread();
    }
    return -1;
}

// Search and unread marks both depend on who is asking, so the same data is looked at through two
// accounts.
TEST_F(LocalService, MessageSearchAndUnreadMarksFollowTheCaller)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);
    const auto sent = anna->send(kAnnaBoris, QStringLiteral("Ёжик в тумане"));
    ASSERT_TRUE(sent);

    auto search = [](const RawClients &raw, const std::string &query, int limit) {
        wire::SearchMessagesRequest r;
        r.set_query(query);
        r.set_limit(limit);
        return await(raw.chat->searchMessages(r));
    };
    // Case folds for Cyrillic too; only chats the caller is in are searched.
    const auto found = search(borisRaw, "ЁЖИК В", 50);
    ASSERT_TRUE(found.ok());
    // Exactly one hit also shows that the seeded chats contain no other match; the counts of 1 and
    // 2 below build on that.
    ASSERT_EQ(found.value.hits_size(), 1);
    EXPECT_EQ(found.value.hits(0).chat_id(), kAnnaBoris.toStdString());
    EXPECT_EQ(found.value.hits(0).message().id(), sent->id->toStdString());
    // The flag is computed for the caller: this message is outgoing for its sender, but not for
    // u2, who searches here.
    EXPECT_FALSE(found.value.hits(0).message().out());
    wire::CreateGroupRequest create;
    // No members are added, so the group holds just its creator and gives search something that u2
    // must not see.
    create.set_name("Без Бориса");
    const auto alone = await(annaRaw.chat->createGroup(create));
    ASSERT_TRUE(alone.ok());
    ASSERT_TRUE(anna->send(QString::fromStdString(alone.value.chat().id()), QStringLiteral("ёжик только для Анны")));
    // The same query gives 1 for u2 and 2 for u1, who is in both chats. If membership were
    // ignored, u2 would get 2 as well.
    EXPECT_EQ(search(borisRaw, "ёжик", 50).value.hits_size(), 1);
    EXPECT_EQ(search(annaRaw, "ёжик", 50).value.hits_size(), 2);

    // The newest hits first, no more than asked for.
    const auto page = search(annaRaw, "Сообщение №", 5);
    // Of 10000 matches the limit leaves the five newest, 10000 down to 9996. The size is asserted
    // first because the indexes 0 and 4 are read next.
    ASSERT_EQ(page.value.hits_size(), 5);
    EXPECT_EQ(page.value.hits(0).message().text(), "Сообщение №10000");
    EXPECT_EQ(page.value.hits(4).message().text(), "Сообщение №9996");
    // An empty query and a negative limit are refused as INVALID_ARGUMENT; a missing token gives
    // UNAUTHENTICATED.
    EXPECT_EQ(search(annaRaw, "", 5).code(), 3);
    EXPECT_EQ(search(annaRaw, "x", -1).code(), 3);
    EXPECT_EQ(search(localtest::rawClients(service, QString()), "x", 5).code(), 16);

    // A hand-set unread mark shows as at least one unread message until it is cleared or the chat is read.
    const std::string chat = "dm_u1_u3";
    // Taken as a baseline, so the checks below hold whatever unread count the seed gives this
    // chat. -1 would mean that the chat is not listed, which the next line rules out.
    const int before = unreadOf(annaRaw, chat);
    ASSERT_GE(before, 0);
    auto mark = [&](bool unread) {
        wire::MarkUnreadRequest r;
        r.set_chat_id(chat);
        r.set_unread(unread);
        return await(annaRaw.chat->markUnread(r)).code();
    };
    ASSERT_EQ(mark(true), 0);
    // The mark raises 0 to 1 but adds nothing to a real count: 0 becomes 1, while 3 would stay 3.
    EXPECT_EQ(unreadOf(annaRaw, chat), std::max(before, 1));
    ASSERT_EQ(mark(false), 0);
    // Clearing the mark brings the real count back, so the mark is kept beside the count and does
    // not overwrite it.
    EXPECT_EQ(unreadOf(annaRaw, chat), before);
    ASSERT_EQ(mark(true), 0);
    // Reading the chat removes the mark too, even with 0 given for both the count and the
    // sequence.
    anna->markRead(QString::fromStdString(chat), 0, 0);
    EXPECT_EQ(unreadOf(annaRaw, chat), 0);
    wire::MarkUnreadRequest other;
    other.set_chat_id("dm_u2_u3");
    other.set_unread(true);
    EXPECT_EQ(await(annaRaw.chat->markUnread(other)).code(), 5);
}

// Follows one group from creation to deletion. The order matters: each step starts from the
// membership the one before it left, and the live streams check that the other side is told.
TEST_F(LocalService, MembersLeaveAreRemovedJoinAndOwnersDeleteTheirChats)
{
    auto anna = connected(kAnna, kAnnaPassword);
    auto boris = connected(kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);
    wire::CreateGroupRequest create;
    create.set_name("Временная группа");
    create.add_member_ids("u2");
    create.add_member_ids("u3");
    const auto created = await(annaRaw.chat->createGroup(create));
    ASSERT_TRUE(created.ok());
    const std::string group = created.value.chat().id();
    const QString groupId = QString::fromStdString(group);

    // Reduces a reply to "id:role" strings, and a failed one to a single "code N", so a list and a
    // refusal can be compared in the same way.
    auto members = [&](const RawClients &raw, const std::string &query, const std::string &filter) {
        wire::GetChatMembersRequest r;
        r.set_chat_id(group);
        r.set_query(query);
        r.set_filter(filter);
        std::vector<std::string> out;
        const auto reply = await(raw.chat->getChatMembers(r));
        for (const auto &m : reply.value.members())
            out.push_back(m.id() + ":" + m.role());
        return reply.ok() ? out : std::vector<std::string>{"code " + std::to_string(reply.code())};
    };
    // The expected vector fixes the order as well: the owner comes first.
    EXPECT_EQ(members(borisRaw, "", "all"), (std::vector<std::string>{"u1:owner", "u2:member", "u3:member"}));
    // The seeded name is found by an upper-case query, so member search folds Cyrillic case as
    // message search does.
    EXPECT_EQ(members(borisRaw, "ВЕРА", "all"), (std::vector<std::string>{"u3:member"}));
    EXPECT_EQ(members(borisRaw, "", "admins"), (std::vector<std::string>{"u1:owner"}));
    EXPECT_EQ(members(borisRaw, "", "everyone"), (std::vector<std::string>{"code 3"}));

    // Leaving and removing are the same call: a user who names their own id leaves. The returned
    // code is 0 on success.
    auto remove = [&](const RawClients &raw, const std::string &chat, const std::string &userId) {
        wire::RemoveMemberRequest r;
        r.set_chat_id(chat);
        r.set_user_id(userId);
        return await(raw.chat->removeMember(r)).code();
    };
    EXPECT_EQ(remove(borisRaw, group, "u3"), 7) << "a member removes nobody";
    // 9 is FAILED_PRECONDITION: the owner has the right, but the group would be left without an
    // owner.
    EXPECT_EQ(remove(annaRaw, group, "u1"), 9) << "the owner deletes instead of leaving";
    EXPECT_EQ(remove(annaRaw, kAnnaBoris.toStdString(), "u1"), 7) << "nobody leaves a direct chat";
    EXPECT_EQ(remove(annaRaw, group, "u9"), 5);
    EXPECT_EQ(remove(annaRaw, group, "u3"), 0);
    EXPECT_TRUE(boris->waitFor(QStringLiteral("moderation:%1:u3:removed").arg(groupId)));
    EXPECT_EQ(remove(borisRaw, group, "u2"), 0) << "anyone may leave";
    EXPECT_TRUE(anna->waitFor(QStringLiteral("moderation:%1:u2:removed").arg(groupId)));
    // -1 from unreadOf means that the chat is no longer in the list, unlike 0, which would mean
    // listed and read.
    EXPECT_EQ(unreadOf(borisRaw, group), -1) << "the chat left the list of the one who left";

    // Groups here are public: the id is the invite.
    wire::JoinByInviteRequest join;
    join.set_token(group);
    const auto joined = await(borisRaw.chat->joinByInvite(join));
    ASSERT_TRUE(joined.ok());
    // Joining twice is not an error. The first call adds the member and says false; the repeated
    // one below succeeds too and reports true.
    EXPECT_FALSE(joined.value.already_exists());
    EXPECT_EQ(joined.value.chat().id(), group);
    EXPECT_TRUE(anna->waitFor(QStringLiteral("moderation:%1:u2:added").arg(groupId)));
    EXPECT_TRUE(await(borisRaw.chat->joinByInvite(join)).value.already_exists());
    join.set_token(kAnnaBoris.toStdString());
    EXPECT_EQ(await(borisRaw.chat->joinByInvite(join)).code(), 5) << "a direct chat has no invite";

    // A call signal reaches the other members.
    wire::RingRequest ring;
    ring.set_chat_id(group);
    ring.set_kind("ring");
    ring.set_mode("audio");
    ASSERT_TRUE(await(annaRaw.chat->ring(ring)).ok());
    // The event's fields are chat, kind, caller and mode. u2 gets it because the join above made
    // u2 a member again.
    EXPECT_TRUE(boris->waitFor(QStringLiteral("ring:%1:ring:u1:audio").arg(groupId)));
    ring.set_kind("");
    EXPECT_EQ(await(annaRaw.chat->ring(ring)).code(), 3);

    // Three refusals with two codes: a member who is not the owner and a direct chat both get 7,
    // while a chat the caller is not in gets 5, as if it did not exist.
    EXPECT_EQ(await(borisRaw.chat->deleteChat(chatIdRequest(group))).code(), 7) << "only the owner deletes";
    EXPECT_EQ(await(annaRaw.chat->deleteChat(chatIdRequest(kAnnaBoris.toStdString()))).code(), 7);
    EXPECT_EQ(await(annaRaw.chat->deleteChat(chatIdRequest("dm_u2_u3"))).code(), 5);
    ASSERT_TRUE(await(annaRaw.chat->deleteChat(chatIdRequest(group))).ok());
    // Members learn of the deletion through the same moderation event, which here names the owner,
    // u1.
    EXPECT_TRUE(boris->waitFor(QStringLiteral("moderation:%1:u1:deleted").arg(groupId)));
    EXPECT_EQ(unreadOf(borisRaw, group), -1);
    EXPECT_EQ(unreadOf(annaRaw, group), -1);
    wire::SendRequest late;
    late.set_chat_id(group);
    late.set_text("поздно");
    // Even the former owner gets NOT_FOUND: a late send must not bring the chat back.
    EXPECT_EQ(await(annaRaw.chat->sendMessage(late)).code(), 5);
}

// The service stores sealed blobs without reading them, so the checks are about bytes,
// replacement, separation by account and survival of a kill.
TEST_F(LocalService, EncryptedBackupIsKeptPerAccountAcrossRestarts)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);
    // The length is given explicitly because the data begins with a zero byte: 3 escaped bytes, 6
    // letters and a line feed make 10. Built from the pointer alone, the string would end at that
    // zero and be empty.
    const std::string binary("\x00\xff\x10sealed\n", 10);

    wire::E2eeBackupPutRequest put;
    auto add = [](wire::E2eeBackupPutRequest &r, const std::string &id, const std::string &blob) {
        auto *entry = r.add_history();
        entry->set_msg_id(id);
        entry->set_blob(blob);
    };
    add(put, "m1", binary);
    add(put, "m2", "second");
    ASSERT_TRUE(await(annaRaw.chat->putE2eeBackup(put)).ok());
    // Cleared so that the second upload holds m2 alone. The expected map below still has m1, so an
    // upload merges by message id: it replaces what it names and leaves the rest.
    put.Clear();
    add(put, "m2", "second, sealed again");
    ASSERT_TRUE(await(annaRaw.chat->putE2eeBackup(put)).ok());

    // Turns the backup into a map for comparison. A failed call, or an identity nobody uploaded,
    // adds the key "?", so such a reply cannot pass as an empty or a matching backup.
    auto entries = [](const RawClients &raw) {
        const auto reply = await(raw.chat->getE2eeBackup(wire::E2eeBackupGetRequest()));
        std::map<std::string, std::string> out;
        for (const auto &entry : reply.value.history())
            out[entry.msg_id()] = entry.blob();
        if (!reply.ok() || reply.value.identity_present())
            out["?"] = "code " + std::to_string(reply.code());
        return out;
    };
    const std::map<std::string, std::string> expected{{"m1", binary}, {"m2", "second, sealed again"}};
    EXPECT_EQ(entries(annaRaw), expected);
    EXPECT_TRUE(entries(borisRaw).empty());

    // The last case is 64 * 1024 + 1 = 65537 bytes, one past the limit its name gives.
    const struct
    {
        const char *name;
        std::string id;
        std::string blob;
    } bad[] = {{"no id", "", "x"}, {"no blob", "m3", ""}, {"blob over 64 KiB", "m3", std::string(64 * 1024 + 1, 'x')}};
    for (const auto &c : bad) {
        put.Clear();
        // A good entry goes ahead of the bad one. If the service stored entries before checking
        // the whole request, m4 would turn up in the final comparison with the expected map.
        add(put, "m4", "fine");
        add(put, c.id, c.blob);
        EXPECT_EQ(await(annaRaw.chat->putE2eeBackup(put)).code(), 3) << c.name;
    }
    EXPECT_EQ(await(localtest::rawClients(service, QString()).chat->getE2eeBackup({})).code(), 16);

    // Nobody publishes keys to this service: a known user has no bundle, an unknown one is not found.
    wire::GetPreKeyBundleRequest bundle;
    bundle.set_user_id("u2");
    const auto none = await(annaRaw.chat->getPreKeyBundle(bundle));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value.available());
    bundle.set_user_id("u404");
    EXPECT_EQ(await(annaRaw.chat->getPreKeyBundle(bundle)).code(), 5);

    service.kill(); // what was acknowledged is in the journal
    ASSERT_TRUE(service.start({}));
    // Stubs on a new channel to the restarted process, but with the old token, so the session must
    // have survived the kill as well.
    annaRaw = localtest::rawClients(service, anna->token);
    EXPECT_EQ(entries(annaRaw), expected);
}

// Sends empty requests to the methods listed and looks just for 12, gRPC's UNIMPLEMENTED. What the
// methods do is checked by the other tests.
TEST_F(LocalService, EveryMethodTheAppCallsIsAnswered)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    const auto raw = localtest::rawClients(service, anna->token);
    // The app's own operations on the chat service, each with a harmless request.
    const std::pair<const char *, std::function<int()>> calls[] = {
        {"GetChats", [&] { return await(raw.chat->getChats({})).code(); }},
        {"GetHistory", [&] { return await(raw.chat->getHistory({})).code(); }},
        {"SendMessage", [&] { return await(raw.chat->sendMessage({})).code(); }},
        {"EditMessage", [&] { return await(raw.chat->editMessage({})).code(); }},
        {"DeleteMessage", [&] { return await(raw.chat->deleteMessage({})).code(); }},
        {"ReactMessage", [&] { return await(raw.chat->reactMessage({})).code(); }},
        {"ForwardMessages", [&] { return await(raw.chat->forwardMessages({})).code(); }},
        {"SetDraft", [&] { return await(raw.chat->setDraft({})).code(); }},
        {"SendTyping", [&] { return await(raw.chat->sendTyping({})).code(); }},
        {"MarkRead", [&] { return await(raw.chat->markRead({})).code(); }},
        {"MarkUnread", [&] { return await(raw.chat->markUnread({})).code(); }},
        {"SetChatPrefs", [&] { return await(raw.chat->setChatPrefs({})).code(); }},
        {"RemoveMember", [&] { return await(raw.chat->removeMember({})).code(); }},
        {"DeleteChat", [&] { return await(raw.chat->deleteChat({})).code(); }},
        {"CreateChat", [&] { return await(raw.chat->createChat({})).code(); }},
        {"GetUser", [&] { return await(raw.chat->getUser({})).code(); }},
        {"JoinByInvite", [&] { return await(raw.chat->joinByInvite({})).code(); }},
        {"GetChatAdminState", [&] { return await(raw.chat->getChatAdminState({})).code(); }},
        {"GetChatMembers", [&] { return await(raw.chat->getChatMembers({})).code(); }},
        {"Ring", [&] { return await(raw.chat->ring({})).code(); }},
        {"SearchUsers", [&] { return await(raw.chat->searchUsers({})).code(); }},
        {"SearchGroups", [&] { return await(raw.chat->searchGroups({})).code(); }},
        {"SearchMessages", [&] { return await(raw.chat->searchMessages({})).code(); }},
        {"UnfurlLink", [&] { return await(raw.chat->unfurlLink({})).code(); }},
        {"ListFavoriteGifs", [&] { return await(raw.chat->listFavoriteGifs({})).code(); }},
        {"GetPreKeyBundle", [&] { return await(raw.chat->getPreKeyBundle({})).code(); }},
        {"PutE2eeBackup", [&] { return await(raw.chat->putE2eeBackup({})).code(); }},
        {"GetE2eeBackup", [&] { return await(raw.chat->getE2eeBackup({})).code(); }},
    };
    // Codes such as 3 or 5 are fine here: they show that a handler looked at the empty request and
    // refused it.
    for (const auto &[name, call] : calls)
        EXPECT_NE(call(), 12) << name;

    // The account calls (signing out last).
    const std::pair<const char *, std::function<int()>> accountCalls[] = {
        {"CheckUsername", [&] { return await(raw.auth->checkUsername({})).code(); }},
        {"Register", [&] { return await(raw.auth->register_({})).code(); }},
        {"Login", [&] { return await(raw.auth->login({})).code(); }},
        {"VerifyTotp", [&] { return await(raw.auth->verifyTotp({})).code(); }},
        {"VerifyEmail", [&] { return await(raw.auth->verifyEmail({})).code(); }},
        {"ResendEmailCode", [&] { return await(raw.auth->resendEmailCode({})).code(); }},
        {"Me", [&] { return await(raw.auth->me({})).code(); }},
        {"UpdateProfile", [&] { return await(raw.auth->updateProfile({})).code(); }},
        {"EnrollTotp", [&] { return await(raw.auth->enrollTotp({})).code(); }},
        {"ConfirmTotp", [&] { return await(raw.auth->confirmTotp({})).code(); }},
        {"DisableTotp", [&] { return await(raw.auth->disableTotp({})).code(); }},
        {"GetSettings", [&] { return await(raw.auth->getSettings({})).code(); }},
        {"UpdateSettings", [&] { return await(raw.auth->updateSettings({})).code(); }},
        {"ListBlocked", [&] { return await(raw.auth->listBlocked({})).code(); }},
        {"SetBlocked", [&] { return await(raw.auth->setBlocked({})).code(); }},
        {"ListSessions", [&] { return await(raw.auth->listSessions({})).code(); }},
        {"RevokeSession", [&] { return await(raw.auth->revokeSession({})).code(); }},
        {"ChangePassword", [&] { return await(raw.auth->changePassword({})).code(); }},
        {"DeleteAccount", [&] { return await(raw.auth->deleteAccount({})).code(); }},
        {"RequestPasswordReset", [&] { return await(raw.auth->requestPasswordReset({})).code(); }},
        {"ConfirmPasswordReset", [&] { return await(raw.auth->confirmPasswordReset({})).code(); }},
        {"GenerateQrLogin", [&] { return await(raw.auth->generateQrLogin({})).code(); }},
        {"PollQrLogin", [&] { return await(raw.auth->pollQrLogin({})).code(); }},
        {"FileReport", [&] { return await(raw.auth->fileReport({})).code(); }},
        {"ListMyReports", [&] { return await(raw.auth->listMyReports({})).code(); }},
        {"AppealStaffCase", [&] { return await(raw.auth->appealStaffCase({})).code(); }},
        {"ListMyNotices", [&] { return await(raw.auth->listMyNotices({})).code(); }},
        {"ListUsers", [&] { return await(raw.auth->listUsers({})).code(); }},
        {"SetStaffMask", [&] { return await(raw.auth->setStaffMask({})).code(); }},
        {"ListStaffGrants", [&] { return await(raw.auth->listStaffGrants({})).code(); }},
        {"ListStaffCases", [&] { return await(raw.auth->listStaffCases({})).code(); }},
        {"ClaimStaffCase", [&] { return await(raw.auth->claimStaffCase({})).code(); }},
        {"CloseStaffCase", [&] { return await(raw.auth->closeStaffCase({})).code(); }},
        {"ApplyStaffAction", [&] { return await(raw.auth->applyStaffAction({})).code(); }},
        {"ReplyStaffAppeal", [&] { return await(raw.auth->replyStaffAppeal({})).code(); }},
        {"ListStaffAppeals", [&] { return await(raw.auth->listStaffAppeals({})).code(); }},
        {"StaffCaseContext", [&] { return await(raw.auth->staffCaseContext({})).code(); }},
        {"StaffUserDossier", [&] { return await(raw.auth->staffUserDossier({})).code(); }},
        {"ListStaffActions", [&] { return await(raw.auth->listStaffActions({})).code(); }},
        {"SetStaffVerified", [&] { return await(raw.auth->setStaffVerified({})).code(); }},
        {"Logout", [&] { return await(raw.auth->logout({})).code(); }},
    };
    // Runs in table order with one token throughout. Logout ends that token's session, so an entry
    // placed after it would be turned away for the token instead of reaching its handler.
    for (const auto &[name, call] : accountCalls)
        EXPECT_NE(call(), 12) << name;
}

// Password, second factor and account deletion each ask for a proof of their own beside the token,
// and the results must outlast a kill. The steps build on one another, so the password in force
// changes on the way.
TEST_F(LocalService, AccountChangesNeedTheirProofAndLast)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    auto boris = localtest::signIn(service, kBoris, kBorisPassword);
    ASSERT_TRUE(anna && boris);
    const auto annaRaw = localtest::rawClients(service, anna->token);
    const auto borisRaw = localtest::rawClients(service, boris->token);
    const auto anonymous = localtest::rawClients(service, QString());

    // Varies the name and the handle and keeps the other fields fixed, so a refusal below is down
    // to one of those two.
    auto profile = [](const RawClients &raw, const std::string &name, const std::string &username) {
        wire::UpdateProfileRequest r;
        r.set_name(name);
        r.set_username(username);
        r.set_avatar("linear-gradient(135deg,#000,#fff)");
        r.set_bio("о себе");
        return await(raw.auth->updateProfile(r));
    };
    const auto updated = profile(annaRaw, "Анна Новая", "@anna_new");
    ASSERT_TRUE(updated.ok());
    // The leading @ is how users write a handle; it is stripped before storing.
    EXPECT_EQ(updated.value.user().username(), "anna_new");
    EXPECT_EQ(updated.value.user().bio(), "о себе");
    EXPECT_EQ(await(annaRaw.auth->me({})).value.user().name(), "Анна Новая");
    // 6 is ALREADY_EXISTS: handles are compared without regard to case, so @ANNA_NEW collides with
    // anna_new.
    EXPECT_EQ(profile(borisRaw, "Борис", "@ANNA_NEW").code(), 6) << "the handle is taken";
    EXPECT_EQ(profile(borisRaw, "Борис", "@b").code(), 3);
    EXPECT_EQ(profile(borisRaw, "", "").code(), 3);

    // Returns the whole reply, because the two-factor checks below read its fields and not just
    // its code.
    auto login = [&](const std::string &password) {
        wire::LoginRequest r;
        r.set_email("anna@zelmor.local");
        r.set_password(password);
        return await(anonymous.auth->login(r));
    };
    wire::ChangePasswordRequest change;
    change.set_old_password("wrong-password");
    change.set_new_password("anna-changed-1");
    EXPECT_EQ(await(annaRaw.auth->changePassword(change)).code(), 7);
    change.set_old_password(kAnnaPassword.toStdString());
    // The old password is right this time, so the refusal changes from 7 to 3 and concerns the new
    // one.
    change.set_new_password("short");
    EXPECT_EQ(await(annaRaw.auth->changePassword(change)).code(), 3);
    change.set_new_password("anna-changed-1");
    ASSERT_TRUE(await(annaRaw.auth->changePassword(change)).ok());
    // Checked in both directions, since a service that accepted either password would pass the
    // second line alone.
    EXPECT_EQ(login(kAnnaPassword.toStdString()).code(), 16);
    EXPECT_TRUE(login("anna-changed-1").ok());

    // Two-factor sign-in: on with a code of the new secret, then asked at sign-in, then off again.
    const auto enrolled = await(annaRaw.auth->enrollTotp({}));
    ASSERT_TRUE(enrolled.ok());
    EXPECT_NE(enrolled.value.otpauth_url().find(enrolled.value.secret()), std::string::npos);
    const auto now = QDateTime::currentSecsSinceEpoch();
    wire::ConfirmTotpRequest confirm;
    // A code from 300 seconds ahead is ten of the usual 30-second steps away, so accepting it
    // would mean an overly wide time window. Enrolment is left pending, and the correct code next
    // completes it.
    confirm.set_code(localservice::secrets::totpCode(enrolled.value.secret(), now + 300));
    EXPECT_EQ(await(annaRaw.auth->confirmTotp(confirm)).code(), 16);
    confirm.set_code(localservice::secrets::totpCode(enrolled.value.secret(), now));
    const auto confirmed = await(annaRaw.auth->confirmTotp(confirm));
    ASSERT_TRUE(confirmed.ok());
    EXPECT_TRUE(confirmed.value.user().totp_enabled());
    EXPECT_TRUE(login("anna-changed-1").value.totp_required());
    wire::DisableTotpRequest disable;
    // The same moment, and so the same code, as in the confirmation: switching off accepts a code
    // that was already used for switching on.
    disable.set_code(localservice::secrets::totpCode(enrolled.value.secret(), now));
    ASSERT_TRUE(await(annaRaw.auth->disableTotp(disable)).ok());
    EXPECT_FALSE(login("anna-changed-1").value.totp_required());

    wire::FileReportRequest report;
    report.set_kind("user");
    report.set_target_id("u2");
    report.set_category("spam");
    const auto filed = await(annaRaw.auth->fileReport(report));
    ASSERT_TRUE(filed.ok());
    EXPECT_FALSE(filed.value.case_id().empty());
    // The report also shows on the console. The count is taken before the next, refused report, so
    // it stands for this one.
    EXPECT_EQ(service.countLines(QStringLiteral("report ")), 1);
    report.set_kind("everything");
    EXPECT_EQ(await(annaRaw.auth->fileReport(report)).code(), 3);
    wire::AppealStaffCaseRequest appeal;
    appeal.set_case_id(filed.value.case_id());
    appeal.set_text("это ошибка");
    // The case id is real, but this caller filed the report and is not the subject of a decision;
    // the answer is NOT_FOUND.
    EXPECT_EQ(await(annaRaw.auth->appealStaffCase(appeal)).code(), 5);
    // 7 against 16: a signed-in user without staff rights is known but not permitted, a caller
    // without a token is not known at all.
    EXPECT_EQ(await(annaRaw.auth->listUsers({})).code(), 7) << "nobody is staff";
    EXPECT_EQ(await(anonymous.auth->listUsers({})).code(), 16);

    // Deleting the account ends its sessions; the other side sees a deleted account.
    wire::DeleteAccountRequest remove;
    // The password from before the change is no proof any more; the account must still be there
    // after this attempt.
    remove.set_password(kAnnaPassword.toStdString());
    EXPECT_EQ(await(annaRaw.auth->deleteAccount(remove)).code(), 7);
    remove.set_password("anna-changed-1");
    ASSERT_TRUE(await(annaRaw.auth->deleteAccount(remove)).ok());
    EXPECT_EQ(await(annaRaw.auth->me({})).code(), 16);
    // The same code as for a wrong password, so the reply does not tell that the account once
    // existed.
    EXPECT_EQ(login("anna-changed-1").code(), 16);
    const auto chats = await(borisRaw.chat->getChats(wire::Empty()));
    const auto withAnna = std::find_if(chats.value.chats().begin(), chats.value.chats().end(),
        [&](const wire::Chat &c) { return c.id() == kAnnaBoris.toStdString(); });
    ASSERT_NE(withAnna, chats.value.chats().end());
    // The chat stays in the other user's list with its history, and a placeholder takes the place
    // of the deleted user's name.
    EXPECT_EQ(withAnna->name(), "Удалённый аккаунт");

    service.kill(); // acknowledged means durable
    ASSERT_TRUE(service.start({}));
    EXPECT_EQ(await(localtest::rawClients(service, QString()).auth->login([] {
        wire::LoginRequest r;
        r.set_email("anna@zelmor.local");
        r.set_password("anna-changed-1");
        return r;
    }()))
                  .code(),
        16);
    // The other account's token survived the restart, and its name is still the seeded one: the
    // two refused profile updates above left nothing behind.
    EXPECT_EQ(await(localtest::rawClients(service, boris->token).auth->me({})).value.user().name(), "Борис Ковалёв");
}

// Sends into `chatId` until a send fails (its code goes to `refusals`); every acknowledged id goes to
// `acked`. The service is killed once `killAt` sends were acknowledged in all, with other sends still on
// their way.
QCoro::Task<void> sendUntilRefused(const gen::ChatServiceClient *chat, std::string chatId, std::string tag,
    std::vector<std::string> *acked, std::vector<int> *refusals, std::size_t killAt, std::function<void()> kill)
{
    // The coroutine outlives the call expression that starts it, so the strings are taken by
    // value, while whatever the pointers refer to must live until the task is done.
    for (int i = 0;; ++i) {
        wire::SendRequest r;
        r.set_chat_id(chatId);
        // Tag and number make each text unique, which lets the caller recognise a message that was
        // stored twice.
        r.set_text(tag + " " + std::to_string(i));
        // One send at a time within a sender. The overlap comes from running several senders,
        // which take turns on the event loop while their replies are outstanding.
        const auto reply = co_await chat->sendMessage(std::move(r));
        if (!reply.ok()) {
            refusals->push_back(reply.code());
            co_return;
        }
        acked->push_back(reply.value.id());
        // The list is shared by the senders and grows by one between two checks, with no
        // suspension in between, so it has this size once and kill runs once. With >= it would run
        // again for replies that were already on their way.
        if (acked->size() == killAt)
            kill();
    }
}

// Sends `count` messages one after another; each acknowledged one goes into `sent` as its stream event.
QCoro::Task<void> sendBurst(
    const gen::ChatServiceClient *chat, QString chatId, std::string tag, int count, QStringList *sent, int *refused)
{
    for (int i = 0; i < count; ++i) {
        wire::SendRequest r;
        r.set_chat_id(chatId.toStdString());
        r.set_text(tag + " " + std::to_string(i));
        const auto reply = co_await chat->sendMessage(std::move(r));
        if (!reply.ok()) {
            ++*refused;
            // The sender gives up at its first failure; the caller sees it in the counter and in
            // the shorter list.
            co_return;
        }
        // Must match the format of Session::events, since the strings are compared whole. The
        // three values go into one arg call, so a %1 inside a message text would not be taken for
        // a placeholder.
        sent->push_back(
            QStringLiteral("message:%1:%2:%3")
                .arg(chatId, QString::fromStdString(reply.value.id()), QString::fromStdString(reply.value.text())));
    }
}

// Concurrent sends queue up behind each other on the streams, and the service writes a queued run in fewer
// packets: every message still reaches every other session once, the last ones of the burst included,
// though nothing is sent after them that could push them out.
TEST_F(LocalService, ABurstOfSendsReachesEveryStreamWholeUpToItsLast)
{
    auto anna = connected(kAnna, kAnnaPassword);
    auto annaOther = connected(kAnna, kAnnaPassword);
    auto boris = connected(kBoris, kBorisPassword);
    ASSERT_TRUE(anna && annaOther && boris);
    const auto raw = localtest::rawClients(service, anna->token);
    QStringList sent;
    int refused = 0;
    // These tasks begin to run when they are created and reach their first send inside the loop,
    // so eight sends are under way before the first wait.
    std::vector<QCoro::Task<void>> senders;
    for (int i = 0; i < 8; ++i)
        senders.push_back(sendBurst(raw.chat.get(), kAnnaBoris, "очередь " + std::to_string(i), 25, &sent, &refused));
    // Waiting for one sender spins the event loop for the others too, so the order of the waits
    // does not put the sends in sequence.
    for (auto &sender : senders)
        QCoro::waitFor(std::move(sender));
    ASSERT_EQ(refused, 0);
    // 8 senders with 25 messages each make 200. Checked first, because a short list would let the
    // loops below pass on fewer messages.
    ASSERT_EQ(sent.size(), 200);
    // The sender's second session and the other user are both checked, so delivery to the same
    // account and to another one is covered.
    for (Session *s : {boris.get(), annaOther.get()}) {
        for (const QString &event : sent) {
            ASSERT_TRUE(s->waitFor(event)) << event.toStdString();
            EXPECT_EQ(s->count(event), 1) << event.toStdString();
        }
    }
}

// Three rounds of kill and restart on the same data, so a later start also has to cope with what
// earlier kills left. An acknowledged message must be there afterwards, and no message twice.
TEST_F(LocalService, KilledMidSendLosesNoAcknowledgedMessage)
{
    auto anna = localtest::signIn(service, kAnna, kAnnaPassword);
    ASSERT_TRUE(anna);
    std::vector<std::string> acked;
    for (int round = 0; round < 3; ++round) {
        // Made anew in each round, because the process that the previous stubs talked to has been
        // killed.
        const auto raw = localtest::rawClients(service, anna->token);
        // The list is kept over the rounds, so the goal is relative to its size: 40 in the first
        // round and, if that ended with 43 acknowledged, 83 in the second.
        const std::size_t killAt = acked.size() + 40;
        std::vector<int> refusals;
        std::vector<QCoro::Task<void>> senders;
        for (int i = 0; i < 6; ++i) {
            senders.push_back(sendUntilRefused(raw.chat.get(), kAnnaBoris.toStdString(),
                "раунд " + std::to_string(round) + " поток " + std::to_string(i), &acked, &refusals, killAt,
                [this] { service.kill(); }));
        }
        // A sender ends at its first failed send, so these waits return once the service has
        // stopped answering them all.
        for (auto &sender : senders)
            QCoro::waitFor(std::move(sender));
        // A service still running here means that the senders were refused for another reason. The
        // message is evaluated only on failure, and by then each sender has recorded a code, so
        // at(0) exists.
        ASSERT_FALSE(service.running()) << "round " << round << ": refused before the kill with code " << refusals.at(0)
                                        << " (16: the session it had acknowledged is gone)";
        ASSERT_GE(acked.size(), killAt);
        ASSERT_TRUE(service.start({})) << "round " << round;
    }
    std::set<std::string> stored;
    std::map<std::string, int> texts; // the senders' texts are unique: one that comes twice was doubled
    const auto raw = localtest::rawClients(service, anna->token);
    wire::HistoryRequest page;
    page.set_chat_id(kAnnaBoris.toStdString());
    page.set_limit(500);
    // Pages back through the whole chat, as the rounds may leave more messages than the 500 that
    // one page asks for.
    for (;;) {
        const auto reply = await(raw.chat->getHistory(page));
        ASSERT_TRUE(reply.ok());
        for (const auto &m : reply.value.messages()) {
            stored.insert(m.id());
            ++texts[m.text()];
        }
        // The check for an empty page also protects messages(0) below, which needs at least one
        // element.
        if (!reply.value.has_more() || reply.value.messages().empty())
            break;
        // The first message of a page is its oldest and the bound is exclusive, so no message is
        // read twice; otherwise the text counts would report doubles that are not there.
        page.set_before_seq(reply.value.messages(0).seq());
    }
    // Checked in one direction: a stored message without an acknowledgement is allowed, since the
    // kill may fall between the write and the reply.
    for (const std::string &id : acked)
        EXPECT_TRUE(stored.contains(id)) << id << " was acknowledged and is gone";
    for (const auto &[text, count] : texts) {
        // Limits the check to the texts sent here; the chat also holds seeded messages, whose
        // texts need not be unique.
        if (text.starts_with("раунд ")) {
            EXPECT_EQ(count, 1) << text;
        }
    }
}

} // namespace
