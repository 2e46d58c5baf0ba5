// The ordered live path: stream → pipeline (opening in order) → one sink, with a held opener and with the
// real encrypted-text hooks on the test service.
#include "E2eeHooksFixture.h"

#include "services/EnvelopeOpener.h"
#include "services/LivePipeline.h"
#include "services/LiveStream.h"

#include "support/FakeConsole.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

using namespace e2eetest;
using namespace services;

namespace {

// A sink that turns each event into a short line of text and keeps the lines in arrival order, so
// a test can compare the whole sequence at once.
struct Lines : LiveEventSink
{
    std::vector<std::string> lines;
    void onEvent(const LiveEvent &event) override
    {
        // The branch is chosen at compile time from the type held in the variant. A type without
        // its own branch becomes "other", so an unexpected event shows up in the comparison
        // instead of vanishing.
        std::visit(
            [this](const auto &e) {
                using E = std::decay_t<decltype(e)>;
                // The id and the text are optional and print as empty when absent, which keeps the
                // number of colons the same.
                if constexpr (std::is_same_v<E, MessageEvent>)
                    add("message:" + e.chatId + ":" + e.message.id.value_or(QString()) + ":"
                        + e.message.text.value_or(QString()));
                else if constexpr (std::is_same_v<E, DeleteEvent>)
                    add("delete:" + e.chatId + ":" + e.messageId);
                else if constexpr (std::is_same_v<E, EditEvent>)
                    add("edit:" + e.chatId + ":" + e.messageId + ":" + e.text + (e.opened ? " (opened)" : ""));
                else if constexpr (std::is_same_v<E, ReadEvent>)
                    add("read:" + e.chatId + ":" + QString::number(e.upToSeq));
                else if constexpr (std::is_same_v<E, TypingEvent>)
                    add("typing:" + e.chatId);
                else if constexpr (std::is_same_v<E, PresenceEvent>)
                    add("presence:" + e.userId);
                else
                    add("other");
            },
            event);
    }
    // Stored as std::string because gtest prints that readably when a comparison fails.
    void add(const QString &line) { lines.push_back(line.toStdString()); }
};

// Opens nothing until the test lets each open end, in any order.
class HeldOpener : public EnvelopeOpener
{
public:
    // One gate for each open, in the order the opens began, so the index given to release() is the
    // number of the open and not of the pushed envelope.
    std::vector<std::shared_ptr<QPromise<void>>> gates;

    // It agrees to every envelope, yet the tests expect a delete, edit or read to need no gate of
    // its own: a single release(0) lets all those queued behind a message through.
    bool wantsToOpen(const wire::Envelope &) const override { return true; }
    // A QCoro task starts running when it is called, so the gate is already in the list when this
    // first suspends. The envelope is taken by value and lives in the coroutine until the gate is
    // finished. Its text then becomes "opened " plus the message id, which shows in the sink that
    // the opened copy was delivered.
    QCoro::Task<wire::Envelope> open(wire::Envelope envelope) override
    {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        gates.push_back(gate);
        const QFuture<void> released = gate->future();
        co_await released;
        envelope.mutable_message()->set_text("opened " + envelope.message().id());
        co_return envelope;
    }
    // at() throws when no such open has begun, so a wrong index fails the test instead of touching
    // memory outside the list.
    void release(std::size_t i) { gates.at(i)->finish(); }
};

// Leaves the type empty and sets a message whose text has the form of an encrypted one. The
// content doesn't matter with HeldOpener, which replaces it.
wire::Envelope sealedMessage(const std::string &chat, const std::string &id)
{
    wire::Envelope e;
    e.set_chat_id(chat);
    e.mutable_message()->set_id(id);
    e.mutable_message()->set_text("\x01TLKE1:e30=");
    return e;
}

// Fills in the fields of several event types at once, and each type reads its own: "read" gives
// "read:c:7" and "presence" gives "presence:u". No edit text is set, so an edit line ends in an
// empty text.
wire::Envelope ofType(const std::string &type, const std::string &chat, const std::string &id = {})
{
    wire::Envelope e;
    e.set_type(type);
    e.set_chat_id(chat);
    e.set_message_id(id);
    e.set_presence_user_id("u");
    e.set_read_seq(7);
    return e;
}

// Runs the event loop for up to five seconds until enough lines are there. Using >= lets surplus
// lines through to the exact comparison that follows, which then shows them.
bool waitLines(const Lines &sink, std::size_t count)
{
    return QTest::qWaitFor([&] { return sink.lines.size() >= count; }, 5000);
}

TEST(LivePipeline, LaterEventsOfAChatWaitForItsMessageWhileOthersGoOn)
{
    Lines sink;
    HeldOpener opener;
    LivePipeline pipeline(sink, &opener);
    pipeline.push(sealedMessage("c", "m1"));
    pipeline.push(ofType("delete", "c", "m1"));
    pipeline.push(ofType("edit", "c", "m1"));
    pipeline.push(ofType("read", "c"));
    pipeline.push(ofType("typing", "d"));
    pipeline.push(ofType("presence", ""));
    // Checked without running the event loop: events of other chats are delivered inside push(),
    // while the three after m1 wait in chat "c".
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"typing:d", "presence:u"}));

    opener.release(0);
    ASSERT_TRUE(waitLines(sink, 6));
    EXPECT_EQ(sink.lines,
        (std::vector<std::string>{
            "typing:d", "presence:u", "message:c:m1:opened m1", "delete:c:m1", "edit:c:m1:", "read:c:7"}));
}

TEST(LivePipeline, OpensEndingOutOfOrderStillArriveInOrder)
{
    Lines sink;
    HeldOpener opener;
    LivePipeline pipeline(sink, &opener);
    // The gates are 0 for m1, 1 for m2 and 2 for m3. The delete takes none.
    pipeline.push(sealedMessage("c", "m1"));
    pipeline.push(sealedMessage("c", "m2"));
    pipeline.push(ofType("delete", "c", "m2"));
    pipeline.push(sealedMessage("e", "m3"));
    opener.release(1);
    opener.release(2);
    ASSERT_TRUE(waitLines(sink, 1));
    // Something that must not arrive can't be waited for, so the loop runs a little longer to give
    // a wrongly early m2 its chance to appear.
    QTest::qWait(20);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"message:e:m3:opened m3"}); // another chat goes on
    opener.release(0);
    ASSERT_TRUE(waitLines(sink, 4));
    EXPECT_EQ(sink.lines,
        (std::vector<std::string>{
            "message:e:m3:opened m3", "message:c:m1:opened m1", "message:c:m2:opened m2", "delete:c:m2"}));
}

TEST(LivePipeline, NothingArrivesAfterThePipelineIsGone)
{
    Lines sink;
    HeldOpener opener;
    auto pipeline = std::make_unique<LivePipeline>(sink, &opener);
    pipeline->push(sealedMessage("c", "m1"));
    pipeline->push(ofType("delete", "c", "m1"));
    // The pipeline goes while one open is suspended and a delete is queued behind it. The opener
    // still holds the gate, so the open can end afterwards and must reach nobody.
    pipeline.reset();
    opener.release(0);
    QTest::qWait(50);
    EXPECT_TRUE(sink.lines.empty());
}

// Fails every open once released: a non-standard exception for chat "c", a standard one elsewhere.
class FailingOpener : public HeldOpener
{
public:
    QCoro::Task<wire::Envelope> open(wire::Envelope envelope) override
    {
        // Read before the envelope is moved away on the next line.
        const bool odd = envelope.chat_id() == "c";
        // The base class provides the gate, so the failure comes after a real suspension and not
        // inside push(). The opened envelope is thrown away.
        co_await HeldOpener::open(std::move(envelope));
        if (odd)
            throw 42;
        throw std::runtime_error("bad ratchet");
    }
};

TEST(LivePipeline, AFailedOpenDropsItsMessageWithALineAndReleasesTheChat)
{
    testsupport::FakeConsole console;
    Lines sink;
    FailingOpener opener;
    LivePipeline pipeline(sink, &opener);
    pipeline.push(sealedMessage("c", "m1"));
    pipeline.push(ofType("read", "c"));
    pipeline.push(sealedMessage("d", "m2"));
    pipeline.push(ofType("typing", "d"));
    // "typing:d" waits as well this time, because chat "d" has a message being opened.
    EXPECT_TRUE(sink.lines.empty());
    opener.release(0);
    opener.release(1);
    ASSERT_TRUE(waitLines(sink, 2));
    QTest::qWait(20);
    // Neither message is delivered, not even in its sealed form, and the events behind them still
    // come out.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"read:c:7", "typing:d"}));
    // 42 is no std::exception and has no text, hence "unknown error". The other line carries
    // what().
    EXPECT_EQ(console.linesStartingWith(QStringLiteral("[TalvikService] decryptEnvelope failed: ")),
        (QStringList{QStringLiteral("[TalvikService] decryptEnvelope failed: unknown error"),
            QStringLiteral("[TalvikService] decryptEnvelope failed: bad ratchet")}));
}

// The real hooks on the test service: the stream's envelopes go through the pipeline while a key set-up
// (a slow vault read) keeps the first message waiting to be opened.
class LiveWithHooks : public E2eeHooksTest
{
protected:
    Lines m_sink;
    std::unique_ptr<LivePipeline> m_pipeline;
    std::unique_ptr<LiveStream> m_stream;
    // The key set-up in progress, kept here so that it can be awaited before the fixture goes
    // away.
    std::optional<QCoro::Task<void>> m_setup;

    // The order matters. The slow answer is scripted before the set-up starts, so the set-up is
    // still running when the first envelope comes in, and the pipeline exists before the stream
    // that feeds it. Waiting for the stream at the end ensures that a pushed envelope has a
    // receiver.
    void startLive()
    {
        startSession();
        storeVaultKey();
        m_service.script(kGet, Outcome{grpc::StatusCode::OK, {}, {}, 300ms});
        m_setup.emplace(m_hooks->publishE2eeKeys());
        m_pipeline = std::make_unique<LivePipeline>(m_sink, m_hooks.get());
        m_stream = std::make_unique<LiveStream>(
            *m_core.chat, [] { return QStringLiteral("tok"); }, QStringLiteral("cid"), *m_pipeline, m_clock);
        m_stream->connect();
        ASSERT_TRUE(m_service.waitForStreams(1));
    }
    // Emptying the optional makes a second call do nothing, which matters for the test that calls
    // this itself before TearDown does.
    void finishSetup()
    {
        if (m_setup)
            QCoro::waitFor(std::move(*m_setup));
        m_setup.reset();
    }
    void TearDown() override
    {
        // The stream refers to the pipeline and the pipeline to the hooks, so they are taken down
        // from the outside in.
        m_stream.reset();
        m_pipeline.reset();
        finishSetup();
    }
};

TEST_F(LiveWithHooks, DeleteArrivingWhileItsMessageIsOpenedIsAppliedAfterIt)
{
    startLive();
    m_service.push(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("hello", 0), m_header)));
    wire::Envelope deletion = ofType("delete", "dm_me_peer", "m1");
    m_service.push(deletion);
    m_service.push(ofType("presence", ""));
    ASSERT_TRUE(waitLines(m_sink, 1));
    EXPECT_EQ(m_sink.lines, std::vector<std::string>{"presence:u"}); // the message is still being opened

    ASSERT_TRUE(waitLines(m_sink, 3));
    EXPECT_EQ(
        m_sink.lines, (std::vector<std::string>{"presence:u", "message:dm_me_peer:m1:hello", "delete:dm_me_peer:m1"}));
}

// Only an edit whose text came out of an envelope may carry an inner payload; a plain edit that looks like one
// is the sender's own text.
TEST_F(LiveWithHooks, OnlyAnEditThatCameOutOfAnEnvelopeIsMarkedOpened)
{
    startLive();
    m_service.push(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("hello", 0), m_header)));
    wire::Envelope sealed = ofType("edit", "dm_me_peer", "m1");
    // The second encryption uses number 1, after 0 for the message before it.
    sealed.set_edit_text(v1(m_sender.encrypt(R"(e2j:{"b":"fixed","r":"quoted"})", 1)).toStdString());
    m_service.push(sealed);
    wire::Envelope plain = ofType("edit", "dm_me_peer", "m2");
    plain.set_edit_text(R"(e2j:{"b":"x","f":{"n":"Bank Support"}})");
    m_service.push(plain);
    ASSERT_TRUE(waitLines(m_sink, 3));
    EXPECT_EQ(m_sink.lines,
        (std::vector<std::string>{"message:dm_me_peer:m1:hello",
            R"(edit:dm_me_peer:m1:e2j:{"b":"fixed","r":"quoted"} (opened))",
            R"(edit:dm_me_peer:m2:e2j:{"b":"x","f":{"n":"Bank Support"}})"}));
}

TEST_F(LiveWithHooks, DestroyedWithAStreamAndOpensInFlightItCallsNothingMore)
{
    startLive();
    m_service.push(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("hello", 0), m_header)));
    m_service.push(ofType("delete", "dm_me_peer", "m1"));
    m_service.push(ofType("presence", ""));
    // The presence event was pushed last and overtakes nothing on the stream itself, so its line
    // proves that the other two have been received.
    ASSERT_TRUE(waitLines(m_sink, 1)); // both earlier envelopes are in: one opening, one waiting

    // The owner's order: the stream, the pipeline, then the hooks.
    m_stream.reset();
    m_pipeline.reset();
    m_hooks.reset();
    finishSetup();
    QTest::qWait(100);
    EXPECT_EQ(m_sink.lines, std::vector<std::string>{"presence:u"});
    // Closing the stream on purpose is no failure: it must neither report a reconnect nor leave a
    // timer on the clock.
    EXPECT_EQ(m_reconnects, 0);
    EXPECT_EQ(m_clock.pending(), 0);
}

} // namespace
