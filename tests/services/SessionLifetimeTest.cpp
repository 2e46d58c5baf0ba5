// One session with the real encrypted-text opener on the test service: ending it with work of every
// kind in flight, sign-out, and the offline snapshots written and read through it.
#include "E2eeHooksFixture.h"

#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "services/WireMapping.h"
#include "support/Wait.h"

#include <QDirIterator>

using namespace e2eetest;
using namespace services;

namespace {

template <typename T> QCoro::Task<> store(QCoro::Task<T> task, std::optional<T> *out)
{
    out->emplace(co_await std::move(task));
}

QCoro::Task<> markEnd(QCoro::Task<void> task, bool *ended)
{
    co_await std::move(task);
    *ended = true;
}

struct CountingSink : LiveEventSink
{
    int events = 0;
    void onEvent(const LiveEvent &) override { ++events; }
};

// Every file under `root` whose bytes hold one of the texts.
QStringList filesHolding(const QString &root, const QStringList &texts)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QString &text : texts) {
            if (bytes.contains(text.toUtf8()))
                found.append(path);
        }
    }
    return found;
}

// The fixture's stores, key stores, clock and test service, with a session in place of bare hooks.
class SessionWithOpener : public E2eeHooksTest
{
protected:
    CountingSink m_events;
    int m_calls = 0; // callbacks of the session
    std::unique_ptr<ServerSession> m_session;

    void SetUp() override
    {
        E2eeHooksTest::SetUp();
        m_hooks.reset();
        TalvikCallbacks callbacks;
        callbacks.events = &m_events;
        callbacks.onSlowmode = [this](QString, int) { ++m_calls; };
        callbacks.onWriteBanned = [this] { ++m_calls; };
        ServerSession::Options options;
        options.tokenProvider = [this] { return m_token; };
        options.callbacks = callbacks;
        options.channel = m_service.makeChannel();
        options.clock = &m_clock;
        options.prefs = &m_prefs;
        options.opener.makeKeyStore = [keys = m_keys] { return std::make_unique<SharedKeyStore>(keys); };
        options.offlineDirectory = m_dir.path();
        m_session = std::make_unique<ServerSession>(std::move(options));
        m_session->setMyUserId(QStringLiteral("me"));
        m_session->offline().use(QStringLiteral("me"));
    }
    void TearDown() override { m_session.reset(); }

    E2eeHooks &opener() { return m_session->opener(); }
    void startSenderSession()
    {
        crypto::E2eeKeyManager &keys = opener().e2ee().keys();
        const auto identity = QCoro::waitFor(keys.ensureIdentity());
        const auto spk = QCoro::waitFor(keys.signedPreKeyPair(identity));
        m_header = m_sender.initiate(identity.dh.publicKey, spk.publicKey);
    }

    QString m_token = QStringLiteral("tok");
};

} // namespace

// Ending the session while calls of every family wait for answers, a read waits to retry, the live
// stream is open and the opener holds a live text and a history page in its restore wait (the key set-up
// waits for a slow vault read): everything ends at once, before the vault answers, and nothing of the
// session is called afterwards.
TEST_F(SessionWithOpener, EndingItEndsWorkOfEveryKindAtOnce)
{
    // The service holds every answer until the test lets it go: answers on a timer came before the session
    // ended whenever a loaded machine took longer over the steps up to it.
    constexpr auto kHeld = 60s;
    const std::string sendMessage = "/talvik.ChatService/SendMessage";
    const std::string setChatInfo = "/talvik.ChatService/SetChatInfo";
    const std::string getGuild = "/talvik.GuildService/GetGuild";
    startSenderSession();
    storeVaultKey();
    m_service.script(kGet, Outcome{grpc::StatusCode::OK, {}, {}, kHeld});
    bool setupEnded = false;
    auto setup = markEnd(opener().publishE2eeKeys(), &setupEnded);

    Outcome slow = Outcome::error(grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:30");
    slow.delay = kHeld;
    m_service.script(sendMessage, slow);
    Outcome banned = Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED");
    banned.delay = kHeld;
    m_service.script(setChatInfo, banned);
    m_service.script(getGuild, banned);
    m_service.script("/talvik.ChatService/GetChats", Outcome::error(grpc::StatusCode::UNAVAILABLE, "blip"));
    m_session->permanentBan()->setOnBanned([this] { ++m_calls; });

    m_session->stream().connect();
    ASSERT_TRUE(m_service.waitForStreams(1));
    m_service.push(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("hello", 0), m_header)));
    // Up from the envelope on: its next probe is on the clock, and no channel check is left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_session->stream().online(); }, 5000));
    std::vector<model::Message> page{incoming(QStringLiteral("q1"), 1, v1(m_sender.encrypt("later", 1)))};
    bool pageEnded = false;
    auto paging = markEnd(opener().decryptList(&page), &pageEnded);

    std::optional<Result<model::Message>> sent;
    std::optional<VoidResult> renamed;
    std::optional<Result<model::GuildSnapshot>> guild;
    std::optional<Result<QList<model::Chat>>> chats;
    std::vector<QCoro::Task<>> running;
    running.push_back(store(m_session->chats().sendText(QStringLiteral("c"), QStringLiteral("hi")), &sent));
    running.push_back(store(m_session->admin().setChatInfo(QStringLiteral("c"), QStringLiteral("n"), {}), &renamed));
    running.push_back(store(m_session->guilds().getGuild(QStringLiteral("g")), &guild));
    running.push_back(store(m_session->chats().fetchChats(), &chats));
    // The stream's probe, two restore waits (the live text and the page) and the read's retry wait are on the
    // clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pending() == 4; }, 5000)) << m_clock.pending();
    for (const std::string &path : {sendMessage, setChatInfo, getGuild})
        ASSERT_TRUE(m_service.waitForCalls(path, 1)) << path;

    m_session.reset();
    EXPECT_EQ(m_clock.pending(), 0); // no restore wait, retry or reconnect is left
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageEnded && chats; }, 5000));
    EXPECT_EQ(page[0].text, kPlaceholder);
    EXPECT_TRUE(chats->isClosed());
    // The refusals come after the session's end: they reach none of its callbacks.
    for (const std::string &path : {sendMessage, setChatInfo, getGuild})
        m_service.release(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent && renamed && guild; }, 5000));
    EXPECT_TRUE(sent->isClosed());
    EXPECT_TRUE(renamed->isClosed());
    EXPECT_TRUE(guild->isClosed());
    EXPECT_FALSE(setupEnded); // the page left its wait at once, not when the vault answered

    m_service.release(kGet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setupEnded; }, 5000)); // the set-up ends on its own state
    QTest::qWait(50);
    EXPECT_EQ(m_events.events, 0);
    EXPECT_EQ(m_calls, 0);
    EXPECT_EQ(m_reconnects, 0);
    EXPECT_EQ(m_clock.pending(), 0);
}

// Sign-out forgets the key derived at sign-in (a later set-up of the same user uses only the stored
// record) and closes the stream for good: no reconnect is armed.
TEST_F(SessionWithOpener, SignOutForgetsTheKeyAndClosesTheStream)
{
    m_session->stream().connect();
    ASSERT_TRUE(m_service.waitForStreams(1));
    opener().setE2eeAccountKey(QStringLiteral("secret password"), QStringLiteral("me"));
    // The derived key is written as this user's record once derived.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_keys->items.contains(QString::fromLatin1(E2eeHooks::kVaultKeyName)); }, 10000));
    m_keys->items.remove(QString::fromLatin1(E2eeHooks::kVaultKeyName));

    m_session->signOut();
    EXPECT_FALSE(m_session->stream().isSubscribed());
    EXPECT_FALSE(m_session->stream().reconnectPending());
    EXPECT_EQ(m_clock.pending(), 0);

    // With the key in memory the set-up would read the vault; without it and without a record, never.
    m_service.script(kGet, Outcome{grpc::StatusCode::OK, {}, {}, {}});
    QCoro::waitFor(opener().publishE2eeKeys());
    EXPECT_TRUE(m_service.callsTo(kGet).empty());

    // The next sign-in connects again.
    m_session->stream().connect();
    EXPECT_TRUE(m_session->stream().isSubscribed());
}

// The session's snapshot helpers write the disk form of opened texts and read records back, opened again
// from the sealed cache: no opened text is found in any file.
TEST_F(SessionWithOpener, SnapshotsThroughTheSessionHoldNoOpenedText)
{
    startSenderSession();
    QCoro::waitFor(opener().publishE2eeKeys());
    std::vector<model::Message> page{
        incoming(QStringLiteral("m1"), 1, v1(m_sender.encrypt("секрет страницы", 0), m_header)),
        incoming(QStringLiteral("m2"), 2, v1(m_sender.encrypt(R"(e2j:{"b":"second secret","r":"quoted"})", 1))),
        incoming(QStringLiteral("m3"), 3, QStringLiteral("plain words"))};
    QCoro::waitFor(opener().decryptList(&page));
    ASSERT_EQ(page[0].text, QStringLiteral("секрет страницы"));
    ASSERT_EQ(page[1].text, QStringLiteral("second secret"));

    wait(m_session->saveHistorySnapshot(QStringLiteral("dm_me_peer"), page));
    model::Chat chat;
    chat.id = QStringLiteral("dm_me_peer");
    chat.prev = QStringLiteral("second secret");
    wait(m_session->saveChatsSnapshot({chat}));
    ASSERT_TRUE(QCoro::waitFor(m_prefs.flush()));
    const QStringList secrets{
        QStringLiteral("секрет страницы"), QStringLiteral("second secret"), QStringLiteral("quoted")};
    EXPECT_EQ(filesHolding(m_dir.path(), secrets), QStringList());
    EXPECT_EQ(filesHolding(m_session->offline().directory(), {QStringLiteral("plain words")}).size(), 1);

    const auto chats = wait(m_session->loadChatsSnapshot());
    ASSERT_TRUE(chats && chats->size() == 1);
    EXPECT_EQ(chats->front().prev, kPlaceholder);
    const auto history = wait(m_session->loadHistorySnapshot(QStringLiteral("dm_me_peer")));
    ASSERT_TRUE(history && history->size() == 3);
    EXPECT_EQ((*history)[0].text, QStringLiteral("секрет страницы"));
    EXPECT_EQ((*history)[1].text, QStringLiteral("second secret"));
    ASSERT_TRUE((*history)[1].reply);
    EXPECT_EQ((*history)[1].reply->text, QStringLiteral("quoted"));
    EXPECT_EQ((*history)[2].text, QStringLiteral("plain words"));

    // Written again from what was read, still nothing in the clear.
    wait(m_session->saveHistorySnapshot(QStringLiteral("dm_me_peer"), *history));
    EXPECT_EQ(filesHolding(m_dir.path(), secrets), QStringList());

    // A text the cache does not hold comes back as the placeholder, never as ciphertext.
    const QString unknown = v1(QStringLiteral("{}"));
    model::Message stranger = incoming(QStringLiteral("x1"), 9, unknown);
    wait(m_session->offline().saveHistory(QStringLiteral("dm_me_x"), {stranger.toJson()}));
    const auto strange = wait(m_session->loadHistorySnapshot(QStringLiteral("dm_me_x")));
    ASSERT_TRUE(strange && strange->size() == 1);
    EXPECT_EQ(strange->front().text, kPlaceholder);
    EXPECT_EQ(wait(m_session->loadHistorySnapshot(QStringLiteral("none"))), std::nullopt);
}
