#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class QDBusConnection;

namespace services {

// Desktop notifications through the freedesktop notification service on the session bus. A notification of
// a chat is closed again when the chat is opened. Nothing here reports failures: without a session bus or a
// notification service it does nothing (one log line).
class NotifyService : public QObject
{
    Q_OBJECT
public:
    explicit NotifyService(QObject *parent = nullptr);
    ~NotifyService() override;

    // Checks for the notification service once; later calls after a success do nothing.
    QCoro::Task<> init();
    bool ready() const { return m_ready; }

    // Shows one notification (nothing before init has succeeded).
    void show(const QString &title, const QString &body, const QString &chatId, const QString &channel);
    // Closes the shown notifications of a chat.
    void cancel(const QString &chatId);

    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

private:
    void close(quint32 id);

    bool m_ready = false;
    quint64 m_seq = 0;
    QHash<QString, quint64> m_cancelledUpTo;
    bool m_triedWithoutBus = false;
    QHash<QString, QList<quint32>> m_shownByChat;
};

} // namespace services
