#pragma once

#include "models/Activity.h"
#include "state/StatePorts.h"
#include "state/auth/AuthHost.h"
#include "state/auth/AuthServerHooks.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace grpc {
class ChannelInterface;
}
namespace util {
class Clock;
}
namespace services {
class ActivityService;
class MediaCache;
class NotifyService;
class Sfx;
class ServerSession;
class UpdateService;
} // namespace services

namespace storage {
class AuthTokenStore;
class PrefsStore;
} // namespace storage
class QNetworkAccessManager;

namespace state {
class AppState;
class AuthController;
class SharedDrafts;
} // namespace state

namespace app {

class NotesWiring;
class SessionBackend;
class SessionMediaBackend;
class StickerSessionBackend;
class AdminSessionBackend;
class GuildSessionBackend;
class StateEventSink;

// A window's application state made and wired to the service: the state object, the session controller, the
// server client with its live events routed to the state's handlers, the desktop notifications and sounds,
// and the session restore. It returns at once; everything that needs the network happens afterwards.
class ConnectedState : public QObject, private state::AuthHost, private state::AuthServerHooks
{
    Q_OBJECT
public:
    struct Options
    {
        bool subWindow = false;
        util::Clock *clock = nullptr; // null: real time
        storage::PrefsStore *prefs = nullptr; // null: the process's store
        storage::AuthTokenStore *tokens = nullptr; // null: the process's token store
        std::shared_ptr<grpc::ChannelInterface> channel; // null: the service host
        state::SnapshotStore *snapshots = nullptr; // null: the session's offline store
        bool desktop = true; // desktop notifications and sounds (off in tests)
        std::optional<bool> showTestCodes;
        // The HTTPS side of the service (media, uploads): empty for the service host; tests name a local one.
        QString httpsBase;
        // TLS settings of those requests; none: the development build's certificate, else the system's roots.
        std::optional<QSslConfiguration> httpsSsl;
        // The store folder of downloaded media; empty: the shared one under the temporary folder.
        QString mediaDir;
        // Polls what plays on the computer and reports it as the own activity (main window only).
        bool activity = true;
        // The release check of the main window, on the HTTPS side above; none: with the desktop parts.
        std::optional<bool> updates;
        // Opens the call stack's library off the loop a little after sign-in; none: with the desktop parts.
        std::optional<bool> mediaPreload;
        // The process's composer drafts, shared by its windows; null: this window's drafts are its own.
        state::SharedDrafts *drafts = nullptr;
    };

    explicit ConnectedState(Options options, QObject *parent = nullptr);
    ~ConnectedState() override;

    state::AppState &app() { return *m_appRef; }
    // Hands the state object to the window's root, which then owns it; this object must be destroyed first.
    std::unique_ptr<state::AppState> takeApp();
    state::AuthController &auth() { return *m_auth; }
    // None when the server client could not be built (the state then works offline).
    services::ServerSession *session() { return m_session.get(); }
    // The release check of the main window (none in secondary windows and tests).
    services::UpdateService *updates() { return m_update.get(); }
    // The window's download cache of server media (avatars, pictures); the views reach it through the
    // window's image provider.
    services::MediaCache *mediaCache() { return m_mediaCache.get(); }
    // What plays on the computer, reported as the own activity; the main window only.
    services::ActivityService *activity() { return m_activity.get(); }
    // Uploads, sends, playback and transcription of recorded notes.
    NotesWiring *notes() { return m_notes.get(); }

    // Runs the session restore and, once it ends signed in, connects, loads the chat list and syncs guilds; the
    // own activity and the release check start once the window is signed in.
    void start();

    // The web administration panel: its address base, and a single sign-on code for this session (none on
    // any failure).
    QString httpsBase() const;
    QCoro::Task<std::optional<QString>> mintStaffCode();

signals:
    // Every time the restore's completion step ran (tests follow the start with it).
    void restoreFinished();

private:
    // state::AuthHost
    void notify() override;
    void showToast(const QString &text) override;
    void hydrateOwnFromAuthUser() override;
    QCoro::Task<void> setOwnAvatarPhoto(QByteArray bytes, QString ext) override;
    QString ownAvatarUrl() const override;
    void loadFromServer() override;
    QCoro::Task<void> clearSession() override;
    // state::AuthServerHooks
    QCoro::Task<void> setMyUserId(QString userId) override;
    void setE2eeAccountKey(QString password, QString userId) override;
    QCoro::Task<void> publishE2eeKeys() override;
    void connect() override;
    void reconnect() override;

    QCoro::Task<> restoreThenLoad();
    void onAuthChanged();
    void startSignedInServices();
    void resyncAfterReconnect();
    void makeMedia();
    void wireOwnProfile();
    void broadcastOwnActivity(const model::Activity &activity);
    QCoro::Task<> resyncAll();
    // The staff capability that opens the case queue.
    static constexpr qint64 kStaffQueueCap = 1;

    class Account;
    class Desktop;
    class Snapshots;
    class Windows;

    Options m_options;
    std::unique_ptr<state::AppState> m_app;
    state::AppState *m_appRef = nullptr; // alive until after this object, also once taken
    std::unique_ptr<state::AuthController> m_auth;
    std::unique_ptr<Account> m_account;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<Snapshots> m_snapshots;
    std::unique_ptr<Windows> m_windows;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<services::UpdateService> m_update;
    std::unique_ptr<StateEventSink> m_sink;
    std::unique_ptr<services::ServerSession> m_session;
    std::unique_ptr<QNetworkAccessManager> m_mediaNetwork;
    std::unique_ptr<services::MediaCache> m_mediaCache;
    std::unique_ptr<StickerSessionBackend> m_stickerBackend; // after the media cache it uploads through
    std::unique_ptr<AdminSessionBackend> m_adminBackend; // likewise
    std::unique_ptr<GuildSessionBackend> m_guildBackend; // likewise
    std::unique_ptr<services::ActivityService> m_activity;
    std::unique_ptr<SessionBackend> m_backend;
    std::unique_ptr<SessionMediaBackend> m_mediaBackend;
    std::unique_ptr<NotesWiring> m_notes;
    bool m_wasSignedIn = false;
};

} // namespace app
