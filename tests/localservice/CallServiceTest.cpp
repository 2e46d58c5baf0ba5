// The local service's call service: the room service's access token (a JWT signed with the API secret) only
// for a signed-in member of the chat whose room it is, "not configured" without a room service, and kicking
// and muting only by an administrator of the chat. Secrets and tokens never reach the console.
#include "LocalServiceFixture.h"

#include "services/AuthInterceptor.h"
#include "storage/DeviceInstall.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <grpcpp/channel.h>
#include <gtest/gtest.h>

using localtest::ServiceProcess;

namespace {

// Lets each test read as a plain sequence of calls, with the event loop running until the reply is
// in.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds a client whose interceptor supplies the given token on its calls. The lambda keeps its
// own copy, so the client may outlive the argument. An empty token stands for a caller who is not
// signed in. Used inline, the temporary client lives until the whole expression ends, and so
// through the await.
std::unique_ptr<gen::CallServiceClient> callClient(const ServiceProcess &service, const QString &token)
{
    const gen::ServiceClient::Interceptors interceptors{
        std::make_shared<services::AuthInterceptor>([token] { return token; })};
    return std::make_unique<gen::CallServiceClient>(service.channel(), gen::CallOptions{}, interceptors);
}

// The display name is fixed, since the tests check only that the token carries some name.
wire::TokenRequest tokenRequest(const std::string &room, const std::string &identity)
{
    wire::TokenRequest r;
    r.set_room(room);
    r.set_identity(identity);
    r.set_name("Anna");
    return r;
}

// A room service set in the environment the service process inherits.
struct RoomEnv
{
    // Changes this process's own environment, which a child process copies when it starts.
    // Destroying the object removes the variables again, so a service started later, as in the
    // last test, does not see them.
    RoomEnv()
    {
        qputenv("TALVIK_ROOM_URL", "ws://127.0.0.1:7880");
        qputenv("TALVIK_ROOM_API_KEY", "devkey");
        qputenv("TALVIK_ROOM_API_SECRET", "room-secret-0123456789");
    }
    ~RoomEnv()
    {
        qunsetenv("TALVIK_ROOM_URL");
        qunsetenv("TALVIK_ROOM_API_KEY");
        qunsetenv("TALVIK_ROOM_API_SECRET");
    }
};

class CallService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        {
            // The variables are needed only while the process starts, so the scope ends right
            // after it.
            RoomEnv env;
            ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        }
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
        // Two groups give both sides of the membership check: Anna (u1) runs the first with Boris
        // (u2) in it, and is not in the second.
        chat = makeGroup(anna->token, {"u2"});
        borisAlone = makeGroup(boris->token, {});
    }

    // The token's owner becomes a member by creating the group and is not listed in members.
    // Returns the id chosen by the service, which the tests turn into a room name by putting
    // "talvik-" before it.
    std::string makeGroup(const QString &token, std::initializer_list<const char *> members)
    {
        const auto raw = localtest::rawClients(service, token);
        wire::CreateGroupRequest r;
        r.set_name("Звонок");
        for (const char *m : members)
            r.add_member_ids(m);
        r.set_kind("group");
        const auto made = await(raw.chat->createGroup(r));
        EXPECT_TRUE(made.ok());
        return made.value.chat().id();
    }

    // The directory is declared before the service and the service before the sessions, so
    // destruction runs the other way round and each outlives what uses it.
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna;
    std::unique_ptr<localtest::Session> boris;
    std::string chat;
    std::string borisAlone;
};

using RawClientsRef = localtest::RawClients;

// JWT parts are base64url without padding, hence the two options. Input that is not a JSON object
// gives an empty object, so the comparisons on its fields fail instead of crashing.
QJsonObject jwtPart(const QByteArray &part)
{
    return QJsonDocument::fromJson(
        QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        .object();
}

TEST_F(CallService, AMemberGetsASignedTokenForTheChatsRoom)
{
    const auto reply = await(callClient(service, anna->token)->getToken(tokenRequest("talvik-" + chat, "u1")));
    ASSERT_TRUE(reply.ok()) << reply.status.error_message();
    EXPECT_TRUE(reply.value.configured());
    EXPECT_EQ(reply.value.url(), "ws://127.0.0.1:7880");
    const QList<QByteArray> parts = QByteArray::fromStdString(reply.value.token()).split('.');
    // Header, claims and signature; the indexing below relies on there being three.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(jwtPart(parts[0]).value(QStringLiteral("alg")).toString(), QStringLiteral("HS256"));
    const QJsonObject claims = jwtPart(parts[1]);
    EXPECT_EQ(claims.value(QStringLiteral("iss")).toString(), QStringLiteral("devkey"));
    EXPECT_EQ(claims.value(QStringLiteral("sub")).toString(), QStringLiteral("u1"));
    EXPECT_FALSE(claims.value(QStringLiteral("name")).toString().isEmpty());
    // Read after the reply, so a token valid from the moment of issue has a start no later than
    // this. The expiry must leave more than a minute to join.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_LE(claims.value(QStringLiteral("nbf")).toInteger(), now);
    EXPECT_GT(claims.value(QStringLiteral("exp")).toInteger(), now + 60);
    const QJsonObject grant = claims.value(QStringLiteral("video")).toObject();
    EXPECT_EQ(grant.value(QStringLiteral("room")).toString(), QString::fromStdString("talvik-" + chat));
    for (const char *key : {"roomJoin", "canPublish", "canSubscribe"})
        EXPECT_TRUE(grant.value(QLatin1String(key)).toBool()) << key;

    // Recomputes the signature over the first two parts as sent, still encoded and joined by a
    // dot. A match shows that the service signed with the configured secret and that the claims
    // read above are the signed ones.
    const QByteArray signature = QMessageAuthenticationCode::hash(
        parts[0] + '.' + parts[1], QByteArrayLiteral("room-secret-0123456789"), QCryptographicHash::Sha256);
    EXPECT_EQ(parts[2], signature.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));

    // Neither the secret nor the token is ever printed.
    const QString console = service.lines().join(u'\n');
    // Looking for the beginning of the secret also catches a line that prints only part of it.
    EXPECT_FALSE(console.contains(QStringLiteral("room-secret")));
    EXPECT_FALSE(console.contains(QString::fromLatin1(parts[2])));
}

// The numbers are gRPC status codes: 3 invalid argument, 5 not found, 7 permission denied, 16
// unauthenticated.
TEST_F(CallService, TokensAreRefusedToOutsidersOtherIdentitiesAndMalformedRooms)
{
    struct Case
    {
        QString token;
        std::string room;
        std::string identity;
        int code;
    };
    // Each row spoils one thing in a request that would otherwise succeed: Anna's token, her own
    // identity u1 and the prefixed room of her group. The last room has the prefix but leads to no
    // chat of hers, and gets the same answer as a chat she is not in.
    const Case cases[] = {
        {anna->token, "talvik-" + borisAlone, "u1", 5}, // not a member: the chat is not revealed
        {anna->token, "talvik-" + chat, "u2", 7}, // someone else's identity
        {QString(), "talvik-" + chat, "u1", 16},
        {anna->token, chat, "u1", 3}, // no room prefix
        {anna->token, "talvik-vc-x", "u1", 5},
    };
    for (const auto &c : cases) {
        const auto reply = await(callClient(service, c.token)->getToken(tokenRequest(c.room, c.identity)));
        EXPECT_EQ(int(reply.status.error_code()), c.code) << c.room << " " << c.identity;
    }
}

// Code 14, unavailable, serves as proof that the rights check was passed: a refused caller gets 7
// before the room service is contacted.
TEST_F(CallService, OnlyAnAdministratorKicksOrMutes)
{
    wire::ModerateRequest r;
    r.set_room("talvik-" + chat);
    r.set_user_id("u2");
    // The administrator passes the rights check and reaches for the room service, which does not run here.
    EXPECT_EQ(int(await(callClient(service, anna->token)->kickParticipant(r)).status.error_code()), 14);
    EXPECT_EQ(int(await(callClient(service, anna->token)->muteParticipant(r)).status.error_code()), 14);
    // The target becomes Anna, so Boris, a plain member, is acting on someone else and not on
    // himself.
    r.set_user_id("u1");
    EXPECT_EQ(int(await(callClient(service, boris->token)->kickParticipant(r)).status.error_code()), 7);
    EXPECT_EQ(int(await(callClient(service, boris->token)->muteParticipant(r)).status.error_code()), 7);
    // Not in the chat. Getting 5 where u2 gave 14 shows that the target is looked up before the
    // room service is contacted.
    r.set_user_id("u9");
    EXPECT_EQ(int(await(callClient(service, anna->token)->kickParticipant(r)).status.error_code()), 5);
}

TEST_F(CallService, BadModerationRequestsAreRefused)
{
    struct Case
    {
        QString token;
        std::string room;
        std::string userId;
        int code;
    };
    // Kicking and muting must answer alike for every row. The overlong room has a correct prefix
    // and still gets 3, not 5, so it is rejected as malformed and not as an unknown chat.
    const Case cases[] = {
        {anna->token, "talvik-" + chat, "", 3}, {anna->token, chat, "u2", 3}, // no room prefix
        {anna->token, "talvik-" + chat + std::string(200, 'x'), "u2", 3}, {QString(), "talvik-" + chat, "u2", 16},
        {anna->token, "talvik-" + borisAlone, "u2", 5}, // not a member: the chat is not revealed
    };
    for (const auto &c : cases) {
        wire::ModerateRequest r;
        r.set_room(c.room);
        r.set_user_id(c.userId);
        EXPECT_EQ(int(await(callClient(service, c.token)->kickParticipant(r)).status.error_code()), c.code)
            << c.room << " " << c.userId;
        EXPECT_EQ(int(await(callClient(service, c.token)->muteParticipant(r)).status.error_code()), c.code)
            << c.room << " " << c.userId;
    }
}

TEST_F(CallService, ACallLeavesOneCallLogMessageSeenByBothSides)
{
    const auto a = localtest::rawClients(service, anna->token);
    const auto b = localtest::rawClients(service, boris->token);
    // Sends one signalling step as the given side; the mode is always video, which the log
    // messages are checked for below.
    auto ring = [&](const RawClientsRef &client, const char *kind) {
        wire::RingRequest r;
        r.set_chat_id(chat);
        r.set_kind(kind);
        r.set_mode("video");
        EXPECT_TRUE(await(client.chat->ring(r)).ok()) << kind;
    };
    ring(a, "ring");
    ring(b, "accept");
    ring(a, "end");
    ring(b, "end"); // the other side's end adds nothing
    // Nobody accepts this second call before Anna cancels it, so it is logged as "missed", while
    // the first, accepted and then ended, is "ended".
    ring(a, "ring");
    ring(a, "cancel");
    // Both members read the history for themselves and must find the same two entries, with Anna
    // as the caller in each.
    for (const auto *client : {&a, &b}) {
        wire::HistoryRequest h;
        h.set_chat_id(chat);
        const auto page = await(client->chat->getHistory(h));
        ASSERT_TRUE(page.ok());
        std::vector<std::string> results;
        for (const auto &m : page.value.messages()) {
            // Other kinds of message may share the page and are skipped. The results keep the
            // page's order, so the earlier call is expected first.
            if (m.has_call()) {
                results.push_back(m.call().result());
                EXPECT_EQ(m.call().mode(), "video");
                EXPECT_EQ(m.call().caller_id(), "u1");
                // Zero is allowed: the first call ends at once and the second was never answered.
                EXPECT_GE(m.call().dur(), 0);
            }
        }
        EXPECT_EQ(results, (std::vector<std::string>{"ended", "missed"}));
    }
}

// Does not use the fixture, which would start the service with a room service configured.
TEST(CallServiceUnconfigured, WithoutARoomServiceTheAnswerSaysSo)
{
    storage::DeviceInstall::resetForTesting();
    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    ASSERT_TRUE(anna);
    const auto raw = localtest::rawClients(service, anna->token);
    // A real group makes the request valid in every other respect, so the answer can only be about
    // the configuration.
    wire::CreateGroupRequest g;
    g.set_name("g");
    g.set_kind("group");
    const auto made = await(raw.chat->createGroup(g));
    ASSERT_TRUE(made.ok());
    const auto reply
        = await(callClient(service, anna->token)->getToken(tokenRequest("talvik-" + made.value.chat().id(), "u1")));
    // The missing room service is reported in a successful reply, with configured false and no
    // token, not as an error status.
    ASSERT_TRUE(reply.ok());
    EXPECT_FALSE(reply.value.configured());
    EXPECT_TRUE(reply.value.token().empty());
}

} // namespace
