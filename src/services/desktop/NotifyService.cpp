/*
 * Sends desktop notifications over D-Bus without waiting for the answers. init() has to succeed
 * first: it checks that a daemon answers, subscribes to its signals and sets m_ready, without
 * which show() and cancel() send nothing. The id of a notification arrives only with the reply to
 * show() and is then filed under its chat, where cancel() finds it. Replies can be overtaken by
 * events, so each request remembers m_seq and m_owner as they were when it was sent, and its reply
 * is judged by them.
 */
#include "services/desktop/NotifyService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

Q_LOGGING_CATEGORY(lcNotify, "app.services.notify")

namespace services {

NotifyService::NotifyService(QObject *parent)
    : QObject(parent)
{ }

NotifyService::~NotifyService() = default;

QCoro::Task<> NotifyService::init()
{
    if (m_ready)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // init() may be called again after a failure; the flag keeps this line from being logged
        // each time.
        if (!m_triedWithoutBus)
            qCInfo(lcNotify).noquote() << "[NotifyService] no session bus: desktop notifications are off";
        m_triedWithoutBus = true;
        co_return;
    }
    QPointer self(this);
    const bool answered = co_await readCapabilities();
    // m_ready is tested again because two overlapping calls can both be waiting here, and the
    // second must not subscribe twice.
    if (!self || !answered || m_ready)
        co_return;
    const QString service = QString::fromLatin1(kService);
    bus.connect(service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(quint32, quint32)));
    m_watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotifyService::onOwnerChanged);
    m_ready = true;
}

QCoro::Task<bool> NotifyService::readCapabilities()
{
    QPointer self(this);
    // Remembered before the wait, to tell afterwards whether the answer still comes from the
    // current daemon.
    const quint64 owner = m_owner;
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities"));
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(QDBusConnection::sessionBus().asyncCall(ask, 2000));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    if (!self)
        co_return false;
    if (watcher->isError()) {
        qCInfo(lcNotify).noquote() << "[NotifyService] no notification service:" << watcher->error().name();
        co_return false;
    }
    // An answer from an earlier owner leaves m_bodyMarkup alone, but still counts as an answer for
    // the caller.
    if (owner == m_owner) {
        const QDBusPendingReply<QStringList> reply = *watcher;
        // A reply of an unexpected type also turns up as an error here and means no markup.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    }
    co_return true;
}

void NotifyService::onOwnerChanged()
{
    // Another daemon (or none): our ids mean nothing there, and its capabilities may differ.
    ++m_owner;
    // m_cancelledUpTo is kept, since it holds our own sequence numbers and not ids of the daemon.
    m_shownByChat.clear();
    m_bodyMarkup = false;
    QCoro::Task<bool> reading = readCapabilities(); // runs on by itself; it fails only by a log line
    Q_UNUSED(reading);
}

void NotifyService::onNotificationClosed(quint32 id, quint32 reason)
{
    Q_UNUSED(reason);
    // The signal names only the id, so every chat's list is searched; an unknown id matches
    // nothing. Lists that become empty are erased to keep the hash from growing.
    for (auto it = m_shownByChat.begin(); it != m_shownByChat.end();) {
        it->removeAll(id);
        it = it->isEmpty() ? m_shownByChat.erase(it) : std::next(it);
    }
}

void NotifyService::show(const QString &title, const QString &body, const QString &chatId, const QString &channel)
{
    Q_UNUSED(channel);
    if (!m_ready)
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zelmor-chat"));
    // Message texts are plain text: a daemon that reads markup gets them escaped, any other one as they are.
    QString shownBody = body;
    // The ampersand has to be replaced first: "a<b" becomes "a&lt;b", while the reverse order
    // would escape it again to "a&amp;lt;b".
    if (m_bodyMarkup) {
        shownBody.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    }
    // The casts fix the D-Bus types the call's signature demands. Zero means that no earlier
    // notification is replaced, and -1 leaves the display time to the daemon.
    notify << QCoreApplication::applicationName() << quint32(0) << QString() << title << shownBody << QStringList()
           << hints << qint32(-1);
    const quint64 seq = ++m_seq;
    const quint64 owner = m_owner;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, chatId, seq, owner] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        // A notification without a chat stays on screen but is not tracked, as cancel() could not
        // name it.
        if (reply.isError() || chatId.isEmpty() || owner != m_owner)
            return;
        // The chat was opened while the notification was on its way: close it at once.
        if (seq <= m_cancelledUpTo.value(chatId, 0))
            close(reply.value());
        else
            m_shownByChat[chatId].push_back(reply.value());
    });
}

void NotifyService::cancel(const QString &chatId)
{
    const QList<quint32> ids = m_shownByChat.take(chatId);
    if (!m_ready)
        return;
    // Covers requests still unanswered: if the latest show() was number 7, its late reply is
    // closed because 7 <= 7, while number 8 is kept.
    m_cancelledUpTo.insert(chatId, m_seq);
    for (const quint32 id : ids)
        close(id);
}

void NotifyService::close(quint32 id)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("CloseNotification"));
    message << id;
    // The reply is not looked at; the id has already left our records.
    QDBusConnection::sessionBus().asyncCall(message);
}

} // namespace services
