#include "app/session/ConnectedState.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "app/session/AdminSessionBackend.h"
#include "app/session/GuildSessionBackend.h"
#include "app/session/NotesWiring.h"
#include "app/session/SessionBackend.h"
#include "app/session/SessionMediaBackend.h"
#include "app/session/StaffPanelSignOn.h"
#include "app/session/StateEventSink.h"
#include "app/session/StickerSessionBackend.h"
#include "services/AuthInterceptor.h"
#include "services/E2eeHooks.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "services/account/AccountRecords.h"
#include "services/activity/ActivityService.h"
#include "services/activity/MediaActivityProvider.h"
#include "services/desktop/NotifyService.h"
#include "services/desktop/Sfx.h"
#include "services/http/HttpsEndpoint.h"
#include "services/media/MediaCache.h"
#include "services/media/MediaHost.h"
#include "services/media/MediaStore.h"
#include "services/offline/OfflineStore.h"
#include "services/playback/PlaybackService.h"
#include "services/rtc/RoomBackend.h"
#include "services/update/UpdateService.h"
#include "state/AppState.h"
#include "state/StateContext.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"
#include "state/media/PlaybackState.h"
#include "state/settings/ChatBackground.h"
#include "state/settings/PreferencesState.h"
#include "storage/PrefsStore.h"
#include "util/Clock.h"
#include "util/ServiceHost.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>

#include <exception>

Q_LOGGING_CATEGORY(lcBootstrap, "app.state.bootstrap")

namespace app {

namespace {

// From sign-in to opening the media stack: past the first signed-in screen's frames.
constexpr std::chrono::seconds kMediaPreloadDelay{3};

// A song's bytes for its tags: the address signed afresh, fetched over the session's TLS settings.
// The host is a parameter, so the coroutine keeps its own copy while it waits.
QCoro::Task<QString> playableMedia(services::MediaHost host, QString url)
{
    co_return co_await host.playableMediaUrl(std::move(url));
}

QCoro::Task<services::PlaybackService::FetchResult> fetchTrackBytes(services::MediaHost host, QString url)
{
    services::PlaybackService::FetchResult out;
    const services::HttpsEndpoint &endpoint = host.endpoint();
    if (!endpoint.network)
        co_return out;
    const QUrl signedUrl(co_await host.playableMediaUrl(std::move(url)));
    if (!endpoint.isServiceUrl(signedUrl))
        co_return out;
    services::ReplyPtr reply(endpoint.network->get(endpoint.request(signedUrl)));
    QNetworkReply *raw = reply.get();
    QObject::connect(
        raw, &QNetworkReply::downloadProgress, raw, [raw, max = endpoint.maxDownloadBytes](qint64 got, qint64) {
            if (got > max)
                raw->abort();
        });
    co_await services::replyFinished(reply.get());
    out.status = services::httpStatus(reply.get());
    if (reply->error() == QNetworkReply::NoError)
        out.body = reply->readAll();
    co_return out;
}

} // namespace

using Status = state::AuthController::AuthStatus;

// The signed-in account as the state sees it.
class ConnectedState::Account final : public state::AccountInfo
{
public:
    explicit Account(ConnectedState &owner)
        : m_owner(owner)
    { }
    bool signedIn() const override { return m_owner.m_auth && m_owner.m_auth->status() == Status::SignedIn; }
    QString userId() const override { return user() ? user()->id : QString(); }
    QString userName() const override { return user() ? user()->name : QString(); }
    qint64 writeUntilMs() const override { return user() ? user()->writeUntil : 0; }
    QString username() const override { return user() ? user()->username : QString(); }
    QStringList usernames() const override { return user() ? user()->usernames : QStringList(); }

private:
    const model::AuthUser *user() const
    {
        if (!signedIn() || !m_owner.m_auth->user())
            return nullptr;
        return &*m_owner.m_auth->user();
    }
    ConnectedState &m_owner;
};

// Desktop notifications and the two message sounds.
class ConnectedState::Desktop final : public state::Notifier, public state::SoundPlayer
{
public:
    Desktop(util::Clock *clock)
        : m_sfx({clock, {}, {}})
    {
        auto ready = m_notify.init();
        Q_UNUSED(ready); // not awaited: notifications start working once the service answers
    }
    void show(const QString &title, const QString &body, const QString &chatId, const QString &channel) override
    {
        m_notify.show(title, body, chatId, channel);
    }
    void cancel(const QString &chatId) override { m_notify.cancel(chatId); }
    void send() override { m_sfx.send(); }
    void incoming() override { m_sfx.incoming(); }
    // The ringing sound comes with the call windows.
    void startIncomingRing() override { }
    void stopIncomingRing() override { }

private:
    services::NotifyService m_notify;
    services::Sfx m_sfx;
};

// The offline snapshots of the signed-in account, through the session: texts opened on this device go to disk
// in the form they arrived in, never in the clear. Without a session nothing is stored.
class ConnectedState::Snapshots final : public state::SnapshotStore
{
public:
    explicit Snapshots(ConnectedState &owner)
        : m_owner(owner)
    { }
    void use(QString userId) override
    {
        if (auto *session = this->session())
            session->offline().use(userId);
    }
    QCoro::Task<> saveChats(std::vector<model::Json> chats) override
    {
        if (auto *session = this->session())
            co_await session->offline().saveChats(std::move(chats));
    }
    QCoro::Task<std::optional<std::vector<model::Json>>> loadChats() override
    {
        auto *session = this->session();
        if (!session)
            co_return std::nullopt;
        co_return co_await session->offline().loadChats();
    }
    QCoro::Task<> saveHistory(QString chatId, std::vector<model::Message> messages) override
    {
        if (auto *session = this->session())
            co_await session->saveHistorySnapshot(std::move(chatId), std::move(messages));
    }
    QCoro::Task<std::optional<std::vector<model::Json>>> loadHistory(QString chatId) override
    {
        auto *session = this->session();
        if (!session)
            co_return std::nullopt;
        auto messages = co_await session->loadHistorySnapshot(std::move(chatId));
        if (!messages)
            co_return std::nullopt;
        std::vector<model::Json> list;
        list.reserve(messages->size());
        for (const auto &m : *messages)
            list.push_back(m.toJson());
        co_return list;
    }
    QCoro::Task<> clear() override
    {
        if (auto *session = this->session())
            co_await session->offline().clear();
    }
    void writeOutbox(std::vector<model::Json> entries) override
    {
        if (auto *session = this->session())
            session->offline().writeOutbox(entries);
    }
    QCoro::Task<> settleOutbox() override
    {
        if (auto *session = this->session())
            co_await session->offline().settleOutbox();
    }
    std::vector<model::Json> readOutbox() override
    {
        auto *session = this->session();
        return session ? session->offline().readOutbox() : std::vector<model::Json>();
    }

private:
    services::ServerSession *session() const { return m_owner.m_session.get(); }
    ConnectedState &m_owner;
};

// The secondary windows come with their own views; until then a request is a log line.
class ConnectedState::Windows final : public state::WindowControllers
{
public:
    bool presentIncoming(const QString &chatId, const QString &name, const QString &mode) override
    {
        qCInfo(lcBootstrap).noquote().nospace()
            << "[AppState] incoming-call window requested: " << chatId << " " << mode << " " << name;
        return false; // the in-window overlay shows the ring
    }
    void closeIncoming() override { qCInfo(lcBootstrap).noquote() << "[AppState] incoming-call window closed"; }
    void focusCall() override { qCInfo(lcBootstrap).noquote() << "[AppState] call window focus requested"; }
};

namespace {

// Fetches an uploaded background back the way the chat shows it: a fresh signature, then the media cache.
QCoro::Task<state::ChatBackground::FetchedBack> fetchBackgroundBack(
    services::MediaHost host, QPointer<services::MediaCache> cache, QString path)
{
    state::ChatBackground::FetchedBack back;
    const QString url = co_await host.freshMediaUrl(path);
    if (host.mediaUrlStale(url)) {
        back.failedStage = QStringLiteral("sign");
        back.error = QStringLiteral("resign returned no signature");
        co_return back;
    }
    if (!cache) {
        back.failedStage = QStringLiteral("fetch");
        back.error = QStringLiteral("the window closed");
        co_return back;
    }
    const services::Result<QByteArray> fetched = co_await cache->bytes(url);
    if (!fetched.ok() || !fetched.value) {
        back.failedStage = fetched.code > 0 && fetched.message.startsWith(QLatin1String("MediaFetchException"))
            ? QStringLiteral("HTTP %1").arg(fetched.code)
            : QStringLiteral("fetch");
        back.error = fetched.message;
        co_return back;
    }
    back.bytes = *fetched.value;
    co_return back;
}

QCoro::Task<std::optional<QStringList>> setBlockedVia(QPointer<state::AuthController> auth, QString userId, bool on)
{
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->account()->setBlocked(userId, on);
}

// The own profile's and the account pages' calls: free coroutines, so nothing they use lives in a closure.
QCoro::Task<std::optional<QString>> uploadVia(QPointer<services::MediaCache> media, QByteArray bytes, QString ext)
{
    if (!media)
        co_return std::nullopt;
    const services::Result<QString> uploaded = co_await media->host().uploadBytes(std::move(bytes), ext);
    if (!uploaded.ok() || !uploaded.value)
        co_return std::nullopt;
    co_return *uploaded.value;
}

QCoro::Task<state::OwnProfileState::SaveAnswer> saveProfileVia(
    QPointer<state::AuthController> auth, services::ProfileUpdate profile)
{
    state::OwnProfileState::SaveAnswer answer;
    if (!auth)
        co_return answer;
    std::optional<model::AuthUser> saved = co_await auth->account()->updateProfile(std::move(profile));
    if (!auth)
        co_return answer;
    answer.ok = saved.has_value();
    answer.user = std::move(saved);
    if (!answer.ok)
        answer.error = auth->error();
    co_return answer;
}

QCoro::Task<std::optional<services::UsernameCheck>> checkUsernameVia(
    QPointer<state::AuthController> auth, QString username)
{
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->account()->checkUsername(username);
}

QCoro::Task<std::optional<QString>> changePasswordVia(
    QPointer<state::AuthController> auth, QString current, QString next)
{
    if (!auth)
        co_return QStringLiteral("Не удалось изменить пароль");
    co_return co_await auth->account()->changePassword(current, next);
}

QCoro::Task<std::optional<QString>> deleteAccountVia(QPointer<state::AuthController> auth, QString password)
{
    if (!auth)
        co_return QStringLiteral("Не удалось удалить аккаунт");
    co_return co_await auth->account()->deleteAccount(password);
}

QCoro::Task<QList<model::SessionInfo>> listSessionsVia(QPointer<state::AuthController> auth)
{
    if (!auth)
        co_return QList<model::SessionInfo>{};
    co_return co_await auth->account()->listSessions();
}

QCoro::Task<QList<model::SessionInfo>> revokeSessionVia(QPointer<state::AuthController> auth, QString id)
{
    if (!auth)
        co_return QList<model::SessionInfo>{};
    co_return co_await auth->account()->revokeSession(id);
}

QCoro::Task<std::optional<services::TotpEnrollment>> enrollTotpVia(QPointer<state::AuthController> auth)
{
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->account()->enrollTotp();
}

QCoro::Task<bool> totpVia(QPointer<state::AuthController> auth, QString code, bool enable)
{
    if (!auth)
        co_return false;
    if (enable)
        co_return co_await auth->account()->confirmTotp(code);
    co_return co_await auth->account()->disableTotp(code);
}

QCoro::Task<std::optional<QStringList>> listBlockedVia(QPointer<state::AuthController> auth)
{
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->account()->listBlocked();
}

} // namespace

ConnectedState::ConnectedState(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_account = std::make_unique<Account>(*this);
    m_snapshots = std::make_unique<Snapshots>(*this);
    m_windows = std::make_unique<Windows>();
    if (m_options.desktop)
        m_desktop = std::make_unique<Desktop>(m_options.clock);

    state::AppState::Ports ports;
    ports.snapshots = m_options.snapshots ? m_options.snapshots : m_snapshots.get();
    ports.notifier = m_desktop.get();
    ports.sounds = m_desktop.get();
    ports.account = m_account.get();
    ports.windows = m_windows.get();
    ports.prefs = m_options.prefs ? m_options.prefs : &storage::PrefsStore::instance();
    ports.clock = m_options.clock;
    ports.subWindow = m_options.subWindow;
    ports.drafts = m_options.drafts;
    m_app = std::make_unique<state::AppState>(ports);
    m_appRef = m_app.get();

    state::AuthController::Deps deps;
    deps.host = this;
    deps.prefs = ports.prefs;
    deps.tokens = m_options.tokens;
    deps.clock = m_options.clock;
    deps.channel = m_options.channel;
    deps.showTestCodes = m_options.showTestCodes;
    m_auth = std::make_unique<state::AuthController>(std::move(deps));
    // Blocking goes through the account's session.
    {
        QPointer<state::AuthController> auth(m_auth.get());
        m_appRef->blocks()->setCalls([auth](QString userId, bool on) { return setBlockedVia(auth, userId, on); },
            [auth] { return listBlockedVia(auth); });
    }

    // The server client; a failure leaves the state working offline.
    try {
        m_sink = std::make_unique<StateEventSink>(*m_appRef, m_auth.get());
        m_sink->setOnResubscribed([this] { resyncAfterReconnect(); });
        services::TalvikCallbacks callbacks;
        callbacks.events = m_sink.get();
        QPointer<state::AuthController> auth(m_auth.get());
        services::ServerSession::Options session;
        session.tokenProvider = [auth] { return auth ? auth->token() : QString(); };
        session.callbacks = std::move(callbacks);
        session.channel = m_options.channel;
        session.clock = m_options.clock;
        session.prefs = ports.prefs; // the store this window was given
        m_session = std::make_unique<services::ServerSession>(std::move(session));
        m_backend = std::make_unique<SessionBackend>(*m_session);
        m_appRef->setBackend(m_backend.get());
        m_auth->setServerHooks(this);
        m_session->permanentBan()->setOnBanned([auth] {
            if (auth)
                state::detach(auth->lockPermanentlyBanned(), QStringLiteral("AppState"));
        });
        // The window shows whether the service is reached: the header's connecting line, the pending marks.
        QPointer<state::StateContext> context(m_appRef->context());
        m_session->stream().setOnOnline([context](bool on) {
            if (context)
                context->setOnline(on);
        });
        m_session->stream().connect(); // nothing without a token: the restore leads to the real connection
    } catch (const std::exception &error) {
        qCWarning(lcBootstrap).noquote().nospace()
            << "[AppState] server client failed: " << QString::fromUtf8(error.what());
        m_backend.reset();
        m_session.reset();
        m_appRef->setBackend(nullptr);
    }

    if (!m_options.subWindow)
        QObject::connect(m_auth.get(), &state::AuthController::changed, this, &ConnectedState::onAuthChanged);

    makeMedia();
    wireOwnProfile();
    if (m_session) {
        m_stickerBackend = std::make_unique<StickerSessionBackend>(*m_session, m_mediaCache.get(), m_auth.get());
        m_appRef->stickers()->setBackend(m_stickerBackend.get());
        m_adminBackend = std::make_unique<AdminSessionBackend>(*m_session, m_mediaCache.get(), m_auth.get());
        m_appRef->admin()->setBackend(m_adminBackend.get());
        // Guilds and comment threads.
        m_guildBackend = std::make_unique<GuildSessionBackend>(*m_session, m_mediaCache.get());
        m_appRef->guilds()->setBackend(m_guildBackend.get());
        m_appRef->discussion()->setBackend(m_guildBackend.get());
    }

    // Main window: what plays on the computer becomes the own activity while its switch is on.
    if (!m_options.subWindow && m_options.activity) {
        QPointer<state::PreferencesState> prefs(m_appRef->preferences());
        util::Clock &clock = m_options.clock ? *m_options.clock : util::Clock::system();
        auto provider
            = services::MediaActivityProvider::forMpris([prefs] { return prefs && prefs->actSpotify(); }, clock);
        m_activity = std::make_unique<services::ActivityService>(
            std::vector<std::shared_ptr<services::ActivityProvider>>{provider},
            [this](const model::Activity &activity) { broadcastOwnActivity(activity); }, clock);
    }

    // Main window: the release check waits while a call runs.
    if (!m_options.subWindow && m_options.updates.value_or(m_options.desktop)) {
        m_network = std::make_unique<QNetworkAccessManager>();
        auto updates = services::UpdateService::Options::defaults(*m_network);
        if (!m_options.httpsBase.isEmpty())
            updates.endpoint.baseUrl = m_options.httpsBase;
        if (m_options.clock)
            updates.endpoint.clock = m_options.clock;
        if (m_options.httpsSsl)
            updates.endpoint.ssl = m_options.httpsSsl;
        m_update = std::make_unique<services::UpdateService>(std::move(updates));
        m_update->setIsBusy([this] { return m_appRef->calls()->inCall(); });
    }

    // Settings: the manual release check and the media cache behind "clear cache".
    {
        state::SettingsState *settings = m_appRef->settings();
        QPointer<services::UpdateService> update(m_update.get());
        settings->setUpdateChecker([update]() -> QCoro::Task<state::SettingsState::UpdateCheck> {
            return [](QPointer<services::UpdateService> service) -> QCoro::Task<state::SettingsState::UpdateCheck> {
                if (!service)
                    co_return state::SettingsState::UpdateCheck::Failed;
                co_await service->recheck();
                if (!service || !service->lastCheckAnswered())
                    co_return state::SettingsState::UpdateCheck::Failed;
                co_return service->available() ? state::SettingsState::UpdateCheck::Available
                                               : state::SettingsState::UpdateCheck::UpToDate;
            }(update);
        });
        QPointer<services::MediaCache> cache(m_mediaCache.get());
        settings->setCacheClearer([cache]() -> QCoro::Task<> {
            return [](QPointer<services::MediaCache> media) -> QCoro::Task<> {
                if (media)
                    co_await media->clear();
            }(cache);
        });
        if (!m_options.mediaDir.isEmpty())
            settings->setCacheFolder(m_options.mediaDir);
    }
}

ConnectedState::~ConnectedState()
{
    m_notes.reset();
    m_activity.reset();
    m_appRef->dispose();
    m_appRef->setBackend(nullptr);
    m_appRef->media()->setBackend(nullptr);
    m_mediaBackend.reset();
    m_backend.reset();
    m_appRef->stickers()->setBackend(nullptr);
    m_stickerBackend.reset();
    m_appRef->admin()->setBackend(nullptr);
    m_adminBackend.reset();
    m_appRef->guilds()->setBackend(nullptr);
    m_appRef->discussion()->setBackend(nullptr);
    m_guildBackend.reset();
    m_update.reset();
    m_session.reset(); // the stream ends before the sink and the state it feeds
    m_sink.reset();
    m_mediaCache.reset();
    m_auth.reset();
    m_app.reset();
}

void ConnectedState::makeMedia()
{
    QPointer<state::AuthController> auth(m_auth.get());
    m_mediaNetwork = std::make_unique<QNetworkAccessManager>();
    services::HttpsEndpoint endpoint
        = services::HttpsEndpoint::service(*m_mediaNetwork, [auth] { return auth ? auth->token() : QString(); });
    if (!m_options.httpsBase.isEmpty())
        endpoint.baseUrl = m_options.httpsBase;
    if (m_options.clock)
        endpoint.clock = m_options.clock;
    endpoint.ssl = m_options.httpsSsl;
    // Songs play and show their tags from the media side of this service, wherever it listens.
    const QUrl mediaBase(endpoint.baseUrl);
    m_appRef->playback()->service()->setMediaOrigin(mediaBase.host(), mediaBase.port(443));
    if (!endpoint.ssl && util::isLocalServiceBuild()) {
        // The development build trusts the local service's own certificate, as its channel does.
        QFile pem(util::localServiceCertPath());
        if (pem.open(QIODevice::ReadOnly)) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
            endpoint.ssl = ssl;
        }
    }
    auto store = m_options.mediaDir.isEmpty() ? std::make_shared<services::MediaStore>()
                                              : std::make_shared<services::MediaStore>(m_options.mediaDir);
    m_mediaCache = std::make_unique<services::MediaCache>(services::MediaHost(endpoint), std::move(store));
    m_appRef->playback()->service()->setSigner(
        [host = services::MediaHost(endpoint)](QString url) { return playableMedia(host, std::move(url)); });
    m_appRef->playback()->service()->setFetcher(
        [host = services::MediaHost(endpoint)](QString url) { return fetchTrackBytes(host, std::move(url)); });
    // Uploads, polls, GIFs and translation of the state go through the same session and host.
    m_mediaBackend = std::make_unique<SessionMediaBackend>(m_session.get(), endpoint);
    m_appRef->media()->setBackend(m_mediaBackend.get());
    NotesWiring::Options notes;
    notes.endpoint = endpoint;
    notes.session = [this] { return m_session.get(); };
    notes.token = [auth]() -> QCoro::Task<std::optional<QString>> {
        if (!auth || auth->token().isEmpty())
            co_return std::nullopt;
        co_return auth->token();
    };
    notes.httpsBase = m_options.httpsBase;
    notes.ssl = endpoint.ssl;
    // Notes play in the window's player: one clip at a time, shown in the capsule.
    notes.player = m_appRef->playback()->service();
    m_notes = std::make_unique<NotesWiring>(std::move(notes), *m_appRef->notes());
    // A picture still refused after its re-signing: a fresh chat list brings freshly signed addresses.
    QPointer<state::AppState> app(m_appRef);
    m_mediaCache->setOnForbidden([app] {
        if (app)
            app->onMediaForbidden();
    });
    // A custom chat background: uploaded through the host, then fetched back through the media cache.
    state::ChatBackground::Ports background;
    const services::MediaHost host(endpoint);
    background.upload = [host](QByteArray bytes, QString ext) { return host.uploadBytes(std::move(bytes), ext); };
    QPointer<services::MediaCache> cache(m_mediaCache.get());
    background.fetchBack = [host, cache](QString path) { return fetchBackgroundBack(host, cache, std::move(path)); };
    if (auto *chatBackground = m_appRef->findChild<state::ChatBackground *>())
        chatBackground->setPorts(std::move(background));
}

void ConnectedState::broadcastOwnActivity(const model::Activity &activity)
{
    const QString me = m_account->userId();
    if (!me.isEmpty())
        m_appRef->live()->onRemoteActivity(me, activity); // the own profile shows it like anyone's
    if (m_session && m_account->signedIn())
        state::detach(
            [](services::ServerSession *session, model::Activity a) -> QCoro::Task<> {
                (void)co_await session->chats().setActivity(std::move(a)); // its failure is the table's line
            }(m_session.get(), activity),
            QStringLiteral("ActivityService"));
}

std::unique_ptr<state::AppState> ConnectedState::takeApp()
{
    return std::move(m_app);
}

void ConnectedState::start()
{
    if (m_auth->status() == Status::SignedIn)
        startSignedInServices();
    state::detach(restoreThenLoad());
}

// The own activity and the release offer show only in the signed-in window: the sign-in card polls no player
// and does not wait for the release check's TLS and name look-up; both start once the window is signed in.
// So does the media stack of calls: its library is opened on a worker thread once the first signed-in screen has
// had time to draw, so neither the start nor the first call waits for it.
void ConnectedState::startSignedInServices()
{
    if (m_activity && !m_activity->running())
        m_activity->start();
    if (m_update)
        state::detach(m_update->checkOnce(), QStringLiteral("UpdateService"));
    if (m_options.mediaPreload.value_or(m_options.desktop))
        QTimer::singleShot(kMediaPreloadDelay, this, [] { rtc::preloadBackend(); });
}

QCoro::Task<> ConnectedState::restoreThenLoad()
{
    QPointer self(this);
    co_await m_auth->restore();
    if (!self)
        co_return;
    // The chat list loaded when the session became signed in (loadFromServer), on whichever attempt.
    if (m_auth->status() == Status::SignedIn)
        connect();
    emit restoreFinished();
}

void ConnectedState::onAuthChanged()
{
    const bool signedIn = m_auth->status() == Status::SignedIn;
    if (signedIn == m_wasSignedIn)
        return;
    if (signedIn) {
        connect();
        startSignedInServices();
    }
    m_wasSignedIn = signedIn;
}

void ConnectedState::resyncAfterReconnect()
{
    state::detach(resyncAll());
}

QCoro::Task<> ConnectedState::resyncAll()
{
    QPointer self(this);
    co_await m_appRef->live()->resyncAfterReconnect();
    if (!self)
        co_return;
    state::detach(m_appRef->guilds()->sync(), QStringLiteral("GuildState"));
    // Staff who may open the case queue get it again without the loading mark: cases may have come or
    // been claimed while the stream was down.
    const auto &user = m_auth->user();
    const bool queue = user && (user->isAdmin || (user->staffMask & kStaffQueueCap) != 0);
    if (queue && m_auth->status() == Status::SignedIn)
        co_await m_auth->staff()->loadStaffCases(true);
}

// ---- AuthHost ----

void ConnectedState::notify()
{
    m_appRef->context()->announceAccount();
}

void ConnectedState::showToast(const QString &text)
{
    m_appRef->showToast(text);
}

void ConnectedState::hydrateOwnFromAuthUser()
{
    // The own profile rebuilds itself on this announcement.
    m_appRef->context()->announceAccount();
}

QCoro::Task<void> ConnectedState::setOwnAvatarPhoto(QByteArray bytes, QString ext)
{
    co_await m_appRef->ownProfile()->setOwnAvatarPhoto(std::move(bytes), std::move(ext));
}

QString ConnectedState::ownAvatarUrl() const
{
    return m_appRef->ownProfile()->avatarUrl();
}

QString ConnectedState::httpsBase() const
{
    return m_mediaCache ? m_mediaCache->host().endpoint().baseUrl : QString();
}

QCoro::Task<std::optional<QString>> ConnectedState::mintStaffCode()
{
    if (!m_mediaCache)
        co_return std::nullopt;
    co_return co_await mintStaffPanelCode(m_mediaCache->host().endpoint());
}

void ConnectedState::wireOwnProfile()
{
    QPointer<state::AuthController> auth(m_auth.get());
    QPointer<services::MediaCache> media(m_mediaCache.get());
    state::OwnProfileState::Ports ports;
    ports.account = [auth]() -> std::optional<model::AuthUser> {
        if (!auth)
            return std::nullopt;
        return auth->user();
    };
    ports.upload = [media](QByteArray bytes, QString ext) { return uploadVia(media, std::move(bytes), ext); };
    ports.save = [auth](services::ProfileUpdate profile) { return saveProfileVia(auth, std::move(profile)); };
    // No eviction port: the photo version in the address makes the views load the new picture.
    ports.absoluteUrl = [media](const QString &path) { return media ? media->host().absoluteUploadUrl(path) : path; };
    m_appRef->ownProfile()->setPorts(std::move(ports));

    state::OwnProfileState::AccountCalls calls;
    calls.checkUsername = [auth](QString username) { return checkUsernameVia(auth, username); };
    calls.changePassword = [auth](QString current, QString next) { return changePasswordVia(auth, current, next); };
    calls.deleteAccount = [auth](QString password) { return deleteAccountVia(auth, password); };
    calls.listSessions = [auth] { return listSessionsVia(auth); };
    calls.revokeSession = [auth](QString id) { return revokeSessionVia(auth, id); };
    calls.enrollTotp = [auth] { return enrollTotpVia(auth); };
    calls.confirmTotp = [auth](QString code) { return totpVia(auth, code, true); };
    calls.disableTotp = [auth](QString code) { return totpVia(auth, code, false); };
    calls.error = [auth] { return auth ? auth->error() : QString(); };
    calls.busy = [auth] { return auth && auth->busy(); };
    calls.totpEnabled = [auth] { return auth && auth->user() && auth->user()->totpEnabled; };
    calls.logout = [auth] {
        if (auth)
            state::detach(auth->logout(), QStringLiteral("Account"));
    };
    m_appRef->ownProfile()->setAccountCalls(std::move(calls));
    // The two-factor flag and the controller's busy state show in the set-up dialog.
    QObject::connect(m_auth.get(), &state::AuthController::changed, m_appRef->ownProfile(),
        &state::OwnProfileState::accountCallsChanged);
}

void ConnectedState::loadFromServer()
{
    // Every road to signed in (restore, a retry of it, any sign-in answer) comes here once.
    connect();
    state::detach(m_appRef->chatList()->loadFromServer());
    state::detach(m_appRef->media()->gifs()->loadFavoriteGifs());
    state::detach(m_appRef->blocks()->loadBlocked());
    state::detach(m_appRef->guilds()->sync(), QStringLiteral("GuildState"));
}

QCoro::Task<void> ConnectedState::clearSession()
{
    if (m_session)
        m_session->signOut(); // the derived key goes, the stream closes
    co_await m_appRef->clearSession();
}

// ---- AuthServerHooks ----

QCoro::Task<void> ConnectedState::setMyUserId(QString userId)
{
    if (m_session)
        m_session->setMyUserId(userId);
    co_return;
}

void ConnectedState::setE2eeAccountKey(QString password, QString userId)
{
    if (m_session)
        m_session->opener().setE2eeAccountKey(std::move(password), std::move(userId));
}

QCoro::Task<void> ConnectedState::publishE2eeKeys()
{
    if (m_session)
        co_await m_session->opener().publishE2eeKeys();
}

void ConnectedState::connect()
{
    if (m_session)
        m_session->stream().connect();
}

void ConnectedState::reconnect()
{
    if (m_session)
        m_session->stream().reconnect();
}

} // namespace app
