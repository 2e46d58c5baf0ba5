/*
 * Runs the room service's script under Node.js as a child process and signs tokens with the key
 * pair it hands to that process through environment variables. start() picks a port on its first
 * run, launches the script and waits until its output says it is listening. stop() and kill() drop
 * the process but keep port, key and secret, so a later start() comes back at the same url() and
 * tokens minted before still carry the right signature. Until the first start() the addresses hold
 * port 0.
 */
#pragma once

// The local room service (localservice/room) for tests: started on a free loopback port with a fresh
// API key and secret, mints access tokens, can be stopped and started again on the same port.
// Header-only so any test target can use it; needs TALVIK_SOURCE_DIR.

#include "support/TestPorts.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <cstdio>
#include <memory>

namespace testsupport {

class LocalRoomService
{
public:
    // Brace initialisers below fill the fields by position, so identity, name and room must stay
    // first and in this order.
    struct Grant
    {
        QString identity;
        QString name;
        QString room;
        qint64 validFromOffset = -10; // seconds from now
        // Counted from validFromOffset, not from now: the defaults give a token that runs out in
        // 590 seconds, and an offset of -700 gives one that ran out 100 seconds ago.
        qint64 validForSeconds = 600;
        bool roomJoin = true;
        bool roomAdmin = false; // what the call service holds to mute or remove someone
    };

    LocalRoomService()
        : m_apiKey(QStringLiteral("test-key-") + randomHex(4))
        , m_secret(randomHex(24))
    { }
    ~LocalRoomService()
    {
        // The process goes first and the hold last, so the port stays reserved until the service
        // is gone.
        stop();
        if (m_portHold >= 0)
            ::close(m_portHold);
    }
    // A copy would close the held descriptor a second time.
    LocalRoomService(const LocalRoomService &) = delete;
    LocalRoomService &operator=(const LocalRoomService &) = delete;

    static QString serverScript()
    {
#ifdef TALVIK_SOURCE_DIR
        return QStringLiteral(TALVIK_SOURCE_DIR "/localservice/room/server.js");
#else
        return {};
#endif
    }

    // Empty when the service can run here; else why not (for a skip message).
    static QString unavailableReason()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            return QStringLiteral("Node.js is not installed");
        const QString script = serverScript();
        if (script.isEmpty() || !QFileInfo::exists(script))
            return QStringLiteral("the local room service script is missing");
        if (!QFileInfo::exists(QFileInfo(script).dir().filePath(QStringLiteral("node_modules/werift"))))
            return QStringLiteral("the local room service packages are not installed (run scripts/setup.sh)");
        return {};
    }

    // Starts the service (on the same port as before after a stop); false with `error()` on failure.
    bool start()
    {
        stop();
        // Zero until a port has been picked; a restart skips both picks and reuses the port and
        // its hold.
        if (m_port == 0) {
            const HeldPort held = holdQuietPort();
            m_port = held.port;
            m_portHold = held.fd;
        }
        // When no port could be held, the system picks one instead; m_portHold is then -1 and
        // nothing reserves the port while the service is down.
        if (m_port == 0)
            m_port = freePort();

        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVIK_ROOM_PORT"), QString::number(m_port));
        env.insert(QStringLiteral("TALVIK_ROOM_API_KEY"), m_apiKey);
        env.insert(QStringLiteral("TALVIK_ROOM_API_SECRET"), m_secret);
        m_process->setProcessEnvironment(env);
        // TALVIK_TEST_ROOM_LOG=1 shows the service's own lines beside the test's.
        const bool show = qEnvironmentVariable("TALVIK_TEST_ROOM_LOG") == QLatin1String("1");
        // Merged, Node's error lines land in `output` and so in m_error; when shown, they go
        // straight to the test's stderr and only standard output is read here.
        m_process->setProcessChannelMode(show ? QProcess::ForwardedErrorChannel : QProcess::MergedChannels);
        m_process->start(QStringLiteral("node"), {serverScript()});
        if (!m_process->waitForStarted(5000)) {
            m_error = QStringLiteral("could not start node");
            return false;
        }
        // Node loads its WebRTC stack for some 12 s when two busy cores run it beside other tests.
        QDeadlineTimer deadline(60000);
        QByteArray output;
        while (!deadline.hasExpired()) {
            // Each wait lasts at most 200 ms so the loop can notice the deadline or an early exit;
            // the output is gathered because the line may arrive in pieces.
            if (m_process->waitForReadyRead(200))
                output += m_process->readAll();
            if (output.contains("listening on")) {
                if (show) {
                    QProcess *process = m_process.get();
                    fputs(output.constData(), stderr);
                    // What was read so far is printed above, since readAll() has already taken it.
                    // The process is its own context object, so the connection ends when the
                    // process object is destroyed.
                    QObject::connect(process, &QProcess::readyRead, process,
                        [process] { fputs(process->readAll().constData(), stderr); });
                }
                return true;
            }
            // A script that has died will print no more, so leave now instead of waiting out the
            // minute.
            if (m_process->state() != QProcess::Running)
                break;
        }
        m_error = QStringLiteral("the room service did not start: ") + QString::fromUtf8(output.right(400));
        stop();
        return false;
    }

    void stop()
    {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            // It gets 3 seconds to end by itself and is then forced; waiting lets it give up the
            // port before the next start() needs it.
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
        }
        m_process.reset();
    }

    // Kills the service at once, as a crash would.
    void kill()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(3000);
        m_process.reset();
    }

    qint64 pid() const
    {
        return m_process ? m_process->processId() : 0;
    }
    bool running() const
    {
        return m_process && m_process->state() == QProcess::Running;
    }
    QString url() const
    {
        return QStringLiteral("ws://127.0.0.1:%1").arg(m_port);
    }
    int port() const
    {
        return m_port;
    }
    QString apiKey() const
    {
        return m_apiKey;
    }
    QString apiSecret() const
    {
        return m_secret;
    }
    QString error() const
    {
        return m_error;
    }

    QString token(const Grant &grant) const
    {
        return mint(grant, m_secret.toUtf8());
    }
    QString token(const QString &identity, const QString &room) const
    {
        return token(Grant{identity, identity, room});
    }
    QString adminToken(const QString &room) const
    {
        Grant grant{QStringLiteral("call-service"), QString(), room};
        grant.roomJoin = false;
        grant.roomAdmin = true;
        return token(grant);
    }
    // The address of one of the service's administration calls ("MutePublishedTrack", ...).
    QString adminUrl(const QString &method) const
    {
        return QStringLiteral("http://127.0.0.1:%1/twirp/livekit.RoomService/%2").arg(m_port).arg(method);
    }
    // A token signed with another secret.
    QString forgedToken(const QString &identity, const QString &room) const
    {
        // The issuer is still m_apiKey and the claims are the usual ones, so only the signature is
        // wrong.
        return mint(Grant{identity, identity, room}, QByteArrayLiteral("not-the-secret"));
    }

private:
    static QString randomHex(int bytes)
    {
        QByteArray raw(bytes, Qt::Uninitialized);
        // Fills whole 32-bit words, so `bytes` must be a multiple of 4 or the tail stays
        // uninitialised: 24 bytes are 6 words and give 48 hex digits.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
        return QString::fromLatin1(raw.toHex());
    }

    static int freePort()
    {
        QTcpServer probe;
        // Port 0 lets the system choose; the probe closes on return so that the service can bind
        // the port.
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QString mint(const Grant &grant, const QByteArray &secret) const
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject header{
            {QStringLiteral("alg"), QStringLiteral("HS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
        const QJsonObject video{{QStringLiteral("room"), grant.room}, {QStringLiteral("roomJoin"), grant.roomJoin},
            {QStringLiteral("canPublish"), true}, {QStringLiteral("canSubscribe"), true},
            {QStringLiteral("roomAdmin"), grant.roomAdmin}};
        const QJsonObject claims{{QStringLiteral("iss"), m_apiKey}, {QStringLiteral("sub"), grant.identity},
            {QStringLiteral("name"), grant.name}, {QStringLiteral("nbf"), now + grant.validFromOffset},
            {QStringLiteral("exp"), now + grant.validFromOffset + grant.validForSeconds},
            {QStringLiteral("video"), video}};
        const auto b64 = [](const QByteArray &bytes) {
            return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        // The signature covers these exact bytes and the same bytes go into the token, so the
        // order of the JSON keys does not matter.
        const QByteArray signingInput = b64(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
            + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256);
        return QString::fromLatin1(signingInput + '.' + b64(signature));
    }

    QString m_apiKey;
    QString m_secret;
    QString m_error;
    int m_port = 0;
    int m_portHold = -1; // keeps the port through a stop (holdQuietPort)
    std::unique_ptr<QProcess> m_process;
};

} // namespace testsupport
