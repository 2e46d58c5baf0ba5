// Writes PNGs of the call window (connecting, connected with two tiles over the scripted room, both with their
// cameras, a failed connection, a group call's grid of 1 to 6 tiles, with cameras, the focus on a screen share) and
// of the incoming-call window, dark and light. Run under Xvfb (scripts/screens.sh).
#include "CallPanelsGallery.h"
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryWait.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenMenus.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/IncomingCall.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/settings/SettingsState.h"
#include "support/rtc/FakeRoom.h"
#include "widgets/SceneDefaults.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

// Builds call screens from scripted data and photographs them, one PNG per shot and theme. main
// walks the named shots and skips those the prefix argument leaves out. For a call window it
// drives a host over a fake room to the wanted state, lays a screen model over that room and hands
// both to shoot as QML properties; the incoming-call shot needs just a card and a palette. Results
// gather in `ok`, which becomes the exit code. The plugin imports pull the statically linked QML
// modules into the program, so the qrc pages can resolve them.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// Each shot gets an app state of its own, so the theme and language set for one do not reach the
// next. The file name joins folder, name and theme: `call-grid-3` in dark is saved as
// `call-grid-3-dark.png`.
bool shoot(const QString &folder, const QString &name, bool dark, const QUrl &url, const QVariantMap &props, QSize size,
    const std::function<void(QQuickItem *)> &prepare = {})
{
    // A skipped shot counts as a success, so it does not fail the run. The two empty sizes passed
    // to skipInEnglish are equal, which leaves the theme alone to decide: an English run skips the
    // light shot at any window size.
    if ((!dark && gallery::checkingDarkOnly()) || gallery::skipInEnglish(dark, {}, {}))
        return true;
    state::AppState::Ports ports;
    state::AppState app(ports);
    gallery::useEnglish(&app);
    app.settings()->setReduceMotion(true);
    app.settings()->applyThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    settle(1100);
    const QString file
        = QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return shootCallView(app, file, url, props, size, prepare);
}

// The admin flag keeps its default here; shootGroup sets it afterwards when a shot opens a menu.
calls::CallChrome chromeOf(const calls::CallWinArgs &args)
{
    calls::CallChrome chrome;
    chrome.chatId = args.chatId;
    chrome.chatName = args.chatName;
    chrome.initials = args.initials;
    chrome.group = args.group;
    return chrome;
}

// A camera's picture that stands still, so two drawings of a tile can be compared: smooth, as a camera's is, so
// the two renderers' scaling filters draw it alike and what the comparison sees is the tile's own cut.
QImage cameraPicture()
{
    QImage image(640, 360, QImage::Format_RGBA8888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 640, 360);
    sky.setColorAt(0, QColor(0x3B, 0x6B, 0xE8));
    sky.setColorAt(1, QColor(0xE8, 0x8A, 0x3B));
    p.fillRect(image.rect(), sky);
    QRadialGradient face(QPointF(320, 170), 150);
    face.setColorAt(0, QColor(0xF2, 0xD0, 0xB0));
    // The outer stop keeps the face colour and drops just its alpha to 0, so the edge fades into
    // the sky without another tint. With radius 150 around (320, 170) the disc spans y 20 to 320
    // and stays inside the picture.
    face.setColorAt(1, QColor(0xF2, 0xD0, 0xB0, 0));
    p.fillRect(image.rect(), face);
    p.end();
    return image;
}

// A camera publication of `p` showing the still picture.
void showCamera(rtcfake::FakeParticipant *p)
{
    rtcfake::FakePublication *camera = p->addPublication(rtc::TrackKind::Video, rtc::TrackSource::Camera);
    camera->fakeTrack()->picture = cameraPicture();
}

// A call room over the scripted room client, with a token that needs no service.
calls::LiveKitRoom::Options scriptedRoom(rtcfake::FakeRoomFactory &rooms, calls::CallSession &session)
{
    // The options keep a bare pointer to the session, so callers declare the session before the
    // host that takes them.
    calls::LiveKitRoom::Options o;
    o.roomFactory = rooms.factory();
    o.session = &session;
    o.initialize = [] { return true; };
    // The co_return makes this a coroutine that finishes without waiting for anything. It captures
    // nothing, which matters because a coroutine lambda's captures live in the lambda object and
    // not in the coroutine.
    o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
        co_return services::Result<calls::LkToken>::success(
            calls::LkToken{QStringLiteral("wss://r"), QStringLiteral("t")});
    };
    return o;
}

// A group call of `tiles` people over the scripted room, some speaking, muted or sharing as the shot asks;
// `menu` opens a menu once the window shows (the user is then an administrator).
// `cameras`: the user and every other person but the last show their camera.
bool shootGroup(const QString &folder, const QString &name, int tiles, bool share, QSize size,
    const std::function<void(calls::CallScreenModel &)> &menu = {}, bool cameras = false)
{
    bool ok = true;
    for (const bool dark : {true, false}) {
        // Locals are destroyed in reverse order: the model goes first, then the host, then the
        // controls, palette, session and room factory the host was built on. Declaring the host
        // above these would let them die while it still exists.
        rtcfake::FakeRoomFactory rooms;
        calls::CallSession session;
        calls::CallPalette palette;
        NoCallControls controls;
        calls::LiveKitRoom::Options o = scriptedRoom(rooms, session);
        calls::CallWindowHost host(
            calls::CallWinArgs::decode(
                QStringLiteral(R"({"chatId":"g1","chatName":"Команда","selfId":"u1","selfName":"Анна","group":true})")),
            std::move(o), controls, [](const QString &, const QString &) { return true; }, util::Clock::system(),
            &palette);
        // The auth message sets the connection going. The fake room is expected in `rooms.last`
        // after the short wait, and people can be added from then on.
        host.handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
        settle(50);
        if (!rooms.last)
            return false;
        const QStringList names{QStringLiteral("Борис Орлов"), QStringLiteral("Вера Лис"), QStringLiteral("Глеб Мороз"),
            QStringLiteral("Дина Эль"), QStringLiteral("Ефим Жук")};
        // The user takes one tile, so `tiles` needs `tiles - 1` remotes: 1 adds nobody, 4 adds u2,
        // u3 and u4. The five names cap the grid at 6 tiles; a larger count is cut off there
        // without an error.
        for (int i = 0; i + 1 < tiles && i < names.size(); ++i) {
            rtcfake::FakeParticipant *p = rooms.last->addRemote(
                QStringLiteral("u%1").arg(i + 2), QDateTime::fromSecsSinceEpoch(1'700'000'000 + 10 * i, Qt::UTC));
            p->shownName = names[i];
            // Going without a microphone track is how the second remote comes to be muted.
            if (i != 1)
                p->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
            p->speaking = i == 0;
            if (share && i == 0)
                p->addPublication(rtc::TrackKind::Video, rtc::TrackSource::ScreenShare);
            // With 4 tiles `i` runs over 0, 1 and 2 and the test passes for 0 and 1, so the last
            // remote stays without a camera and the grid shows both kinds of tile.
            if (cameras && i + 2 < tiles)
                showCamera(p);
        }
        if (cameras)
            showCamera(rooms.last->local());
        calls::CallChrome chrome = chromeOf(host.args());
        // An empty std::function converts to false, so just the menu shots make the user an
        // administrator.
        chrome.admin = bool(menu);
        calls::CallScreenModel model(*host.room(), chrome, util::Clock::system(), nullptr, &palette);
        emit rooms.last->changed(); // the screen sees the running share as a new one and focuses it
        ok = shoot(folder, name, dark, QUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml")),
                 {{QStringLiteral("host"), QVariant::fromValue<QObject *>(&host)},
                     {QStringLiteral("screen"), QVariant::fromValue<QObject *>(&model)},
                     {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}},
                 size,
                 [&](QQuickItem *) {
                     if (menu)
                         menu(model);
                 })
            && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder); // a gallery run alone (the accessibility check) has no folder made for it
    // An empty prefix selects every shot, since any string starts with the empty one;
    // `call-window-con` selects both connecting and connected.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QUrl callUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml"));
    bool ok = true;
    for (const char *state : {"connecting", "connected", "error", "video"}) {
        const QString name = QStringLiteral("call-window-") + QString::fromLatin1(state);
        if (!name.startsWith(only))
            continue;
        for (const bool dark : {true, false}) {
            rtcfake::FakeRoomFactory rooms;
            // The failure is planted before the host gets its token, so the room made for the
            // connection already carries it.
            if (QLatin1String(state) == QLatin1String("error"))
                rooms.setUp = [](rtcfake::FakeRoom &r) { r.connectFailure = QStringLiteral("socket closed"); };
            calls::CallSession session;
            calls::CallPalette palette;
            NoCallControls controls;
            calls::LiveKitRoom::Options o = scriptedRoom(rooms, session);
            calls::CallWindowHost host(
                calls::CallWinArgs::decode(
                    QStringLiteral(R"({"chatId":"c1","chatName":"Борис Орлов","selfId":"u1","selfName":"Анна"})")),
                std::move(o), controls, [](const QString &, const QString &) { return true; }, util::Clock::system(),
                &palette);
            // Leaving out the token is what holds the window in its connecting state.
            if (QLatin1String(state) != QLatin1String("connecting")) {
                host.handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
                settle(50);
            }
            const bool video = QLatin1String(state) == QLatin1String("video");
            if ((QLatin1String(state) == QLatin1String("connected") || video) && rooms.last) {
                // The scripted room names a participant by its identity.
                rtcfake::FakeParticipant *boris = rooms.last->addRemote(QStringLiteral("Борис"));
                if (video) {
                    showCamera(boris);
                    showCamera(rooms.last->local());
                }
            }
            calls::CallScreenModel model(*host.room(), chromeOf(host.args()), util::Clock::system(), nullptr, &palette);
            // shoot stands left of `&& ok`, so it runs even after an earlier failure while that
            // failure is still kept. Swapped, one failed shot would stop the later ones from being
            // drawn.
            ok = shoot(folder, name, dark, callUrl,
                     {{QStringLiteral("host"), QVariant::fromValue<QObject *>(&host)},
                         {QStringLiteral("screen"), QVariant::fromValue<QObject *>(&model)},
                         {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}},
                     QSize(960, 640))
                && ok;
        }
    }
    for (int tiles = 1; tiles <= 6; ++tiles) {
        const QString name = QStringLiteral("call-grid-%1").arg(tiles);
        if (name.startsWith(only))
            ok = shootGroup(folder, name, tiles, false, QSize(960, 640)) && ok;
    }
    if (QStringLiteral("call-grid-video").startsWith(only))
        ok = shootGroup(folder, QStringLiteral("call-grid-video"), 4, false, QSize(960, 640), {}, true) && ok;
    if (QStringLiteral("call-grid-compact").startsWith(only))
        ok = shootGroup(folder, QStringLiteral("call-grid-compact"), 4, false, QSize(520, 640)) && ok;
    if (QStringLiteral("call-focus-share").startsWith(only))
        ok = shootGroup(folder, QStringLiteral("call-focus-share"), 4, true, QSize(960, 640)) && ok;
    if (QStringLiteral("call-menu-tile").startsWith(only)) {
        ok = shootGroup(folder, QStringLiteral("call-menu-tile"), 3, false, QSize(960, 640),
                 [](calls::CallScreenModel &m) {
                     // `cam:u2` is the first remote's tile, as shootGroup numbers remotes from u2
                     // on.
                     m.menus().openTileMenu(QStringLiteral("cam:u2"), {420, 150});
                 })
            && ok;
    }
    if (QStringLiteral("call-menu-more").startsWith(only)) {
        ok = shootGroup(folder, QStringLiteral("call-menu-more"), 4, false, QSize(520, 640),
                 [](calls::CallScreenModel &m) { m.runControl(QStringLiteral("more")); })
            && ok;
    }
    // Tested both ways: `call-in` matches as a prefix of the name, and `call-incoming-dark`
    // matches because it goes on past it. The longer form still shoots both themes.
    if (QStringLiteral("call-incoming").startsWith(only) || only.startsWith(QStringLiteral("call-incoming"))) {
        for (const bool dark : {true, false}) {
            calls::CallPalette palette;
            calls::IncomingCard card(
                calls::IncomingArgs::decode(
                    QStringLiteral(R"({"chatId":"c1","mode":"video","callerName":"Борис Орлов","initials":"БО"})")),
                {}, {});
            ok = shoot(folder, QStringLiteral("call-incoming"), dark,
                     QUrl(QStringLiteral("qrc:/Zelmor/qml/IncomingCallWindow.qml")),
                     {{QStringLiteral("card"), QVariant::fromValue<QObject *>(&card)},
                         {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}},
                     QSize(320, 292))
                && ok;
        }
    }
    ok = shootCallPanels(folder, only) && ok;
    return ok ? 0 : 1;
}
