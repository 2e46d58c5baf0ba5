#include "LocalAppHarness.h"

#include <algorithm>

#include "app/AppStartup.h"
#include "app/ConnectedStartup.h"
#include "app/PoppedChatWindow.h"
#include "app/SessionGate.h"
#include "app/session/ConnectedState.h"
#include "app/windows/FullChatWindow.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/composer/SharedDrafts.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessageStore.h"
#include "storage/AuthTokenStore.h"
#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"
#include "support/QmlHarness.h"
#include "widgets/SceneDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <grpcpp/channel.h>
#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>

#include <optional>

#include <qcoro/qcorotask.h>

// The windows' scene settings are environment variables: set before main, as the runner sets them first, so
// that no window sets one while the service's gRPC threads read the environment.
[[maybe_unused]] static const bool kSceneDefaultsApplied = (widgets::SceneDefaults::apply(), true);

namespace apptest {

LocalService::LocalService()
    : localtest::ServiceProcess(tempFolder.path())
{ }

std::unique_ptr<localtest::Session> LocalService::client(const Account &account)
{
    auto session = localtest::signIn(*this, account.email, account.password);
    if (session)
        session->connect();
    return session;
}

namespace {

QString nextKeyringService()
{
    static int next = 0;
    return QStringLiteral("Zelmor Chat Tests %1").arg(++next);
}

} // namespace

struct LocalApp::Parts
{
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    // Each window has a keyring entry of its own, so two windows can hold two accounts.
    storage::SecretStore secrets{prefs, nextKeyringService()};
    storage::AuthTokenStore tokens{secrets};
    // The composer drafts of this app's windows.
    state::SharedDrafts drafts;
    std::unique_ptr<app::ConnectedState> connected;
    app::AppStartup startup{nullptr};
    app::WindowFacility facility;
    // The main window's pop-out chat windows, over the same stored session as the main window.
    std::unique_ptr<app::FullChatController> chatWindows;
    app::WindowHost *host = nullptr;
    std::unique_ptr<QmlWarnings> warnings;
    QString httpsBase;
    std::optional<QSslConfiguration> httpsSsl;
};

namespace {

// TLS settings that trust the local service's own certificate.
QSslConfiguration trusting(const LocalService &service)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
    return ssl;
}

} // namespace

LocalApp::LocalApp(LocalService &service, QSize size)
    : m_parts(std::make_unique<Parts>())
{
    m_parts->httpsBase = service.httpsBase();
    m_parts->httpsSsl = trusting(service);
    start([&service] { return service.channel(); }, size, {}, {});
}

LocalApp::LocalApp(ChannelMaker channel, QSize size)
    : m_parts(std::make_unique<Parts>())
{
    // A second app process: the media side is named by the process that started it, with the same certificate.
    if (const QString https = qEnvironmentVariable("TALVIK_PEER_HTTPS"); !https.isEmpty()) {
        QFile cert(qEnvironmentVariable("TALVIK_PEER_CERT"));
        if (cert.open(QIODevice::ReadOnly)) {
            m_parts->httpsBase = https;
            m_parts->httpsSsl = QSslConfiguration::defaultConfiguration();
            m_parts->httpsSsl->setCaCertificates(QSslCertificate::fromData(cert.readAll(), QSsl::Pem));
        }
    }
    start(channel, size, {}, {});
}

LocalApp::LocalApp(LocalService &service, const QString &storedToken)
    : m_parts(std::make_unique<Parts>())
{
    m_parts->httpsBase = service.httpsBase();
    m_parts->httpsSsl = trusting(service);
    start([&service] { return service.channel(); }, QSize(1180, 760), storedToken, {});
}

LocalApp::LocalApp(LocalService &service, StartLink link)
    : m_parts(std::make_unique<Parts>())
{
    m_parts->httpsBase = service.httpsBase();
    m_parts->httpsSsl = trusting(service);
    start([&service] { return service.channel(); }, QSize(1180, 760), link.storedToken, link);
}

void LocalApp::start(const ChannelMaker &channel, QSize size, const QString &storedToken, const StartLink &link)
{
    Parts &p = *m_parts;
    if (!storedToken.isEmpty() && !QCoro::waitFor(p.tokens.save(storedToken)))
        return;
    const auto options = [&p, channel] {
        app::ConnectedState::Options options;
        options.prefs = &p.prefs;
        options.tokens = &p.tokens;
        options.channel = channel();
        options.desktop = false;
        options.httpsBase = p.httpsBase;
        options.httpsSsl = p.httpsSsl;
        options.mediaDir = p.dir.filePath(QStringLiteral("media"));
        options.drafts = &p.drafts;
        return options;
    };
    app::connectStartup(p.startup, options, p.connected);
    app::registerFullChatWindow(p.facility, options);
    p.chatWindows = std::make_unique<app::FullChatController>(p.facility);
    QObject::connect(&p.startup, &app::AppStartup::rootInstalled, p.chatWindows.get(), [&p] {
        if (state::AppState *state = p.startup.appState())
            state->profile()->setChatWindows(p.chatWindows.get());
    });
    if (link.link.isEmpty())
        p.startup.setStartLink(link.slug);
    else
        p.startup.openLink(link.link);
    p.startup.setLifecycleHooks([](state::AppState &app) { app.setAppForeground(true); },
        [](state::AppState &app) { app.setAppForeground(false); });
    p.facility.setMainEntry([&p](app::WindowHost &host, const QJsonObject &) { return p.startup.runMain(host); });
    p.host = p.facility.startMain();
    if (!p.host)
        return;
    p.warnings = std::make_unique<QmlWarnings>(*p.host->engine());
    QQuickView *view = p.host->view();
    view->resize(size);
    (void)QTest::qWaitForWindowExposed(view);
}

LocalApp::~LocalApp()
{
    // The connected state goes before the state object it handed to the window.
    if (m_parts)
        m_parts->connected.reset();
}

QQuickView *LocalApp::window() const
{
    return m_parts->host ? m_parts->host->view() : nullptr;
}

app::WindowFacility &LocalApp::facility() const
{
    return m_parts->facility;
}

state::AppState &LocalApp::appState() const
{
    return *m_parts->startup.appState();
}

app::AppStartup &LocalApp::startup() const
{
    return m_parts->startup;
}

app::ConnectedState &LocalApp::connected() const
{
    return *m_parts->connected;
}

namespace {

QQuickItem *findUnder(QQuickItem *item, const std::function<bool(QQuickItem *)> &match)
{
    if (!item)
        return nullptr;
    if (match(item))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findUnder(child, match))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *LocalApp::findWhere(const std::function<bool(QQuickItem *)> &match) const
{
    return window() ? findUnder(window()->contentItem(), match) : nullptr;
}

state::AuthController &LocalApp::auth() const
{
    return m_parts->connected->auth();
}

app::SessionGate &LocalApp::gate() const
{
    return *app::SessionGate::of(m_parts->host->engine());
}

QQuickItem *LocalApp::find(const QString &objectName, int timeoutMs) const
{
    QQuickItem *item = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            item = findVisibleItem(window()->contentItem(), objectName);
            return item != nullptr;
        },
        timeoutMs);
    return item;
}

QPoint LocalApp::centreOf(QQuickItem *item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

namespace {

void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const qreal centre = item->mapToItem(up, QPointF(0, item->height() / 2)).y();
        if (centre >= 0 && centre <= up->height())
            return;
        const qreal contentY = up->property("contentY").toReal();
        const qreal top = up->property("originY").toReal() - up->property("topMargin").toReal();
        const qreal bottom = up->property("originY").toReal() + up->property("contentHeight").toReal()
            + up->property("bottomMargin").toReal() - up->height();
        const qreal wanted = contentY + centre - up->height() / 2;
        up->setProperty("contentY", std::max(top, std::min(std::max(top, bottom), wanted)));
        return;
    }
}

} // namespace

namespace {

// A view that just opened or grew is laid out over the next frames; a click before it settles lands on
// whatever passes under the pointer (often a backdrop that closes the view). False if the item went away.
bool settle(QPointer<QQuickItem> &target)
{
    QRectF last;
    for (int frame = 0; frame < 60 && target; ++frame) {
        scrollIntoView(target);
        // Two looks a few milliseconds apart can both see a menu row still at its column's top: each look
        // waits for a drawn frame.
        if (!waitForFrame(target->window()))
            QTest::qWait(16);
        if (!target)
            break;
        const QRectF now = target->mapRectToScene(target->boundingRect());
        if (frame > 0 && now == last)
            break;
        last = now;
    }
    return !target.isNull();
}

} // namespace

void LocalApp::click(QQuickItem *item) const
{
    if (!item) {
        ADD_FAILURE() << "nothing to click";
        return;
    }
    QPointer<QQuickItem> target(item);
    if (!settle(target)) {
        ADD_FAILURE() << "the item went away before the click";
        return;
    }
    QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(target));
}

bool LocalApp::clickNamed(const QString &objectName, int timeoutMs) const
{
    if (!window()->isActive()) {
        window()->requestActivate();
        if (!QTest::qWaitForWindowActive(window(), 5000))
            return false;
    }
    QElapsedTimer waited;
    waited.start();
    do {
        // A list may rebuild the row while it settles: the new one is found again.
        QPointer<QQuickItem> target(find(objectName, int(std::max<qint64>(0, timeoutMs - waited.elapsed()))));
        if (target && settle(target)) {
            QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(target));
            return true;
        }
    } while (waited.elapsed() < timeoutMs);
    return false;
}

void LocalApp::type(const QString &text) const
{
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, window(), key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window(), key, QString(c), Qt::NoModifier);
    }
}

bool LocalApp::signInDirect(const Account &account, int timeoutMs)
{
    state::AuthController &controller = auth();
    auto done = std::make_shared<bool>(false);
    auto run = [](state::AuthController &c, QString email, QString password,
                   std::shared_ptr<bool> finished) -> QCoro::Task<> {
        co_await c.login(std::move(email), std::move(password));
        *finished = true;
    };
    auto task = run(controller, account.email, account.password, done);
    if (!QTest::qWaitFor([&] { return *done; }, timeoutMs))
        return false;
    return QTest::qWaitFor(
        [&] {
            return gate().screen() == app::SessionGate::Screen::Shell
                && (find(QStringLiteral("sidebar"), 0) || find(QStringLiteral("mobileHome"), 0));
        },
        timeoutMs);
}

bool LocalApp::openChat(const QString &chatId, int timeoutMs)
{
    // A row out of sight has no item: the list is scrolled to it, as the user would. Chats sort by the second
    // of their last message, so one written in the second others were made can sit among them, far down.
    const QString name = QStringLiteral("chatRow_") + chatId;
    QQuickItem *row = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            QQuickItem *list = findVisibleItem(window()->contentItem(), QStringLiteral("chatList"));
            row = findVisibleItem(window()->contentItem(), name);
            // A row the list keeps made past its edge is visible to the scene but not on screen, and the list's
            // top runs under the glass search card: a click at such a row's middle lands on the search field.
            if (row && list) {
                const qreal middle = row->mapToItem(list, QPointF(0, row->height() / 2)).y();
                if (middle < list->property("topMargin").toReal()
                    || middle > list->height() - list->property("bottomMargin").toReal())
                    row = nullptr;
            }
            if (row)
                return true;
            const std::vector<model::Chat> rows = appState().order()->folderChats();
            const auto at
                = std::find_if(rows.begin(), rows.end(), [&](const model::Chat &c) { return c.id == chatId; });
            if (list && at != rows.end()) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(at - rows.begin())),
                    Q_ARG(int, 1 /* ListView.Center */));
            }
            return false;
        },
        timeoutMs);
    if (!row)
        return false;
    click(row);
    return QTest::qWaitFor(
        [&] {
            auto *model = appState().history()->model();
            return appState().nav()->active() == chatId && model->chatId() == chatId && model->count() > 0;
        },
        timeoutMs);
}

QStringList LocalApp::warnings() const
{
    return m_parts->warnings ? m_parts->warnings->lines() : QStringList();
}

bool shownCaption(const LocalApp &app, const QString &text)
{
    return app.findWhere([&](QQuickItem *item) {
        return item->isVisible() && item->property("plainText").toString().contains(text);
    }) != nullptr;
}

QQuickItem *bubbleOf(LocalApp &app, const QString &messageId)
{
    QQuickItem *list = app.find(QStringLiteral("messageList"));
    const auto &rows = app.appState().history()->model()->messages();
    int index = 0;
    while (index < int(rows.size()) && rows[size_t(index)]->id != messageId)
        ++index;
    if (!list || index == int(rows.size()))
        return nullptr;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* ListView.Center */));
    QCoreApplication::processEvents();
    QQuickItem *row = app.find(QStringLiteral("messageRow_") + messageId);
    return row ? findItem(row, QStringLiteral("bubble")) : nullptr;
}

state::MessagePtr sendFiles(LocalApp &app, const QStringList &paths)
{
    state::MediaSendState *uploads = app.appState().media()->uploads();
    uploads->addLocalFiles(paths);
    if (!QTest::qWaitFor([&] { return uploads->previewCount() == int(paths.size()); }, 10000))
        return nullptr;
    uploads->send();
    state::MessagePtr sent;
    const bool arrived = QTest::qWaitFor(
        [&] {
            const auto *list = app.appState().messageStore()->list(kAnnaBorisChat);
            sent = list && !list->empty() ? list->back() : nullptr;
            if (!sent || !sent->id || sent->media.size() != paths.size())
                return false;
            return std::all_of(
                sent->media.begin(), sent->media.end(), [](const model::MediaFile &f) { return f.url.has_value(); });
        },
        30000);
    return arrived ? sent : nullptr;
}

} // namespace apptest

namespace {

// The offscreen platform opens its one GL display from DISPLAY at its first context and keeps it to the end.
// Made before any test points DISPLAY at an X server of its own, so the windows' blur effects never hold a
// connection to a server that is gone when the process ends (Xlib would then end it with status 1).
class GlDisplayFirst : public testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QOpenGLContext context;
            (void)context.create();
        }
    }
};

[[maybe_unused]] testing::Environment *const glDisplayFirst = testing::AddGlobalTestEnvironment(new GlDisplayFirst);

} // namespace
