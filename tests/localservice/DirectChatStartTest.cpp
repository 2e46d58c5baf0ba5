// A direct chat nobody has written in yet exists on the client before the service knows it: the first message
// (or call) to its id makes it for both accounts, and the peer hears of it live. An id that names no such pair,
// or a first message the service refuses, makes nothing.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {

template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

const model::Chat *chatIn(const QList<model::Chat> &chats, const QString &id)
{
    const auto it = std::find_if(chats.begin(), chats.end(), [&](const model::Chat &c) { return c.id == id; });
    return it == chats.end() ? nullptr : &*it;
}

class DirectChatStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        egor = localtest::signIn(service, QStringLiteral("egor@zelmor.local"), QStringLiteral("egor-local-6"));
        dina = localtest::signIn(service, QStringLiteral("dina@zelmor.local"), QStringLiteral("dina-local-5"));
        ASSERT_TRUE(anna && egor && dina);
        egor->connect();
        dina->connect();
    }

    wire::SendRequest first(const std::string &chatId, const std::string &clientId)
    {
        wire::SendRequest r;
        r.set_chat_id(chatId);
        r.set_text("hi");
        r.set_client_id(clientId);
        return r;
    }

    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna;
    std::unique_ptr<localtest::Session> egor;
    std::unique_ptr<localtest::Session> dina;
};

} // namespace

// Egor's id holds "_" itself, so the pair is read from the caller's end of the id.
TEST_F(DirectChatStart, AFirstMessageMakesTheChatForBothAndThePeerHearsItLive)
{
    const QString chatId = QStringLiteral("dm_staff_queue_u1");
    ASSERT_FALSE(chatIn(anna->chats(), chatId));
    const auto raw = localtest::rawClients(service, anna->token);

    const auto sent = await(raw.chat->sendMessage(first(chatId.toStdString(), "c-1")));
    ASSERT_TRUE(sent.ok()) << sent.status.error_message();
    EXPECT_EQ(sent.value.seq(), 1);
    EXPECT_TRUE(egor->waitFor(QStringLiteral("message:") + chatId + QLatin1Char(':')
        + QString::fromStdString(sent.value.id()) + QStringLiteral(":hi")));

    const model::Chat *mine = nullptr;
    const QList<model::Chat> annas = anna->chats();
    mine = chatIn(annas, chatId);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->peerId, QStringLiteral("staff_queue"));
    const QList<model::Chat> egors = egor->chats();
    const model::Chat *his = chatIn(egors, chatId);
    ASSERT_TRUE(his);
    EXPECT_EQ(his->peerId, QStringLiteral("u1"));
    EXPECT_EQ(his->unread, 1);
    EXPECT_EQ(his->name, QStringLiteral("Анна Смирнова"));

    // The same first message again (its answer was lost) is the stored one; a second message is the next seq.
    const auto again = await(raw.chat->sendMessage(first(chatId.toStdString(), "c-1")));
    EXPECT_EQ(again.value.id(), sent.value.id());
    const auto next = await(raw.chat->sendMessage(first(chatId.toStdString(), "c-2")));
    EXPECT_EQ(next.value.seq(), 2);
    EXPECT_EQ(egor->history(chatId).messages.size(), 2u);
    const QList<model::Chat> after = anna->chats();
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const model::Chat &c) { return c.id == chatId; }), 1);
}

TEST_F(DirectChatStart, AnIdOfNoSuchPairOrARefusedFirstMessageMakesNothing)
{
    const auto raw = localtest::rawClients(service, anna->token);
    struct Case
    {
        const char *name;
        std::string chatId;
    };
    const Case cases[] = {
        {"no such account", "dm_u1_u999"},
        {"the ids out of order", "dm_u1_staff_queue"},
        {"a pair without the caller", "dm_staff_full_staff_queue"},
        {"the caller's id only in part", "dm_staff_queue_u"},
        {"not a direct chat id", "g_new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto sent = await(raw.chat->sendMessage(first(c.chatId, "x")));
        EXPECT_EQ(sent.status.error_code(), grpc::StatusCode::NOT_FOUND);
    }
    const QList<model::Chat> before = anna->chats();

    // Forbidden to write: the refused first message leaves no chat behind.
    service.command(QStringLiteral("write-ban anna@zelmor.local 600"));
    ASSERT_TRUE(service.waitForLines(QStringLiteral("may not write"), 1));
    const auto refused = await(raw.chat->sendMessage(first("dm_staff_full_u1", "y")));
    EXPECT_EQ(refused.status.error_code(), grpc::StatusCode::PERMISSION_DENIED);

    const QList<model::Chat> after = anna->chats();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(chatIn(after, QStringLiteral("dm_staff_full_u1")));
    EXPECT_FALSE(chatIn(dina->chats(), QStringLiteral("dm_staff_full_u1")));
    for (const Case &c : cases)
        EXPECT_FALSE(chatIn(after, QString::fromStdString(c.chatId))) << c.name;
}

// A call to someone never written to: its ring makes the chat, and its end leaves the call's message there.
TEST_F(DirectChatStart, AFirstCallMakesTheChatAndEndsWithItsMessageThere)
{
    const QString chatId = QStringLiteral("dm_staff_full_u1");
    const auto raw = localtest::rawClients(service, anna->token);
    auto ring = [&](const char *kind) {
        wire::RingRequest r;
        r.set_chat_id(chatId.toStdString());
        r.set_kind(kind);
        r.set_mode("audio");
        return await(raw.chat->ring(r));
    };
    // Only a ring starts a chat: a stray end of a call to nobody makes none.
    EXPECT_EQ(ring("end").status.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_FALSE(chatIn(anna->chats(), chatId));

    ASSERT_TRUE(ring("ring").ok());
    EXPECT_TRUE(dina->waitFor(QStringLiteral("ring:") + chatId + QStringLiteral(":ring:u1:audio")));
    ASSERT_TRUE(ring("cancel").ok());
    EXPECT_TRUE(chatIn(anna->chats(), chatId));
    ASSERT_TRUE(chatIn(dina->chats(), chatId));
    const auto messages = dina->history(chatId).messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().call);
}
