#include "app/windows/AppRun.h"

#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QStringDecoder>

namespace app {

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

int runWindows(WindowFacility &facility)
{
    WindowHost *main = facility.startMain();
    if (!main || !main->view()->rootObject())
        return 1;
    // Secondary windows never keep the process alive: the main window decides.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(main, &WindowHost::closed, qApp, [] { QCoreApplication::exit(0); });
    return QGuiApplication::exec();
}

} // namespace app
