/*
 * Runs the device directory client against a local TLS server and checks which devices of an
 * answer survive, what goes out on the wire and what a failure logs. The fixture makes the client
 * trust the server's own certificate. Its tests then set the canned status and body, call list(),
 * which blocks until the answer is in, and look at the recorded requests or the captured log. The
 * nesting test needs no server and calls the parser directly.
 */
#include "services/e2ee/E2eeDirectoryHttp.h"

#include "crypto/Primitives.h"

#include "../../storage/LogCapture.h"
#include "support/TlsTestServer.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using services::E2eeDirectoryHttp;

namespace {

// Base64 of one repeated byte, which makes decoded keys easy to compare: key('d') must come back
// as 32 times 'd'.
QByteArray key(char c, int size = 32)
{
    return QByteArray(size, c).toBase64();
}

// A device object with the required keys filled in. The extra text is pasted in raw before the
// closing brace, so unless empty it must start with a comma.
QByteArray device(const QByteArray &id, const QByteArray &extra = {})
{
    return "{\"deviceId\":\"" + id + "\",\"identitySignPub\":\"" + key('s') + "\",\"identityDhPub\":\"" + key('d')
        + "\",\"signedPreKeyPub\":\"" + key('p') + "\",\"signedPreKeySig\":\"" + key('g', 64) + "\"" + extra + "}";
}

class E2eeDirectoryHttpTest : public ::testing::Test
{
protected:
    TlsTestServer m_server;
    QNetworkAccessManager m_network;
    std::optional<QString> m_token = QStringLiteral("tok-123");
    // Declared after the server, network and token because its initializer uses them. The lambda
    // reads m_token when it is called, so a test can still change or reset the token after the
    // client is built.
    E2eeDirectoryHttp m_directory{m_network,
        [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(m_token); },
        m_server.baseUrl()};

    void SetUp() override
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The server's certificate is self-signed, so it has to be listed as an authority itself
        // or the handshake fails.
        ssl.setCaCertificates({m_server.certificate()});
        m_directory.setSslConfiguration(ssl);
    }
    QList<crypto::E2eeDeviceBundle> list(const QString &user) { return QCoro::waitFor(m_directory.listDevices(user)); }
};

TEST_F(E2eeDirectoryHttpTest, CompleteDevicesInOrderWithTheBearerToken)
{
    // Five entries go in: a complete d1, a d2 without most of its keys, a device with an empty id,
    // a bare number and a complete d3. Only d1 and d3 come out, in that order, and the id 3.9 is
    // cut to 3.
    m_server.body = "{\"devices\":[" + device("d1", ",\"signedPreKeyId\":3.9") + ","
        + "{\"deviceId\":\"d2\",\"identitySignPub\":\"" + key('s') + "\"}," + device("", "") + ",7," + device("d3")
        + "]}";
    const auto devices = list(QStringLiteral("a&b=c+d #é"));
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].deviceId, QStringLiteral("d1"));
    EXPECT_EQ(devices[0].bundle.signedPreKeyId, 3);
    EXPECT_EQ(devices[0].bundle.identityDhPub, QByteArray(32, 'd'));
    EXPECT_EQ(devices[0].bundle.signedPreKeySig, QByteArray(64, 'g'));
    EXPECT_FALSE(devices[0].bundle.oneTimePreKeyPub);
    // Absent numbers have different defaults: -1 for the one-time key id, but 0 for the signed
    // pre-key id, as d3 shows below.
    EXPECT_EQ(devices[0].bundle.oneTimePreKeyId, -1);
    EXPECT_EQ(devices[1].deviceId, QStringLiteral("d3"));
    EXPECT_EQ(devices[1].bundle.signedPreKeyId, 0);

    ASSERT_EQ(m_server.requests.size(), 1);
    const QByteArray request = m_server.requests.front();
    // Left as they are, the &, + and # of the user id would change the meaning of the query; é
    // goes out as its two UTF-8 bytes.
    EXPECT_TRUE(request.startsWith("GET /e2ee-devices?user=a%26b%3Dc%2Bd%20%23%C3%A9 HTTP/1.1"))
        << request.toStdString();
    EXPECT_TRUE(request.contains("Authorization: Bearer tok-123"));
}

TEST_F(E2eeDirectoryHttpTest, NoTokenNoHeader)
{
    m_token.reset();
    m_server.body = "{\"devices\":[]}";
    EXPECT_TRUE(list(QStringLiteral("u")).isEmpty());
    ASSERT_EQ(m_server.requests.size(), 1);
    EXPECT_FALSE(m_server.requests.front().contains("Authorization"));
}

TEST_F(E2eeDirectoryHttpTest, FailuresGiveAnEmptyListAndOneLine)
{
    // A key of the wrong type or with bad base64 fails the whole answer and logs a line, whereas a
    // missing key only drops its device. Valid JSON of another shape gives an empty list without a
    // line.
    const struct
    {
        int status;
        QByteArray body;
        QString line; // empty: no line
    } cases[] = {
        {404, "{}", QStringLiteral("e2ee-devices HTTP 404")},
        {200, "{\"devices\":[" + device("d1").replace("\"" + key('d') + "\"", "5") + "]}",
            QStringLiteral("e2ee-devices: identityDhPub is not a text")},
        {200, "{\"devices\":[" + device("d1").replace(key('d'), "@@") + "]}",
            QStringLiteral("e2ee-devices: identityDhPub is not base64")},
        {200, "not json", QStringLiteral("e2ee-devices: invalid JSON")},
        {200, "[1]", QString()},
        {200, "{\"devices\":{}}", QString()},
    };
    for (const auto &c : cases) {
        m_server.status = c.status;
        m_server.body = c.body;
        LogCapture log;
        EXPECT_TRUE(list(QStringLiteral("u")).isEmpty()) << c.body.toStdString();
        EXPECT_EQ(log.lines(), c.line.isEmpty() ? QStringList() : QStringList{c.line}) << c.body.toStdString();
    }
    EXPECT_TRUE(list(QString()).isEmpty());
    EXPECT_EQ(m_server.requests.size(), 6); // the empty user id asks nothing
}

TEST_F(E2eeDirectoryHttpTest, UntrustedCertificateIsRefused)
{
    // Takes back the trust given in SetUp. The body is a valid one, so the empty list can only
    // come from the refused connection.
    m_directory.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    m_server.body = "{\"devices\":[" + device("d1") + "]}";
    LogCapture log;
    EXPECT_TRUE(list(QStringLiteral("u")).isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("e2ee-devices: ")));
}

TEST(E2eeDirectoryParse, NestingDepthTable)
{
    // The answer object and its list are two levels, a device object a third; a member holds the rest.
    const auto answer = [](int depth) {
        // The depth must be at least 3, which adds no brackets and leaves a plain 0 in the device
        // object. Depth 64 adds 61 nested lists.
        const QByteArray extra = ",\"x\":" + QByteArray(depth - 3, '[') + "0" + QByteArray(depth - 3, ']');
        return "{\"devices\":[" + device("d1", extra) + "]}";
    };
    const std::pair<int, bool> cases[] = {{3, true}, {64, true}, {65, false}, {20000, false}};
    for (const auto &[depth, accepted] : cases) {
        QString error;
        EXPECT_EQ(E2eeDirectoryHttp::parseDevices(answer(depth), &error).size(), accepted ? 1 : 0) << depth;
        EXPECT_EQ(error.isEmpty(), accepted) << depth; // refused as invalid JSON
    }
}

} // namespace
