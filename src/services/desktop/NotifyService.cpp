#include "services/desktop/NotifyService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

Q_LOGGING_CATEGORY(lcNotify, "app.services.notify")

namespace services {

NotifyService::NotifyService(QObject *parent) : QObject(parent) {}

NotifyService::~NotifyService() = default;

QCoro::Task<> NotifyService::init()
{
    if (m_ready)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!m_triedWithoutBus)
            qCInfo(lcNotify).noquote() << "[NotifyService] no session bus: desktop notifications are off";
        m_triedWithoutBus = true;
        co_return;
    }
    QPointer self(this);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("GetCapabilities"));
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(ask, 2000));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    if (!self)
        co_return;
    if (watcher->isError()) {
        qCInfo(lcNotify).noquote() << "[NotifyService] no notification service:" << watcher->error().name();
        co_return;
    }
    m_ready = true;
}

void NotifyService::show(const QString &title, const QString &body, const QString &chatId, const QString &channel)
{
    Q_UNUSED(channel);
    if (!m_ready)
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zelmor-chat"));
    // Message texts are shown as plain text: the body is not markup.
    QString plainBody = body;
    plainBody.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    notify << QCoreApplication::applicationName() << quint32(0) << QString() << title << plainBody << QStringList()
           << hints << qint32(-1);
    const quint64 seq = ++m_seq;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, chatId, seq] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isError() || chatId.isEmpty())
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
    m_cancelledUpTo.insert(chatId, m_seq);
    for (const quint32 id : ids)
        close(id);
}

void NotifyService::close(quint32 id)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("CloseNotification"));
    message << id;
    QDBusConnection::sessionBus().asyncCall(message);
}

} // namespace services
