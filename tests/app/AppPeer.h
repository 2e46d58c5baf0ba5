#pragma once

// A second app process for window tests: this test program run again with a peer test's filter, driven line
// by line over its standard input and answering with "peer: ..." lines.
#include "LocalAppHarness.h"

#include "services/GrpcChannel.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryFile>
#include <QTest>

#include <poll.h>
#include <signal.h>

#include <iostream>
#include <memory>
#include <string>

namespace apptest {

inline void peerSay(const std::string &line)
{
    std::cout << "peer: " << line << std::endl;
}

// In the peer process: the channel to the test's service and the account to sign in with, from the
// environment the test gave it.
inline LocalApp::ChannelMaker peerChannel()
{
    QFile cert(qEnvironmentVariable("TALVIK_PEER_CERT"));
    if (!cert.open(QIODevice::ReadOnly))
        return {};
    const std::string pem = cert.readAll().toStdString();
    const std::string target = "127.0.0.1:" + qEnvironmentVariable("TALVIK_PEER_PORT").toStdString();
    return [target, pem] { return services::makeChannel(services::ChannelTarget{target, pem, "localhost"}); };
}
inline Account peerAccount()
{
    return Account{qEnvironmentVariable("TALVIK_PEER_EMAIL"), qEnvironmentVariable("TALVIK_PEER_PASSWORD")};
}

// In the peer process: the scene graph a window draws with, "opengl" or "software" ("other" for any else).
inline std::string peerSceneGraph(QQuickWindow *window)
{
    const QSGRendererInterface::GraphicsApi api = window->rendererInterface()->graphicsApi();
    if (api == QSGRendererInterface::OpenGL)
        return "opengl";
    return api == QSGRendererInterface::Software ? "software" : "other";
}

// In the peer process: hands each command line but "quit" to `serve`, the app running while none waits;
// returns at "quit" or at the end of the input.
template <class Serve> void servePeerCommands(Serve serve)
{
    for (;;) {
        pollfd in{0, POLLIN, 0};
        if (::poll(&in, 1, 5) <= 0) {
            QCoreApplication::processEvents();
            continue;
        }
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit")
            return;
        serve(line);
    }
}

// In the peer process: the app signed in with the chat open, having said "ready"; none, with the reason said,
// when it could not get there.
inline std::unique_ptr<LocalApp> peerAppInChat(const QString &chatId)
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return nullptr;
    }
    auto app = std::make_unique<LocalApp>(channel);
    // A peer starts beside the test's own window and often a second peer: its waits allow for a busy machine.
    const char *failed = !app->window()            ? "failed window"
        : !app->signInDirect(peerAccount(), 30000) ? "failed sign-in"
        : !app->openChat(chatId, 30000)            ? "failed open"
                                                   : nullptr;
    if (failed) {
        const QString open = app->window() ? app->appState().nav()->active() : QString();
        peerSay(std::string(failed) + (open.isEmpty() ? "" : " (" + open.toStdString() + " open)"));
        return nullptr;
    }
    peerSay("ready");
    return app;
}

// servePeerCommands for commands of a verb and the rest of the line after one space.
template <class Serve> void servePeerVerbs(Serve serve)
{
    servePeerCommands([&](const std::string &line) {
        const QString command = QString::fromStdString(line);
        serve(command.section(u' ', 0, 0), command.section(u' ', 1));
    });
}

// The peer process as seen from the test.
class Peer
{
public:
    // `readyMs`: how long its start and sign-in may take (longer for a peer that draws with software GL).
    bool start(LocalService &service, const Account &account, const char *filter, int readyMs = 30000)
    {
        if (!m_cert.open())
            return false;
        m_cert.write(QByteArray::fromStdString(service.certPem()));
        m_cert.flush();
        env.insert(QStringLiteral("TALVIK_PEER_CERT"), m_cert.fileName());
        env.insert(QStringLiteral("TALVIK_PEER_PORT"), QString::number(service.port()));
        env.insert(QStringLiteral("TALVIK_PEER_HTTPS"), service.httpsBase());
        env.insert(QStringLiteral("TALVIK_PEER_EMAIL"), account.email);
        env.insert(QStringLiteral("TALVIK_PEER_PASSWORD"), account.password);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("peer: ")))
                    m_answers << line.mid(6);
                else if (qEnvironmentVariableIsSet("TALVIK_PEER_ECHO"))
                    std::cerr << "peer| " << line.toStdString() << std::endl;
            }
        });
        m_process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
        if (!m_process.waitForStarted(10000)) {
            m_why = QStringLiteral("did not start: ") + m_process.errorString();
            return false;
        }
        const QString said = answer(readyMs);
        if (said == QLatin1String("ready"))
            return true;
        m_why = !said.isEmpty()                         ? QStringLiteral("said ") + said
            : m_process.state() == QProcess::NotRunning ? QStringLiteral("ended with %1").arg(m_process.exitCode())
                                                        : QStringLiteral("said nothing");
        return false;
    }
    // Why start() failed, for the test's message.
    QString why() const { return m_why; }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    // Ends the peer at once with SIGKILL, as a crash would: nothing runs on its way out.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Holds the peer still and lets it go on (SIGSTOP, SIGCONT), as a machine that sleeps a moment would.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    // Extra environment for the peer, set before start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    void send(const QString &command) { m_process.write((command + u'\n').toUtf8()); }
    // The next answer, the app of this process running meanwhile; empty on time-out.
    QString answer(int timeoutMs = 15000)
    {
        if (!QTest::qWaitFor([&] { return !m_answers.isEmpty(); }, timeoutMs))
            return {};
        return m_answers.takeFirst();
    }
    QString ask(const QString &command, int timeoutMs = 15000)
    {
        send(command);
        return answer(timeoutMs);
    }

private:
    QTemporaryFile m_cert;
    QProcess m_process;
    QStringList m_answers;
    QString m_why;
};

} // namespace apptest
