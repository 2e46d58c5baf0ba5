// The channel's receive limit: an answer above it fails its call at once with a clear status and one line,
// instead of being read into memory; answers up to it arrive whole.
#include "services/GrpcChannel.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "support/FakeConsole.h"
#include "support/TestService.h"
#include "support/Wait.h"
#include "util/Clock.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace services;
using testsupport::Outcome;
using testsupport::TestService;

namespace {

wire::MessageList pageWithText(qint64 bytes)
{
    wire::MessageList page;
    wire::Message *message = page.add_messages();
    message->set_id("m1");
    message->set_seq(1);
    message->set_text(std::string(size_t(bytes), 'a'));
    return page;
}

TEST(ReceiveLimit, AnAnswerAboveTheLimitFailsAtOnceWithAClearStatus)
{
    TestService service;
    util::ManualClock clock;
    testsupport::FakeConsole console;
    ServerSession::Options options;
    options.tokenProvider = [] { return QStringLiteral("tok"); };
    options.channel = makeChannel(ChannelTarget{service.target(), service.cert().certPem, TestService::kHost});
    options.clock = &clock;
    ServerSession session(std::move(options));

    const struct
    {
        qint64 bytes;
        bool ok;
    } cases[] = {
        {1 << 20, true},
        {6 << 20, true}, // above gRPC's own 4 MiB default
        {kMaxReceiveBytes - 4096, true},
        {10 << 20, false},
    };
    const std::string path = "/talvik.ChatService/GetHistory";
    for (const auto &c : cases) {
        service.script(path, Outcome::reply(pageWithText(c.bytes)));
        const size_t before = service.callsTo(path).size();
        const Result<HistoryPage> page = wait(session.chats().fetchHistory("c1"));
        EXPECT_EQ(page.ok(), c.ok) << c.bytes;
        EXPECT_EQ(service.callsTo(path).size(), before + 1) << c.bytes << ": one attempt, no retries";
        if (c.ok) {
            ASSERT_EQ(page.value->messages.size(), 1u);
            EXPECT_EQ(page.value->messages[0].text->size(), c.bytes);
        } else {
            EXPECT_EQ(page.status, Status::Internal); // not the service's rate limit
            EXPECT_TRUE(page.message.startsWith(QStringLiteral("answer too large: "))) << page.message.toStdString();
        }
    }

    // A live event above the limit ends the stream with one line and a retry, like any other failure.
    session.stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    console.clear();
    wire::Envelope huge;
    huge.set_chat_id("c1");
    huge.mutable_message()->CopyFrom(pageWithText(10 << 20).messages(0));
    service.push(huge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.stream().reconnectPending(); }, 10000));
    const QStringList lines = console.linesStartingWith(QStringLiteral("[TalvikService] offline ("));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("larger than max"))) << lines[0].toStdString();
}

} // namespace
