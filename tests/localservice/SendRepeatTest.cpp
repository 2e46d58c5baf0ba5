// A send repeated under the message's client id (a client that never saw the answer, cut off or restarted) is
// answered with the message the service already has, also after the service restarted; the same id from another
// sender, or a send without one, is a message of its own.
#include "LocalServiceFixture.h"

#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

TEST(SendRepeat, ARepeatedClientIdOfTheSameSenderIsAnsweredWithTheStoredMessage)
{
    storage::DeviceInstall::resetForTesting();
    QTemporaryDir dir;
    localtest::ServiceProcess service(dir.path());
    ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    const auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    const auto boris
        = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
    ASSERT_TRUE(anna && boris);
    auto a = localtest::rawClients(service, anna->token);
    const auto b = localtest::rawClients(service, boris->token);
    const std::string chat = "dm_u1_u2";
    auto send = [&](const localtest::RawClients &by, const std::string &clientId) {
        wire::SendRequest r;
        r.set_chat_id(chat);
        r.set_text("только раз");
        r.set_client_id(clientId);
        const auto sent = await(by.chat->sendMessage(r));
        EXPECT_TRUE(sent.ok());
        return sent.value;
    };
    auto copies = [&] {
        wire::HistoryRequest r;
        r.set_chat_id(chat);
        r.set_limit(100);
        const auto page = await(a.chat->getHistory(r));
        int n = 0;
        for (const auto &m : page.value.messages())
            n += m.text() == "только раз" ? 1 : 0;
        return n;
    };

    const wire::Message first = send(a, "18c0a1-7f");
    ASSERT_FALSE(first.id().empty());
    const wire::Message again = send(a, "18c0a1-7f");
    EXPECT_EQ(again.id(), first.id());
    EXPECT_EQ(again.seq(), first.seq());
    EXPECT_EQ(copies(), 1);

    // The service restarted from its journal still knows it.
    service.kill();
    ASSERT_TRUE(service.start({}));
    a = localtest::rawClients(service, anna->token);
    EXPECT_EQ(send(a, "18c0a1-7f").id(), first.id());
    EXPECT_EQ(copies(), 1);

    // Another sender's message under the same id, and messages of their own ids, are new ones.
    EXPECT_NE(send(b, "18c0a1-7f").id(), first.id());
    EXPECT_NE(send(a, "18c0a1-80").id(), first.id());
    EXPECT_EQ(copies(), 3);
}
