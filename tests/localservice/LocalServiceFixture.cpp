/*
 * Runs the local service as a child process and talks to it through the client's own gRPC code. A
 * started process prints its ports; a channel is then made from the port and the certificate in
 * the data directory, and signing in over it yields a Session whose calls block until answered.
 * Live events pass from the session's stream through a recorder into a list of short texts, which
 * tests wait on. The program's output and the events both arrive through the Qt event loop, so a
 * wait has to keep that loop running.
 */
#include "LocalServiceFixture.h"

#include "services/AuthInterceptor.h"
#include "services/ChatOperations.h"
#include "services/FailureStyle.h"
#include "services/GrpcChannel.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "support/TestPorts.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>

#include <future>

#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace localtest {

namespace {

// gRPC 1.51 shares one callback completion queue between every channel of the process and shuts it
// down when the last one goes, racing with calls still being torn down. One channel that never
// goes, used once, keeps it alive for the whole run.
void keepCallbackQueueAlive()
{
    // A static initialiser runs once per process, so later fixtures pay nothing. The channel, stub
    // and call objects are left allocated on purpose: deleting the channel would undo what it is
    // kept for.
    static const bool kept = [] {
        auto *channel = new std::shared_ptr<grpc::Channel>(
            grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
        auto *stub = new grpc::GenericStub(*channel);
        auto *context = new grpc::ClientContext;
        // Nothing needs to answer on that port. The deadline of one millisecond ends the call
        // quickly, and its status is ignored, because making the call is all that counts.
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(1));
        grpc::Slice empty(std::string{});
        auto *request = new grpc::ByteBuffer(&empty, 1);
        auto *response = new grpc::ByteBuffer;
        std::promise<void> done;
        stub->UnaryCall(context, "/keep.Alive/Ping", grpc::StubOptions(), request, response,
            [&done](grpc::Status) { done.set_value(); });
        // The callback refers to the local promise, so the initialiser must not return before the
        // callback has run.
        done.get_future().wait();
        return true;
    }();
    (void)kept;
}

} // namespace

// Has to run before any channel of the test is made, so that the kept channel is there when the
// others go. The program itself starts only with start().
ServiceProcess::ServiceProcess(QString dataDir)
    : m_dataDir(std::move(dataDir))
{
    keepCallbackQueueAlive();
}

// The order matters: stop() may bind the ports again, so they are released after it. The kept
// ports are closed last, as they belong to the fixture for its whole life.
ServiceProcess::~ServiceProcess()
{
    stop();
    releasePorts();
    for (const int fd : m_keptPorts)
        ::close(fd);
}

void ServiceProcess::holdPorts()
{
    // While the program is down its ports stay bound here, so another test's service picking a free port cannot
    // take one before the restart that reuses them (the kept ones are held already).
    releasePorts();
    if (!m_keptPorts.empty())
        return;
    // A port of 0 or less is not known yet and is skipped. One that cannot be bound is skipped
    // too, without failing the stop.
    for (const int port : {m_port, m_httpsPort}) {
        if (port <= 0)
            continue;
        if (const int fd = testsupport::holdPort(port); fd >= 0)
            m_heldPorts.push_back(fd);
    }
}

// Clearing the list lets this be called repeatedly. Closing the same number twice could close a
// descriptor opened since.
void ServiceProcess::releasePorts()
{
    for (const int fd : m_heldPorts)
        ::close(fd);
    m_heldPorts.clear();
}

// Can be called again after stop() or kill(): the process object is new, while the ports, the data
// directory and the lines read so far stay. Extra arguments follow the standard ones. On false the
// destructor still ends a program that is running.
bool ServiceProcess::start(const QStringList &args)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output comes in chunks that may break inside a line, so the rest is kept for the next chunk.
    // After "ready\nlisten" the list gains "ready" and "listen" waits for its end.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] {
        m_partial += QString::fromUtf8(m_process->readAllStandardOutput());
        qsizetype end;
        while ((end = m_partial.indexOf(u'\n')) >= 0) {
            m_lines.append(m_partial.left(end));
            m_partial.remove(0, end + 1);
        }
    });
    // A program that ends while the test still needs it says how, in the test's output: by a signal or its exit
    // code, and its last lines ("stopping" when something outside the test ended it with SIGTERM or SIGINT).
    m_ending = false;
    QProcess *process = m_process.get();
    // A process that start() has since replaced is ignored, as is one that stop() or kill() is
    // ending.
    QObject::connect(process, &QProcess::finished, process, [this, process](int code, QProcess::ExitStatus status) {
        if (m_ending || process != m_process.get())
            return;
        // Straight to stderr: the app tests' message handlers would count it as the app's own warning.
        const QStringList last = m_lines.mid(std::max<qsizetype>(0, m_lines.size() - 5));
        // At most the last five lines are shown: with 12 lines read, those from index 7 on.
        std::fprintf(stderr, "talvik-localservice on port %d ended by itself: %s %d; its last lines: %s\n", m_port,
            status == QProcess::CrashExit ? "signal" : "exit code", code,
            last.join(QStringLiteral(" | ")).toLocal8Bit().constData());
    });
    // Counted before the launch because lines of earlier runs are still in the list. After one run
    // the count is 1, so a restart waits for the second such line and is not satisfied by the old
    // one.
    const int listening = countLines(QStringLiteral("listening on "));
    // Ports held for the fixture's life, beside the program listening on them (or, when none is free below the
    // outgoing range, the program's own picks, held while it is down).
    for (int *port : {&m_port, &m_httpsPort}) {
        // A port picked by an earlier start is used again, so clients made before a restart find
        // the service at the same address.
        if (*port != 0)
            continue;
        const testsupport::HeldPort held = testsupport::holdQuietPort();
        *port = held.port;
        if (held.fd >= 0)
            m_keptPorts.push_back(held.fd);
    }
    // Ports held while the program was down must be free before it is launched, or it could not
    // bind them.
    releasePorts();
    m_process->start(QStringLiteral(TALVIK_LOCALSERVICE_BIN),
        QStringList{QStringLiteral("--data"), m_dataDir, QStringLiteral("--port"), QString::number(m_port),
            QStringLiteral("--https-port"), QString::number(m_httpsPort)}
            + args);
    // Allows 5 seconds for the launch and 30 for the line that says the service is listening. The
    // second wait ends early if the program exits.
    if (!m_process->waitForStarted(5000) || !waitForLines(QStringLiteral("listening on "), listening + 1, 30000))
        return false;
    static const QRegularExpression portRe(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression httpsRe(QStringLiteral("media on https://127\\.0\\.0\\.1:(\\d+)"));
    for (const QString &line : m_lines) {
        if (const auto match = portRe.match(line); match.hasMatch())
            m_port = match.captured(1).toInt();
        if (const auto match = httpsRe.match(line); match.hasMatch())
            m_httpsPort = match.captured(1).toInt();
    }
    return m_port > 0;
}

// Asks the program to end and waits up to 10 seconds with the event loop running, so its last
// lines are still read. Only then is it killed. The ports are held at the end, when the program no
// longer has them.
void ServiceProcess::stop()
{
    if (!running())
        return;
    // Set before the signals, so the finished handler does not report this end as unexpected.
    m_ending = true;
    ::kill(pid_t(m_process->processId()), SIGTERM);
    ::kill(pid_t(m_process->processId()), SIGCONT); // a paused one ends too
    (void)QTest::qWaitFor([this] { return m_process->state() == QProcess::NotRunning; }, 10000);
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    holdPorts();
}

// Ends the program without letting it shut down in order, as a crash would, so a test can see what
// a restart finds in the data directory. It works on a paused program too.
void ServiceProcess::kill()
{
    if (!running())
        return;
    m_ending = true;
    m_process->kill();
    m_process->waitForFinished(10000);
    holdPorts();
}

// A stopped program keeps its ports and connections open but answers nothing, so clients meet
// silence and not a closed connection. It still counts as running.
void ServiceProcess::pause()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void ServiceProcess::resume()
{
    if (running())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

// A process that is still starting counts as running as well.
bool ServiceProcess::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Gives -1 before the first start.
int ServiceProcess::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

std::string ServiceProcess::certPem() const
{
    QFile file(m_dataDir + QStringLiteral("/cert.pem"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// Uses the port and the certificate as they are at the time of the call, so it belongs after a
// successful start().
std::shared_ptr<grpc::Channel> ServiceProcess::channel() const
{
    return services::makeChannel(
        services::ChannelTarget{"127.0.0.1:" + std::to_string(m_port), certPem(), "localhost"});
}

// Needs a started process. The line goes to the program's standard input and is written as the
// event loop runs, so a test should wait for the line the command prints before relying on its
// effect.
void ServiceProcess::command(const QString &line)
{
    m_process->write((line + u'\n').toUtf8());
}

// Counts lines and not occurrences, over all runs since the fixture was made. An unfinished last
// line is not included.
int ServiceProcess::countLines(const QString &part) const
{
    int count = 0;
    for (const QString &line : m_lines)
        count += line.contains(part) ? 1 : 0;
    return count;
}

// The count is a total and not the number of new lines, so a test waiting for a repeated line has
// to ask for one more than it has seen. The wait also ends when the program does, hence the second
// count, which decides the result.
bool ServiceProcess::waitForLines(const QString &part, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return countLines(part) >= count || !running(); }, timeoutMs)
        && countLines(part) >= count;
}

// Opens the stream that live events come through. The other calls work without it, but waitFor()
// has nothing to find until it is open.
void Session::connect()
{
    client->stream().connect();
}

// A refused send is logged and comes back as an empty optional, which is how tests check that
// writing was not allowed.
std::optional<model::Message> Session::send(const QString &chatId, const QString &text)
{
    const auto result = QCoro::waitFor(client->chats().sendText(chatId, text));
    services::logFailure("sendText", result);
    return result.value;
}

// A failed call comes back as an empty page, so a test that must tell the two apart has to use the
// client directly.
services::HistoryPage Session::history(const QString &chatId, qint64 beforeSeq, int limit)
{
    return QCoro::waitFor(client->chats().fetchHistory(chatId, beforeSeq, limit))
        .value.value_or(services::HistoryPage{});
}

QList<model::Chat> Session::chats()
{
    return QCoro::waitFor(client->chats().fetchChats()).value.value_or(QList<model::Chat>{});
}

services::Result<std::optional<model::LinkPreview>> Session::unfurl(const QString &url)
{
    return QCoro::waitFor(client->chats().unfurlLink(url));
}

// Only logs a failure, like typing() and draft() below; a test sees the effect through another
// session's events or chats.
void Session::markRead(const QString &chatId, int count, qint64 upToSeq)
{
    services::logFailure("markRead", QCoro::waitFor(client->chats().markRead(chatId, count, upToSeq)));
}

void Session::typing(const QString &chatId)
{
    services::logFailure("sendTyping", QCoro::waitFor(client->chats().sendTyping(chatId)));
}

void Session::draft(const QString &chatId, const QString &text)
{
    services::logFailure("setDraft", QCoro::waitFor(client->chats().setDraft(chatId, text)));
}

// Looks for the whole text among all events recorded so far, so one that arrived before the call
// counts too.
bool Session::waitFor(const QString &event, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return events.contains(event); }, timeoutMs);
}

// Gives "message:g4:m1:hi" for a text "hi" with id m1 in chat g4; a missing id or text leaves its
// place empty. All three values are filled in by one arg() call, so a "%1" inside a message's text
// is not replaced.
QString messageEvent(const QString &chatId, const model::Message &message)
{
    return QStringLiteral("message:%1:%2:%3")
        .arg(chatId, message.id.value_or(QString()), message.text.value_or(QString()));
}

namespace {

// Writes the live events a test looks for as short texts.
class EventRecorder final : public services::LiveEventSink
{
public:
    // Keeps a plain pointer, since the Session owns the recorder and has to outlive its use.
    explicit EventRecorder(Session *session)
        : m_s(session)
    { }
    void onEvent(const services::LiveEvent &event) override
    {
        // Picks the overload of take() that fits the event's type.
        std::visit([this](const auto &e) { take(e); }, event);
    }

private:
    void take(const services::MessageEvent &e) { m_s->events.append(messageEvent(e.chatId, e.message)); }
    void take(const services::ReadEvent &e)
    {
        m_s->events.append(QStringLiteral("read:%1:%2:%3").arg(e.chatId, e.readerId).arg(e.upToSeq));
    }
    void take(const services::TypingEvent &e)
    {
        m_s->events.append(QStringLiteral("typing:%1:%2:%3:%4").arg(e.chatId, e.userName, e.userId, e.action));
    }
    void take(const services::DraftEvent &e)
    {
        m_s->events.append(QStringLiteral("draft:%1:%2").arg(e.chatId, e.text));
    }
    // Lists the reactions in the order the event has them, such as "a=2,b=1"; with none left the
    // last part is empty.
    void take(const services::ReactEvent &e)
    {
        QStringList counts;
        for (const model::Reaction &r : e.reactions)
            counts << r.e + QLatin1Char('=') + QString::number(r.n);
        m_s->events.append(QStringLiteral("react:%1:%2:%3").arg(e.chatId, e.messageId, counts.join(u',')));
    }
    void take(const services::ModerationEvent &e)
    {
        m_s->events.append(QStringLiteral("moderation:%1:%2:%3").arg(e.chatId, e.targetUserId, e.action));
    }
    void take(const services::RingEvent &e)
    {
        m_s->events.append(QStringLiteral("ring:%1:%2:%3:%4").arg(e.chatId, e.kind, e.callerId, e.mode));
    }
    void take(const services::ActivityEvent &e)
    {
        m_s->events.append(QStringLiteral("activity:%1:%2:%3").arg(e.userId, e.activity.kind, e.activity.title));
    }
    // Flags are written as 0 or 1, for example "voice:gch_voice:u2:present=1:muted=0:streaming=0".
    void take(const services::VoiceEvent &e)
    {
        const model::VoiceState &v = e.state;
        m_s->events.append(QStringLiteral("voice:%1:%2:present=%3:muted=%4:streaming=%5")
                               .arg(v.channelId, v.userId)
                               .arg(int(v.present))
                               .arg(int(v.muted))
                               .arg(int(v.streaming)));
    }
    // This and the next two leave no text: reconnects and write bans are counted, and of the slow
    // mode only the latest seconds are kept.
    void take(const services::ReconnectedEvent &) { ++m_s->reconnects; }
    void take(const services::SlowModeEvent &e) { m_s->slowmodeSeconds = e.seconds; }
    void take(const services::WriteBannedEvent &) { ++m_s->writeBans; }
    // Takes the event types that have no overload of their own, so a new type compiles and is
    // ignored until one is added.
    template <typename Other> void take(const Other &) { }

    Session *m_s;
};

} // namespace

// Returns null when the login is refused or brings no token, so tests assert on the pointer before
// using it. The login itself goes out with an empty token, as there is none yet.
std::unique_ptr<Session> signIn(ServiceProcess &service, const QString &email, const QString &password)
{
    auto auth = services::buildAuthClient([] { return QString(); }, service.channel());
    wire::LoginRequest request;
    request.set_email(email.toStdString());
    request.set_password(password.toStdString());
    const auto reply = QCoro::waitFor(auth->login(request));
    if (!reply.ok() || reply.value.token().empty()) {
        qWarning().noquote() << "sign-in failed:" << reply.code()
                             << QString::fromStdString(reply.status.error_message());
        return nullptr;
    }
    return sessionFor(
        service, QString::fromStdString(reply.value.token()), QString::fromStdString(reply.value.user().id()));
}

// Builds a session from a token alone, without a login. The live stream is not opened here; that
// is left to connect().
std::unique_ptr<Session> sessionFor(ServiceProcess &service, const QString &token, const QString &userId)
{
    auto session = std::make_unique<Session>();
    session->token = token;
    session->userId = userId;

    // The session lives on the heap, so this pointer stays good when the unique_ptr is returned.
    // The token is read through it at each request, so a test that changes the session's token
    // changes what is sent next.
    Session *s = session.get();
    session->sink = std::make_unique<EventRecorder>(s);
    services::ServerSession::Options options;
    options.tokenProvider = [s] { return s->token; };
    options.callbacks.events = session->sink.get();
    options.channel = service.channel();
    // Each session has its own preferences, so two accounts in one test process do not share them.
    options.prefs = &session->prefs;
    session->client = std::make_unique<services::ServerSession>(std::move(options));
    session->client->setMyUserId(session->userId);
    return session;
}

// Gives the generated clients directly, for tests that need the exact gRPC status or a request the
// session would not build. Both share one channel, and the token is copied, so it stays fixed for
// their lifetime, unlike a session's.
RawClients rawClients(const ServiceProcess &service, const QString &token)
{
    const auto channel = service.channel();
    const gen::ServiceClient::Interceptors interceptors{
        std::make_shared<services::AuthInterceptor>([token] { return token; })};
    return RawClients{std::make_unique<gen::AuthServiceClient>(channel, gen::CallOptions{}, interceptors),
        std::make_unique<gen::ChatServiceClient>(channel, gen::CallOptions{}, interceptors)};
}

} // namespace localtest
