#pragma once

#include "services/result/Result.h"
#include "state/AccountPrefs.h"
#include "state/StatePorts.h"
#include "util/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace storage {
class PrefsStore;
}

namespace state {

class SharedDrafts;

// What every topic of a window's state may use: the ports to the world outside, the clock, the signed-in
// account and its preferences, the toast line, the window's foreground and visibility flags and the change
// counters views follow. It knows no topic.
class StateContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
public:
    struct Ports
    {
        ChatBackend *backend = nullptr; // none: every server step is skipped
        SnapshotStore *snapshots = nullptr;
        Notifier *notifier = nullptr;
        SoundPlayer *sounds = nullptr;
        WindowControllers *windows = nullptr;
        AccountInfo *account = nullptr;
        storage::PrefsStore *prefs = nullptr;
        util::Clock *clock = nullptr; // the real clock when none
        bool subWindow = false;
        SharedDrafts *drafts = nullptr; // the process's drafts of all its windows; none: this window's own
    };

    explicit StateContext(Ports ports, QObject *parent = nullptr);
    ~StateContext() override;

    // Ports.
    ChatBackend *backend() const { return m_ports.backend; }
    void setBackend(ChatBackend *backend) { m_ports.backend = backend; }
    SnapshotStore *snapshots() const { return m_ports.snapshots; }
    Notifier *notifier() const { return m_ports.notifier; }
    SoundPlayer *sounds() const { return m_ports.sounds; }
    WindowControllers *windows() const { return m_ports.windows; }
    storage::PrefsStore *prefs() const { return m_ports.prefs; }
    AccountInfo *account() const { return m_ports.account; }
    util::Clock &clock() const { return *m_ports.clock; }
    bool subWindow() const { return m_ports.subWindow; }
    SharedDrafts *sharedDrafts() const { return m_ports.drafts; }

    // The signed-in account and its own preferences.
    bool signedIn() const;
    QString myUserId() const;
    QString myName() const;
    qint64 writeUntilMs() const;
    // The signed-in account or its own profile changed.
    void announceAccount() { emit accountChanged(); }
    AccountPrefs &accountPrefs() { return m_accountPrefs; }
    const AccountPrefs &accountPrefs() const { return m_accountPrefs; }

    // Change counters: a batch of changes of one area raises its counter once.
    quint64 chatsRev() const { return m_chatsRev; }
    quint64 msgsRev() const { return m_msgsRev; }
    quint64 tagsRev() const { return m_tagsRev; }
    quint64 localeRev() const { return m_localeRev; }
    quint64 bumpChats();
    void bumpMsgs();
    void bumpTags();
    void bumpLocale();

    // The window.
    bool appForeground() const { return m_appForeground; }
    void setAppForeground(bool on);
    bool chatVisible() const { return m_chatVisible; }
    void setChatVisible(bool on);
    bool disposed() const { return m_disposed; }
    void dispose();
    // The live stream to the service is up (true until it is first seen down).
    bool online() const { return m_online; }
    void setOnline(bool on);

    // Toast line: 2.4 s after the last call.
    const QString &toast() const { return m_toast; }
    void showToast(const QString &text);
    void clearToast();

    // Background server write: awaited here, a failure printed as "[AppState] <label> failed: <error>".
    void bg(const QString &label, QCoro::Task<services::VoidResult> operation);
    // A server write whose failure the user sees: false and the toast "Не удалось сохранить".
    QCoro::Task<bool> mutate(QString label, QCoro::Task<services::VoidResult> operation);

    qint64 nowMs() const { return m_ports.clock->nowMs(); }
    qint64 nowUnix() const { return nowMs() / 1000; }
    QString nowDate() const; // local "yyyy-MM-dd" (year unpadded)
    QString nowTime() const; // local "HH:mm"

    static constexpr int kToastMs = 2400;

signals:
    void chatsRevChanged();
    void msgsRevChanged();
    void tagsRevChanged();
    void localeRevChanged();
    void toastChanged();
    void appForegroundChanged();
    void chatVisibleChanged();
    void onlineChanged();
    void disposing();
    void accountChanged();

private:
    Ports m_ports;
    AccountPrefs m_accountPrefs;
    quint64 m_chatsRev = 0;
    quint64 m_msgsRev = 0;
    quint64 m_tagsRev = 0;
    quint64 m_localeRev = 0;
    bool m_appForeground = true;
    bool m_chatVisible = true;
    bool m_disposed = false;
    bool m_online = true;
    QString m_toast;
    util::TimerHandle m_toastTimer;
};

} // namespace state
