#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QDBusConnection;
class QDBusServiceWatcher;

namespace services {

// Desktop notifications through the freedesktop notification service on the session bus. A notification of
// a chat is closed again when the chat is opened. Nothing here reports failures: without a session bus or a
// notification service it does nothing (one log line).
//
// Bodies are escaped only for a daemon that announces "body-markup"; any other daemon shows them as they
// are. The ids of shown notifications are the daemon's: they are forgotten when the daemon says a
// notification closed and all at once when the daemon's bus name changes owner (a restarted daemon hands
// the same numbers to other applications).
class NotifyService : public QObject
{
    Q_OBJECT
public:
    explicit NotifyService(QObject *parent = nullptr);
    ~NotifyService() override;

    // Checks for the notification service once; later calls after a success do nothing.
    QCoro::Task<> init();
    bool ready() const { return m_ready; }
    bool bodyMarkup() const { return m_bodyMarkup; }

    // Shows one notification (nothing before init has succeeded).
    void show(const QString &title, const QString &body, const QString &chatId, const QString &channel);
    // Closes the shown notifications of a chat.
    void cancel(const QString &chatId);

    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

private slots:
    void onNotificationClosed(quint32 id, quint32 reason);

private:
    // Asks the daemon for its capabilities; false when it does not answer.
    QCoro::Task<bool> readCapabilities();
    void onOwnerChanged();
    void close(quint32 id);

    bool m_ready = false;
    bool m_bodyMarkup = false;
    quint64 m_seq = 0;
    quint64 m_owner = 0; // counts the daemon's owner changes: an answer of an earlier owner names no id of ours
    QHash<QString, quint64> m_cancelledUpTo;
    bool m_triedWithoutBus = false;
    QHash<QString, QList<quint32>> m_shownByChat;
    QDBusServiceWatcher *m_watcher = nullptr;
};

} // namespace services
