// Writes PNGs of the recording views, dark and light: the composer's recording rows (holding, locked, paused,
// a round note), the round recorder in both shapes, the photo capture, and voice and round tiles. Cameras and
// the microphone are the generated stand-ins. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryTheme.h"
#include "GalleryWait.h"
#include "features/capture/NoteTiles.h"
#include "features/capture/RecordButton.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stores/MessageRowData.h"
#include "util/Clock.h"
#include "widgets/SceneDefaults.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <cstdio>

// Plays a scripted gesture on a manual clock, shows the resulting state in small inline QML scenes
// and grabs the window to a PNG. For each shot and theme, main builds a new clock, AppState,
// controller and view, creates the scene, waits, then records its texts, saves the picture and
// runs the access check. The objects must be set as context properties before the scene is
// created, since the QML finds them by the names ctl, hold, appState and rows. A failed shot is
// printed and turns the exit code to 1, while the rest still run.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// A microphone that is always granted and hears a swelling voice.
class GalleryMic : public capture::MicFacility
{
public:
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<bool> start() override { co_return true; }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    void discard() override { }
    QCoro::Task<bool> pause() override { co_return true; }
    QCoro::Task<bool> resume() override { co_return true; }
    // Depends on the number of calls, not on time, so the same calls give the same levels. The
    // range is -55 to -5 dBFS; the first call gives -30 + 25 * sin(0.7), about -13.9.
    double levelDbfs() const override { return -30 + 25 * std::sin(double(++m_n) * 0.7); }

private:
    mutable int m_n = 0;
};

// Carried in Shot::kind as an int from 0 to 3, which leaves -1 free to mean no recording row.
enum class Row { Holding, Locked, Paused, Video };

// Plays the press that leads to the wanted row and returns with no release after it, so the state
// stays up for the picture. The controllers get the clock's address, so the clock must outlive the
// result.
std::unique_ptr<capture::RecordButtonController> recordingController(util::ManualClock &clock, Row row)
{
    auto rec = std::make_unique<capture::VoiceRecorderController>(std::make_unique<GalleryMic>(), &clock);
    // The button takes over the recorder and rec is empty afterwards, so later steps go through
    // button->recorder().
    auto button = std::make_unique<capture::RecordButtonController>(std::move(rec), &clock);
    if (row == Row::Video) {
        button->release(true); // a tap: round notes
        button->press({500, 500});
        clock.advance(300);
        // The label is passed as ready text, since the clock has moved only 300 ms since the
        // press.
        button->circle()->tick(QStringLiteral("0:07"));
        return button;
    }
    button->press({500, 500});
    clock.advance(260);
    settle(20);
    // Sixty steps of 70 ms add 4200 ms, so with the 260 ms above the clock ends 4460 ms past the
    // press. One jump would reach the same time with no points in between.
    for (int i = 0; i < 60; ++i)
        clock.advance(70);
    settle(20);
    if (row == Row::Holding) {
        // A drag of 20 left and 30 up from the press at 500, 500, so the row is pictured in
        // mid-gesture.
        button->move({480, 470});
    } else {
        // A paused row is a locked one first; the pause is added on top, in that order.
        button->recorder()->lock();
        if (row == Row::Paused) {
            button->recorder()->pauseNow();
            settle(20);
        }
    }
    return button;
}

// Builds a message with either voice or a round video, never both; shape counts only for the
// video. The two flags also form the id: an incoming voice note is g01, an outgoing video g10. Two
// notes with the same flags would share an id.
state::MessagePtr note(bool out, bool voice, const QString &shape = QStringLiteral("circle"))
{
    auto m = std::make_shared<model::Message>();
    m->id = QStringLiteral("g%1%2").arg(out).arg(voice);
    m->out = out;
    m->time = QStringLiteral("12:40");
    m->timeUnix = 1'760'000'000;
    if (voice) {
        model::VoiceData v;
        v.dur = QStringLiteral("0:14");
        v.path = QStringLiteral("/tmp/v.m4a");
        // Bars stay between 0.2 and 0.9: i = 0 gives 0.2, and i = 3 gives 0.2 + 0.7 * sin(1.65),
        // about 0.9.
        QList<double> wave;
        for (int i = 0; i < 34; ++i)
            wave << 0.2 + 0.7 * std::abs(std::sin(i * 0.55));
        v.wave = wave;
        m->voice = v;
    } else {
        model::CircleVideo c;
        c.dur = QStringLiteral("0:09");
        c.path = QStringLiteral("/tmp/r.mp4");
        c.shape = shape;
        m->circle = c;
    }
    return m;
}

QVariant rowOf(const state::MessagePtr &m)
{
    state::MessageRowData data;
    data.message = m;
    return QVariant::fromValue(data);
}

// Needs a live controller in ctl, which both the row and the rail's visibility read. The rail's
// progress is fixed at 0.55 and doesn't follow the drag.
const char *kRowScene = R"(
import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture
Rectangle {
    width: 720; height: 200
    color: ViewEnv.tokens.panelChat
    Rectangle {
        x: 20; y: 120; width: 680; height: 52; radius: 22
        color: ViewEnv.tokens.panelStrong
        RecordingRow { x: 4; width: 620; height: 52; controller: ctl }
        Rectangle { x: 632; y: 6; width: 40; height: 40; radius: 20; color: ViewEnv.tokens.accent }
    }
    LockRail { x: 632; y: 24; visible: ctl.lockRailShown; progress: 0.55 }
}
)";

// The recorder is driven by hold, a controller of its own, so ctl can be null here.
const char *kRoundScene = R"(
import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture
Rectangle {
    width: 720; height: 520
    color: ViewEnv.tokens.panelChat
    CircleRecorder { anchors.fill: parent; controller: hold; app: appState }
}
)";

const char *kPhotoScene = R"(
import QtQuick
import Zelmor.Features.Capture
Item {
    width: 720; height: 520
    PhotoCapture { anchors.fill: parent; app: appState }
}
)";

// Reads rows by position, so the order of the list in main matters. The bubbles add 24 and 20 to a
// tile's size, twice its offsets of 12 and 10, which leaves equal margins.
const char *kTileScene = R"(
import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture
Rectangle {
    width: 720; height: 560
    color: ViewEnv.tokens.panelChat
    // Bubbles of whole pixels, as the message rows draw them.
    Column {
        x: 20; y: 20; spacing: 14
        Rectangle {
            width: Math.ceil(voiceIn.implicitWidth + 24); height: Math.ceil(voiceIn.implicitHeight + 20); radius: 16
            color: ViewEnv.tokens.bubbleIn
            VoiceNoteTile { id: voiceIn; x: 12; y: 10; note: NoteTileView { app: appState; rowData: rows[0] } }
        }
        Rectangle {
            width: Math.ceil(voiceOut.implicitWidth + 24); height: Math.ceil(voiceOut.implicitHeight + 20); radius: 16
            color: ViewEnv.tokens.accent
            VoiceNoteTile { id: voiceOut; x: 12; y: 10; note: NoteTileView { app: appState; rowData: rows[1] } }
        }
        Row {
            spacing: 20
            RoundVideoTile { note: NoteTileView { app: appState; rowData: rows[2] } }
            RoundVideoTile { note: NoteTileView { app: appState; rowData: rows[3] } }
        }
    }
}
)";

// The scene pointer is also compared in main to choose the wait, so an entry must use the
// constants above, not a copy of their text.
struct Shot
{
    const char *name;
    const char *scene;
    int kind = -1; // a recording row, or -1
    QString shape;
};

} // namespace

// Takes an optional output folder and an optional name prefix. Returns 1 if a scene didn't load, a
// picture wasn't saved or an access check failed.
int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
    // Still, so the same screen drawn twice (by the two renderers) shows the same frame.
    qputenv("TALVIK_CAPTURE_STILL", "1");
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder); // a gallery run alone (the accessibility check) has no folder made for it
    // Matched as a prefix: notes-row takes the four recording rows, and an empty value takes every
    // shot.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const Shot shots[] = {
        {"notes-row-holding", kRowScene, int(Row::Holding), {}},
        {"notes-row-locked", kRowScene, int(Row::Locked), {}},
        {"notes-row-paused", kRowScene, int(Row::Paused), {}},
        {"notes-row-video", kRowScene, int(Row::Video), {}},
        {"notes-round-circle", kRoundScene, -1, QStringLiteral("circle")},
        {"notes-round-square", kRoundScene, -1, QStringLiteral("square")},
        {"notes-photo", kPhotoScene, -1, {}},
        {"notes-tiles", kTileScene, -1, {}},
    };
    bool ok = true;
    for (const Shot &shot : shots) {
        if (!QString::fromLatin1(shot.name).startsWith(only))
            continue;
        for (const bool dark : {true, false}) {
            if ((!dark && gallery::checkingDarkOnly()) || gallery::skipInEnglish(dark, {}, {}))
                continue;
            // Made anew for each theme, so nothing from the dark pass carries over into the light
            // one.
            util::ManualClock clock;
            state::AppState::Ports ports;
            state::AppState app(ports);
            gallery::useEnglish(&app);
            if (!shot.shape.isEmpty())
                app.notes()->setCircleShape(shot.shape);
            app.history()->model(); // the stores exist before the tiles read them
            // Filled in before rowOf wraps it, so the first tile has a finished transcript on show
            // and the other voice note has none.
            auto transcribed = note(false, true);
            transcribed->transcript = QStringLiteral("Встретимся у входа в десять, я возьму билеты");
            transcribed->transcriptState = model::TranscriptState::Done;
            transcribed->transcriptShown = true;
            QVariantList rows{rowOf(transcribed), rowOf(note(true, true)), rowOf(note(false, false)),
                rowOf(note(true, false, QStringLiteral("square")))};
            std::unique_ptr<capture::RecordButtonController> controller;
            if (shot.kind >= 0)
                controller = recordingController(clock, Row(shot.kind));
            capture::CircleHoldController hold;
            hold.update(1);

            // Declared after app, controller and hold, so it is destroyed before them and its
            // bindings don't outlive the objects they point to.
            QQuickView view;
            QQmlEngine *engine = view.engine();
            engine->addImportPath(QStringLiteral("qrc:/"));
            gallery::useTheme(app, dark);
            common::AppEnv::of(engine)->setAppState(&app);
            engine->rootContext()->setContextProperty(QStringLiteral("appState"), &app);
            engine->rootContext()->setContextProperty(QStringLiteral("ctl"), controller.get());
            engine->rootContext()->setContextProperty(QStringLiteral("hold"), &hold);
            engine->rootContext()->setContextProperty(QStringLiteral("rows"), rows);
            QQmlComponent component(engine);
            component.setData(shot.scene, QUrl(QStringLiteral("qrc:/gallery/notes.qml")));
            std::unique_ptr<QObject> root(component.create());
            auto *item = qobject_cast<QQuickItem *>(root.get());
            // One test covers QML that didn't load, where create() gives null, and a root that
            // isn't an item, where the cast does.
            if (!item) {
                std::printf("FAILED %s: %s\n", shot.name, qPrintable(component.errorString()));
                ok = false;
                continue;
            }
            // The view takes ownership of the root, so the unique_ptr has to let go or the root
            // would be deleted twice.
            view.setContent(QUrl(), &component, root.release());
            view.resize(int(item->width()), int(item->height()));
            view.show();
            // Compares pointers, not text. The round recorder and photo scenes wait 1200, the
            // others 400.
            settle(shot.scene == kRoundScene || shot.scene == kPhotoScene ? 1200 : 400);
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, QString::fromLatin1(shot.name),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            gallery::recordTexts(&view, QString::fromLatin1(shot.name));
            const bool saved = view.grabWindow().save(file);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
            // The check comes first in the chain, so it runs even after an earlier failure or a
            // failed save.
            ok = gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && ok && saved;
        }
    }
    return ok ? 0 : 1;
}
