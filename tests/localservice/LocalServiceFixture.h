#pragma once

// The local service as a separate process, and the app's server layer signed in against it. Every
// use of the server session's API (the stream's connect, sendText, fetchHistory, the callbacks) sits in
// this file, so a reshaped client API changes this file only.
#include "gen/ServiceClients.h"
#include "services/ServerSession.h"
#include "storage/PrefsStore.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace grpc {
class Channel;
}

namespace localtest {

// talvik-localservice started on 127.0.0.1 with a data folder of its own; its console lines are kept.
class ServiceProcess
{
public:
    explicit ServiceProcess(QString dataDir);
    ~ServiceProcess();

    // Starts the program (on free ports the first time, later on the same ones) and
    // waits for its "listening on" line. False when it did not come up.
    bool start(const QStringList &args = {QStringLiteral("--seed")});
    // Ends it with SIGTERM (it saves its state) and waits for the exit.
    void stop();
    // Ends it with SIGKILL at once: nothing is saved on the way out.
    void kill();
    // Stops it with SIGSTOP (its connections stay open, nothing answers) and lets it go on with SIGCONT.
    void pause();
    void resume();
    bool running() const;
    int exitCode() const;

    int port() const { return m_port; }
    // The HTTPS media side: "https://127.0.0.1:<port>".
    int httpsPort() const { return m_httpsPort; }
    QString httpsBase() const { return QStringLiteral("https://127.0.0.1:") + QString::number(m_httpsPort); }
    std::string certPem() const;
    // A TLS channel that trusts the service's certificate.
    std::shared_ptr<grpc::Channel> channel() const;

    // One console command on its stdin.
    void command(const QString &line);
    QStringList lines() const { return m_lines; }
    int countLines(const QString &part) const;
    // Runs the event loop until `count` lines holding `part` were printed.
    bool waitForLines(const QString &part, int count, int timeoutMs = 10000);

    const QString &dataDir() const { return m_dataDir; }

private:
    void holdPorts();
    void releasePorts();

    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    std::vector<int> m_heldPorts; // bound, not listening, while the program is down
    std::vector<int> m_keptPorts; // bound with reuse, never listening, for the fixture's life
    QString m_partial;
    QStringList m_lines;
    int m_port = 0;
    int m_httpsPort = 0;
    bool m_ending = false; // the test ends it: no word of it
};

// One signed-in app session: a server session on its own channel with every event it delivered.
// Tests reach the client only through these operations.
struct Session
{
    void connect();
    std::optional<model::Message> send(const QString &chatId, const QString &text);
    services::HistoryPage history(const QString &chatId, qint64 beforeSeq = 0, int limit = 0);
    QList<model::Chat> chats();
    void markRead(const QString &chatId, int count, qint64 upToSeq);
    void typing(const QString &chatId);
    void draft(const QString &chatId, const QString &text);
    services::Result<std::optional<model::LinkPreview>> unfurl(const QString &url);

    QString token;
    QString userId;
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<services::LiveEventSink> sink; // outlives the client
    std::unique_ptr<services::ServerSession> client;
    // "message:<chat>:<id>:<text>", "read:<chat>:<reader>:<seq>", "typing:...", "draft:...",
    // "react:<chat>:<id>:<emoji>=<count>,...", "moderation:<chat>:<target>:<action>",
    // "ring:<chat>:<kind>:<caller>:<mode>", "activity:<user>:<kind>:<title>"
    QStringList events;
    int reconnects = 0;
    int slowmodeSeconds = -1;
    int writeBans = 0;

    int count(const QString &event) const { return int(events.count(event)); }
    bool waitFor(const QString &event, int timeoutMs = 10000) const;
};

// Signs in with the auth stub's Login (on a channel of its own) and builds the server client on
// another channel; the live stream is not opened yet.
std::unique_ptr<Session> signIn(ServiceProcess &service, const QString &email, const QString &password);
// The same for a token got otherwise (a second factor, a registration).
std::unique_ptr<Session> sessionFor(ServiceProcess &service, const QString &token, const QString &userId);

// The event text of a new message.
QString messageEvent(const QString &chatId, const model::Message &message);

// The wire stubs with a bearer token, for calls the client has no operation for.
struct RawClients
{
    std::unique_ptr<gen::AuthServiceClient> auth;
    std::unique_ptr<gen::ChatServiceClient> chat;
};
RawClients rawClients(const ServiceProcess &service, const QString &token);

} // namespace localtest
