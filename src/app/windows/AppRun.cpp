#include "app/windows/AppRun.h"

#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/guilds/GuildVoice.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// The write end the signal handler wakes the loop through (the only thing a handler may safely do).
int g_signalWrite = -1;

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalWrite, &byte, 1);
}

// SIGTERM and SIGINT (a logout, `kill`, Ctrl+C) close the main window as the user would, so the app leaves
// the way a closed window leaves it: the voice room left, the hand-over socket and the folder lock given back.
void closeOnStopSignals(WindowHost *main)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    g_signalWrite = fds[1];
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, main);
    QObject::connect(notifier, &QSocketNotifier::activated, main, [main, fd = fds[0]] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = ::read(fd, bytes, sizeof bytes);
        main->close();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

QStringList decodeArguments(int argc, const char *const *argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(argv[i]));
        out << (decoder.hasError() ? QString() : text);
    }
    return out;
}

int runWindows(WindowFacility &facility, std::function<QCoro::Task<void>()> beforeQuit)
{
    WindowHost *main = facility.startMain();
    if (!main || !main->view()->rootObject())
        return 1;
    // Secondary windows never keep the process alive: the main window decides.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(main, &WindowHost::closed, qApp, [beforeQuit] {
        if (!beforeQuit) {
            QCoreApplication::exit(0);
            return;
        }
        // A service that does not answer keeps nobody waiting long.
        QTimer::singleShot(kQuitGraceMs, qApp, [] { QCoreApplication::exit(0); });
        state::detach(
            [](QCoro::Task<void> work) -> QCoro::Task<void> {
                co_await std::move(work);
                QCoreApplication::exit(0);
            }(beforeQuit()),
            QStringLiteral("Quit"));
    });
    closeOnStopSignals(main);
    return QGuiApplication::exec();
}

QCoro::Task<void> leaveBeforeQuit(QPointer<state::AppState> app)
{
    state::GuildVoice *voice = app ? state::GuildVoice::of(app->guilds()) : nullptr;
    if (voice && voice->joined())
        co_await voice->leaveVoice();
}

} // namespace app
