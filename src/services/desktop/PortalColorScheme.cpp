/*
 * Asks the desktop portal for the colour scheme with one blocking D-Bus call, strips the variant
 * wrapping from the answer and compares the number with the value for dark.
 */
#include "services/desktop/PortalColorScheme.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace services {

namespace {

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // A value that is no D-Bus variant passes through unchanged, and at most three layers are
    // removed.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

bool portalPrefersDark(const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the calling thread for up to timeoutMs.
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    bool ok = false;
    // A value that is not a number clears `ok`, so it cannot count as dark.
    const uint scheme = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    return ok && scheme == 1;
}

} // namespace services
