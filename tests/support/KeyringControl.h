#pragma once

// Locks and unlocks the throw-away login keyring of a keyring test (talvik_add_keyring_test): the
// lock goes through the Secret Service, the unlock through a replacing gnome-keyring-daemon fed the
// empty password the keyring was made with, so no prompt is ever answered.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace keyringtest {

inline const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

inline QDBusMessage secretCall(const QString &path, const QString &iface, const QString &name, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, iface, name);
    message.setArguments(args);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
}

inline bool loginLocked()
{
    const QDBusMessage reply = secretCall(kLogin, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}

// True once the login collection reports itself locked.
inline bool lockLogin()
{
    const QList<QDBusObjectPath> objects{QDBusObjectPath(kLogin)};
    secretCall(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("Lock"), {QVariant::fromValue(objects)});
    return loginLocked();
}

// True once the login collection reports itself unlocked again.
inline bool unlockLogin()
{
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--replace"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted(10000))
        return false;
    daemon.write("\n");
    daemon.closeWriteChannel();
    daemon.waitForFinished(10000);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A call while the name is between the two daemons would have the bus start a third, locked one.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"))) {
            QThread::msleep(50);
            continue;
        }
        const QDBusMessage reply = secretCall(kLogin, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && !qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool())
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace keyringtest
