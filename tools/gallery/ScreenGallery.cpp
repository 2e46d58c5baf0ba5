// Writes a PNG of each named screen of the main window, dark and light, at the full and the minimum window
// size, into the folder given as the first argument. Run under Xvfb (scripts/screens.sh).
#include "GalleryMessages.h"
#include "app/AppInfo.h"
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/StartupGuard.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/SignInSession.h"
#include "state/AppState.h"
#include "state/ChatListOrder.h"
#include "state/ChatListState.h"
#include "state/FolderState.h"
#include "state/OverlayState.h"
#include "state/SearchState.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

using Status = app::SessionGate::Status;

struct Screen
{
    const char *name;
    Status status;
    bool drawer = false;
    bool error = false;
    bool toast = false;
    // Sign-in card screens: the step to drive the card to (-1: leave it alone).
    int signInStep = -1;
    bool chats = false; // a filled chat list
    int sidebarWidth = 0; // 0: as restored
    const char *search = nullptr;
    bool archive = false;
    bool menu = false;
    bool messages = false; // an open group chat's message rows
    bool messagesTop = false; // the same, scrolled to its oldest rows
};

using Step = auth::AuthSignInState::Step;

// Accepts every call of the sign-in card at once, so the gallery can walk it to any step.
class GalleryBackend : public auth::SignInBackend
{
public:
    bool busy() const override { return false; }
    QString error() const override { return {}; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    void clearError() override { }
    void setError(const QString &) override { }
    void showToast(const QString &) override { }
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
    QString qrToken() const override { return QStringLiteral("zelmor-qr-gallery-token"); }
    QString qrStatus() const override { return QStringLiteral("PENDING"); }
};

void driveCard(auth::AuthSignInState *card, util::ManualClock &clock, Step target)
{
    clock.advance(auth::AuthSignInState::kLoadingMs);
    card->setEmail(QStringLiteral("alisa@mail.ru"));
    if (target == Step::Qr)
        card->showQr();
    if (target == Step::Profile || target == Step::ConfirmPassword) {
        card->startRegisterFromEmail();
        card->setName(QStringLiteral("Алиса"));
        if (target == Step::ConfirmPassword) {
            card->next();
            card->setPassword(QStringLiteral("password1"));
            card->next();
        }
    }
    if (target == Step::Password || target == Step::ResetCode || target == Step::ResetConfirm) {
        card->next();
        if (target != Step::Password) {
            card->startPasswordReset();
            card->setResetCode(QStringLiteral("123"));
        }
        if (target == Step::ResetConfirm) {
            card->setResetCode(QStringLiteral("123456"));
            clock.advance(0);
            card->setPassword(QStringLiteral("password1"));
            card->next();
        }
    }
    clock.advance(0);
}

// A chat list with pins, unread counts, a muted group, a draft and a saved-messages chat.
void seedChats(state::AppState &app)
{
    struct Row
    {
        const char *id, *name, *initials, *prev, *time, *draft;
        int unread;
        bool pin, mute, group;
    };
    const Row rows[] = {
        {"dm_1001_1001", "Избранное", "", "Список покупок", "12:40", "", 0, true, false, false},
        {"dm_1001_1002", "Борис Иванов", "БИ", "Созвонимся вечером?", "12:31", "", 2, true, false, false},
        {"g_team", "Команда дизайна", "КД", "Макеты готовы", "11:58", "", 14, false, true, true},
        {"dm_1001_1003", "Вера Петрова", "ВП", "Спасибо!", "10:02", "Завтра в 10\nу входа", 0, false, false, false},
        {"g_news", "Новости клуба", "НК", "Встреча в субботу", "вчера", "", 1, false, false, true},
        {"dm_1001_1004", "Глеб Орлов", "ГО", "Отправил файлы", "пн", "", 0, false, false, false},
    };
    std::vector<model::Chat> chats;
    qint64 t = 1'765'700'000;
    for (const Row &r : rows) {
        model::Chat c;
        c.id = QString::fromUtf8(r.id);
        c.name = QString::fromUtf8(r.name);
        c.txt = QString::fromUtf8(r.initials);
        c.av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
        c.prev = QString::fromUtf8(r.prev);
        c.time = QString::fromUtf8(r.time);
        c.timeUnix = t--;
        c.draft = QString::fromUtf8(r.draft);
        c.unread = r.unread;
        c.pin = r.pin;
        c.mute = r.mute;
        c.group = r.group;
        c.online = r.unread == 2;
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    app.order()->syncModels();
}

// A signed-in account for the screens that show the user.
class GalleryAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("1001"); }
    QString userName() const override { return QStringLiteral("Алиса Смирнова"); }
    qint64 writeUntilMs() const override { return 0; }
};

std::unique_ptr<state::AppState> galleryState()
{
    static GalleryAccount account;
    state::AppState::Ports ports;
    ports.account = &account;
    return std::make_unique<state::AppState>(ports);
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const Screen &screen, bool dark, QSize size, const QString &folder)
{
    app::AppStartup startup(&galleryState);
    util::ManualClock clock;
    GalleryBackend backend;
    startup.setWiring([&screen, &clock, &backend](state::AppState &, app::SessionGate &gate) {
        if (screen.signInStep >= 0) {
            auto *session = auth::SignInSession::of(qobject_cast<QQmlEngine *>(gate.parent()));
            session->setClock(&clock);
            session->setBackend(&backend);
        }
        gate.setStatus(screen.status);
    });
    app::WindowFacility facility;
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    app::WindowHost *host = facility.startMain();
    QQuickView *view = host->view();
    if (screen.error) {
        // A view that fails before anything is drawn.
        QQmlComponent broken(host->engine());
        broken.setData("import QtQuick\nItem { Component.onCompleted: gallery.missingView() }",
            QUrl(QStringLiteral("qrc:/Zelmor/qml/ChatList.qml")));
        delete broken.create();
    }
    auto *env = widgets::ViewEnv::of(host->engine());
    env->setReduceMotion(true);
    env->setDark(dark);
    view->resize(size);
    if (screen.drawer)
        startup.appState()->nav()->openDrawer();
    if (screen.chats)
        seedChats(*startup.appState());
    if (screen.sidebarWidth > 0)
        startup.appState()->overlays()->setSidebarWidth(screen.sidebarWidth);
    if (screen.search)
        startup.appState()->search()->setChatSearch(QString::fromUtf8(screen.search));
    if (screen.archive)
        startup.appState()->folders()->toggleArchivedView();
    if (screen.menu)
        startup.appState()->overlays()->openChatCtx(QStringLiteral("g_team"), 180, 260);
    if (screen.messages || screen.messagesTop)
        gallery::showMessages(*startup.appState(), *view, folder, screen.messagesTop);
    if (screen.toast)
        startup.appState()->showToast(QStringLiteral("Ссылка скопирована"));
    settle(300);
    if (screen.signInStep >= 0)
        driveCard(auth::SignInSession::of(host->engine())->card(), clock, Step(screen.signInStep));
    settle(600);
    const QImage image = view->grabWindow();
    const QString file
        = QStringLiteral("%1/%2-%3-%4x%5.png")
              .arg(folder, QString::fromLatin1(screen.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
              .arg(size.width())
              .arg(size.height());
    const bool saved = image.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    app::applyAppFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder);
    const Screen screens[] = {
        {"splash", Status::Unknown},
        {"signin-loading", Status::SignedOut, false, false, false, int(Step::Loading)},
        {"signin-email", Status::SignedOut, false, false, false, int(Step::Email)},
        {"signin-qr", Status::SignedOut, false, false, false, int(Step::Qr)},
        {"signin-profile", Status::SignedOut, false, false, false, int(Step::Profile)},
        {"signin-password", Status::SignedOut, false, false, false, int(Step::Password)},
        {"signin-confirm", Status::SignedOut, false, false, false, int(Step::ConfirmPassword)},
        {"signin-reset-code", Status::SignedOut, false, false, false, int(Step::ResetCode)},
        {"signin-reset-confirm", Status::SignedOut, false, false, false, int(Step::ResetConfirm)},
        {"ban", Status::PermanentlyBanned},
        {"startup-error", Status::Unknown, false, true},
        {"shell", Status::SignedIn},
        {"shell-toast", Status::SignedIn, false, false, true},
        {"drawer", Status::SignedIn, true},
        {"chatlist", Status::SignedIn, false, false, false, -1, true},
        {"chatlist-compact", Status::SignedIn, false, false, false, -1, true, 120},
        {"chatlist-search", Status::SignedIn, false, false, false, -1, true, 0, "Вер"},
        {"chatlist-archive", Status::SignedIn, false, false, false, -1, true, 0, nullptr, true},
        {"chatlist-menu", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, true},
        {"messages", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, true},
        {"messages-top", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, false, true},
    };
    bool ok = true;
    // A second argument shoots only the screens whose name starts with it.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Screen &screen : screens)
        for (const bool dark : {true, false})
            for (const QSize size : {QSize(1180, 760), QSize(940, 620)})
                if (only.isEmpty() || QString::fromLatin1(screen.name).startsWith(only))
                    ok = shoot(screen, dark, size, folder) && ok;
    return ok ? 0 : 1;
}
