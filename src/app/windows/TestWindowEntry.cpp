/*
 * Builds a window from a JSON envelope: it connects the optional channel, loads the view and
 * applies the options last, because the controls' init also shows the window. False comes back
 * when the envelope asks for failure or the view does not load.
 */
#include "app/windows/TestWindowEntry.h"

#include "app/AppInfo.h"
#include "app/windows/WindowChannel.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"

#include <QPointer>

namespace app {

bool runTestWindow(WindowHost &host, const QJsonObject &envelope)
{
    if (envelope.value(QStringLiteral("fail")).toBool())
        return false; // lets tests see a failing entry
    WindowOptions options;
    // A missing or non-numeric value takes its default: an envelope with only "width": 500 gives
    // 500 × 240.
    options.size = QSize(
        envelope.value(QStringLiteral("width")).toInt(320), envelope.value(QStringLiteral("height")).toInt(240));
    options.minimumSize = QSize(100, 80);
    options.title = QStringLiteral("Zelmor Chat");
    options.frameless = envelope.value(QStringLiteral("frameless")).toBool(true);
    options.alwaysOnTop = envelope.value(QStringLiteral("onTop")).toBool(false);
    options.skipTaskbar = envelope.value(QStringLiteral("skipTaskbar")).toBool(false);
    // With "aspect": 2 and the default size, init first asks for 320 × 240, then corrects the
    // height to 160.
    options.aspectRatio = envelope.value(QStringLiteral("aspect")).toDouble(0);
    host.controls()->setInterceptClose(envelope.value(QStringLiteral("interceptClose")).toBool(false));
    const QString name = envelope.value(QStringLiteral("channel")).toString();
    if (!name.isEmpty()) {
        // The host is the channel's parent, so the channel lives no longer than the host. The
        // controls are held weakly, as the channel does not own them.
        auto *channel = new WindowChannel(name, &host);
        QObject::connect(channel, &WindowChannel::received, channel,
            [channel, controls = QPointer(host.controls())](const QString &method, const QJsonObject &arguments) {
                // The answer goes to every other end of the name, not just to the one that asked.
                if (method == QLatin1String("ping"))
                    channel->invoke(QStringLiteral("pong"), arguments);
                else if (method == QLatin1String("window_close") && controls)
                    controls->forceClose();
            });
    }
    if (!host.load(
            QUrl(testWindowUrl()), {{QStringLiteral("label"), envelope.value(QStringLiteral("label")).toString()}}))
        return false;
    host.controls()->init(options);
    return true;
}

void registerTestWindow(WindowFacility &facility)
{
    facility.registerEntry(WindowKind::Test, &runTestWindow);
}

} // namespace app
