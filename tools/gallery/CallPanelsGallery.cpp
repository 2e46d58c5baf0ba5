/*
 * Draws the call window, the invite picker and the call plate in dark and light, and writes each
 * picture as a PNG. For each theme, shootCallPanels builds one app state and, for the pictures the
 * filter wants, a scene of fake rooms and devices or a seeded call. It passes these as initial
 * properties to shootCallView, which loads the QML, lets an optional hook act on it, and grabs the
 * window. The properties hold plain pointers, so scene and state must outlive that call. A failed
 * picture makes the final result false without stopping the others.
 */
#include "CallPanelsGallery.h"
#include "GalleryAccess.h"
#include "GalleryLanguage.h"

#include "features/calls/CallDevices.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallParticipantsModel.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallSharing.h"
#include "features/calls/CallWindowHost.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/settings/SettingsState.h"
#include "support/QmlHarness.h"
#include "support/rtc/FakeRoom.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs a nested event loop instead of sleeping, so timers, coroutines and drawing go on meanwhile.
// Objects in use by the caller must therefore stand up to events arriving during the call.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// "CallPlate" becomes "qrc:/Zelmor/Features/Calls/qml/CallPlate.qml".
QUrl inlineView(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/Zelmor/Features/Calls/qml/") + name + QStringLiteral(".qml"));
}

// Two screens and a window with drawn desktops; the second screen's thumbnail has not come yet.
class GalleryCapturer : public rtc::DesktopCapturer
{
public:
    // Answers without ever suspending, so the list is ready as soon as the task runs. The
    // requested thumbnail size is ignored: the drawn ones are 320x180. A kind other than Window
    // gets the screens.
    QCoro::Task<services::Result<QList<rtc::CaptureSource>>> listSources(rtc::CaptureKind kind, QSize) override
    {
        using R = services::Result<QList<rtc::CaptureSource>>;
        if (kind == rtc::CaptureKind::Window)
            co_return R::success(
                {{QStringLiteral("window:1"), QStringLiteral("Макет — Figma"), kind, desktop("#2B2D42"), 0}});
        // The empty bytes of "screen:1" are the thumbnail that has not come.
        co_return R::success({{QStringLiteral("screen:0"), QString(), kind, desktop("#3A6EA5"), 0},
            {QStringLiteral("screen:1"), QString(), kind, {}, 1},
            {QStringLiteral("screen:2"), QString(), kind, desktop("#7C5CFF"), 2}});
    }

private:
    // Paints a gradient from the given colour to a darker shade, lays two window shapes and a
    // bottom bar over it, and returns the PNG bytes. The colour is what tells one source from
    // another.
    static QByteArray desktop(const char *colour)
    {
        QImage image(320, 180, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fill(0, 0, 320, 180);
        fill.setColorAt(0, QColor(colour));
        fill.setColorAt(1, QColor(colour).darker(180));
        painter.fillRect(image.rect(), fill);
        painter.fillRect(QRect(24, 22, 170, 110), QColor(245, 245, 250));
        painter.fillRect(QRect(24, 22, 170, 14), QColor(210, 210, 222));
        painter.fillRect(QRect(150, 70, 140, 86), QColor(30, 30, 38));
        painter.fillRect(QRect(0, 168, 320, 12), QColor(20, 20, 26));
        // Painting is finished before the image is encoded.
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
};

// A call window over a scripted group room: in the lobby, or connected with three others.
struct CallWindowScene
{
    // The order of the fields matters. devices is built from session and registry, so both stand
    // above it. Fields are destroyed in reverse, so view goes before the host whose room it uses,
    // and host goes before the session, controls and palette it was given.
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    rtcfake::FakeDevices registry;
    calls::CallDevices devices{session, registry};
    calls::CallPalette palette;
    NoCallControls controls;
    std::unique_ptr<calls::CallWindowHost> host;
    std::unique_ptr<calls::CallScreenModel> view;

    // Fills the fake devices, creates the host, connects it unless it stays in the lobby, and
    // creates the screen model last, because that needs the host's room.
    explicit CallWindowScene(bool lobby)
    {
        // The order counts: shootCallPanels picks the USB headset as all[1].
        registry.all = {{QStringLiteral("mic-1"), QStringLiteral("Встроенный микрофон"), rtc::DeviceKind::AudioInput},
            {QStringLiteral("mic-2"), QStringLiteral("USB-гарнитура"), rtc::DeviceKind::AudioInput},
            {QStringLiteral("cam-1"), QStringLiteral("HD-камера"), rtc::DeviceKind::VideoInput},
            {QStringLiteral("out-1"), QStringLiteral("Динамики"), rtc::DeviceKind::AudioOutput}};
        calls::LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
            co_return services::Result<calls::LkToken>::success(
                calls::LkToken{QStringLiteral("wss://r"), QStringLiteral("t")});
        };
        // The two argument texts differ in "lobby":true alone. The options are moved into the
        // host, so o is not to be used after this.
        host = std::make_unique<calls::CallWindowHost>(
            calls::CallWinArgs::decode(lobby
                    ? QStringLiteral(R"({"chatId":"g1","chatName":"Команда дизайна",)"
                                     R"("selfId":"u1","selfName":"Анна","group":true,"lobby":true})")
                    : QStringLiteral(R"({"chatId":"g1","chatName":"Команда дизайна",)"
                                     R"("selfId":"u1","selfName":"Анна","group":true})")),
            std::move(o), controls, [](const QString &, const QString &) { return true; }, util::Clock::system(),
            &palette);
        if (!lobby) {
            // The host gets its token as a message, and the wait lets the connection run. The room
            // is checked before use, since rooms.last is set only once the factory has made one.
            host->handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
            wait(50);
            if (rooms.last) {
                // Fixed joining times one second apart give the three a definite order that is the
                // same in each run: Борис, Вера, Глеб. They also differ in what they publish: a
                // microphone with speech, a microphone with a shared screen, and nothing.
                const qint64 t = 1'700'000'000;
                auto *boris = rooms.last->addRemote(QStringLiteral("Борис"), QDateTime::fromSecsSinceEpoch(t));
                boris->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
                boris->speaking = true;
                auto *vera = rooms.last->addRemote(QStringLiteral("Вера"), QDateTime::fromSecsSinceEpoch(t + 1));
                vera->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
                vera->addPublication(rtc::TrackKind::Video, rtc::TrackSource::ScreenShare);
                rooms.last->addRemote(QStringLiteral("Глеб"), QDateTime::fromSecsSinceEpoch(t + 2));
            }
        }
        // The name and the group flag are read back from the decoded arguments, so the model and
        // the host agree.
        calls::CallChrome chrome;
        chrome.chatName = host->args().chatName;
        chrome.group = host->args().group;
        view = std::make_unique<calls::CallScreenModel>(
            *host->room(), std::move(chrome), util::Clock::system(), nullptr);
    }
    // Gathers the pointers that CallWindow.qml takes as properties, without giving up ownership.
    // The casts are there because the method is const while the QML side needs plain QObject
    // pointers. Naming a panel also opens it on the screen model, and it stays open for the life
    // of the scene.
    QVariantMap props(const QString &open = {}) const
    {
        QVariantMap p{{QStringLiteral("host"), QVariant::fromValue<QObject *>(host.get())},
            {QStringLiteral("screen"), QVariant::fromValue<QObject *>(view.get())},
            {QStringLiteral("devices"), QVariant::fromValue<QObject *>(const_cast<calls::CallDevices *>(&devices))},
            {QStringLiteral("callPalette"),
                QVariant::fromValue<QObject *>(const_cast<calls::CallPalette *>(&palette))}};
        // The panel and the popover are opened through the call screen, as its bar does.
        if (open == QLatin1String("panelOpen"))
            view->setPanelOpen(true);
        else if (open == QLatin1String("devicesOpen"))
            view->setDevicesOpen(true);
        return p;
    }
};

// Puts four chats and an active call in "c1" with five participants into the app state, for the
// invite picker and the plate.
void seedCall(state::AppState &app)
{
    std::vector<model::Chat> chats;
    // Columns: chat id, name, initials, status line.
    const char *rows[][4] = {{"c1", "Борис Иванов", "БИ", "в сети"}, {"c2", "Вера Петрова", "ВП", "была недавно"},
        {"c3", "Глеб Орлов", "ГО", "был вчера"}, {"c4", "Дина Лебедева", "ДЛ", "в сети"}};
    for (const auto &r : rows) {
        model::Chat c;
        c.id = QString::fromUtf8(r[0]);
        c.name = QString::fromUtf8(r[1]);
        c.txt = QString::fromUtf8(r[2]);
        c.status = QString::fromUtf8(r[3]);
        c.av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    model::CallState call;
    call.chatId = QStringLiteral("c1");
    call.phase = QStringLiteral("active");
    for (const char *name : {"Анна", "Борис Иванов", "Вера Петрова", "Глеб Орлов", "Дина Лебедева"})
        call.participants << model::Participant{QString::fromUtf8(name), QString::fromUtf8(name), true, false};
    // Participants otherwise use their name as id. Index 2 is Вера Петрова, who thus becomes the
    // one participant whose id is also that of a chat, "c2".
    call.participants[2].id = QStringLiteral("c2");
    app.calls()->setCall(call);
}

} // namespace

// Loads one QML file over the given state and saves its picture. Returns false if the root is not
// an item, the file cannot be saved, or the accessibility check fails.
bool shootCallView(state::AppState &app, const QString &file, const QUrl &url, const QVariantMap &props, QSize size,
    const std::function<void(QQuickItem *)> &prepare)
{
    QQuickView view;
    QQmlEngine *engine = view.engine();
    engine->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(engine)->setAppState(&app);
    QQmlComponent component(engine, url);
    // The properties are set during creation, so required ones are satisfied and the first
    // bindings do not meet empty values.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(props));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    if (!item) {
        std::printf("FAILED %s: %s\n", qPrintable(file), qPrintable(component.errorString()));
        return false;
    }
    item->setSize(QSizeF(size));
    // From here the view owns the root item, and item stays valid as long as the view does.
    view.setContent(QUrl(), &component, root.release());
    view.resize(size);
    view.show();
    wait(300);
    // The hook runs after the window has been up for a while, so that the items it looks for
    // exist. The second wait lets its effect be drawn before the grab.
    if (prepare)
        prepare(item);
    wait(400);
    gallery::recordTexts(&view, QFileInfo(file).completeBaseName());
    const bool saved = view.grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    // The check comes before saved, so it also runs when the file could not be written.
    return gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && saved;
}

// Takes the wanted pictures in both themes, less the skipped ones, and returns true if each of
// them succeeded.
bool shootCallPanels(const QString &folder, const QString &only)
{
    bool ok = true;
    const QUrl callUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml"));
    for (const bool dark : {true, false}) {
        if ((!dark && gallery::checkingDarkOnly()) || gallery::skipInEnglish(dark, {}, {}))
            continue;
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Matches in both directions: "call" selects "call-lobby", and so does the longer
        // "call-lobby-dark". The theme part of such a filter is not looked at, so both themes are
        // still drawn.
        const auto wanted = [&](const QString &name) { return name.startsWith(only) || only.startsWith(name); };
        const auto file = [&](const QString &name) { return QStringLiteral("%1/%2-%3.png").arg(folder, name, theme); };
        state::AppState::Ports ports;
        state::AppState app(ports);
        gallery::useEnglish(&app);
        // Motion is reduced and the theme applied before a view exists, so that pictures do not
        // depend on the moment they are taken.
        app.settings()->setReduceMotion(true);
        app.settings()->applyThemeMode(theme);
        wait(1100);
        if (wanted(QStringLiteral("call-lobby"))) {
            CallWindowScene scene(true);
            // ok comes last here and below, so a picture is still made after an earlier one has
            // failed.
            ok = shootCallView(app, file(QStringLiteral("call-lobby")), callUrl, scene.props(), QSize(960, 640)) && ok;
        }
        if (wanted(QStringLiteral("call-participants"))) {
            CallWindowScene scene(false);
            ok = shootCallView(app, file(QStringLiteral("call-participants")), callUrl,
                     scene.props(QStringLiteral("panelOpen")), QSize(960, 640),
                     [](QQuickItem *root) {
                         // The panel's model is reached through the item tree, and "Вера" is the
                         // name she was added to the fake room under. If the panel is not found,
                         // the picture is taken with her row unexpanded.
                         if (QQuickItem *panel = findItem(root, QStringLiteral("callParticipantsPanel")))
                             if (auto *m = panel->property("participants").value<calls::CallParticipantsModel *>())
                                 m->toggleExpanded(QStringLiteral("Вера"));
                     })
                && ok;
        }
        if (wanted(QStringLiteral("call-devices"))) {
            CallWindowScene scene(false);
            // Selects the USB headset. The task is kept in a variable to the end of the block, and
            // the event loop in shootCallView runs while it is held.
            auto applying = scene.devices.controller().applyMic(scene.registry.all[1]);
            Q_UNUSED(applying);
            ok = shootCallView(app, file(QStringLiteral("call-devices")), callUrl,
                     scene.props(QStringLiteral("devicesOpen")), QSize(960, 640))
                && ok;
        }
        if (wanted(QStringLiteral("call-invite-picker")) || wanted(QStringLiteral("call-plate"))) {
            // The seeded call stays in this theme's app state, so this comes after the three
            // pictures of the call window above. Both pictures here share it, and the invite is
            // opened even if only the plate is wanted.
            seedCall(app);
            app.calls()->openCallInvite();
            if (wanted(QStringLiteral("call-invite-picker")))
                ok = shootCallView(app, file(QStringLiteral("call-invite-picker")),
                         inlineView(QStringLiteral("CallInvitePicker")),
                         {{QStringLiteral("app"), QVariant::fromValue<QObject *>(&app)}}, QSize(900, 640),
                         [](QQuickItem *root) {
                             // Emits the row's signal by name, as a tap would, for "c3", Глеб
                             // Орлов from seedCall.
                             if (QQuickItem *row = findItem(root, QStringLiteral("inviteRow_c3")))
                                 QMetaObject::invokeMethod(row, "tapped");
                         })
                    && ok;
            if (wanted(QStringLiteral("call-plate")))
                ok = shootCallView(app, file(QStringLiteral("call-plate")), inlineView(QStringLiteral("CallPlate")),
                         {{QStringLiteral("calls"), QVariant::fromValue<QObject *>(app.calls())},
                             {QStringLiteral("chatId"), QStringLiteral("c1")}},
                         QSize(640, 56))
                    && ok;
        }
        if (wanted(QStringLiteral("call-share-picker"))) {
            CallWindowScene scene(false);
            // Declared after the scene and before sharing, which refers to both and so has to be
            // destroyed first.
            GalleryCapturer capturer;
            calls::CallSharing sharing(scene.session, capturer, util::Clock::system());
            // The picker is opened before the window is loaded; the sharing object is then added
            // to the scene's usual properties.
            sharing.openSharePicker();
            QVariantMap props = scene.props();
            props.insert(QStringLiteral("sharing"), QVariant::fromValue<QObject *>(&sharing));
            ok = shootCallView(app, file(QStringLiteral("call-share-picker")), callUrl, props, QSize(960, 640)) && ok;
        }
    }
    return ok;
}
