// Writes PNGs of the media viewer's views, dark and light: a photo with its caption and filmstrip, the viewer's
// menu, a playing video with its controls, the player capsule (voice, music with its cover, compact), the floating
// round note, the in-window picture-in-picture frame, the equaliser panel and its share card, and the
// picture-in-picture window's frame. The clips are made by ffmpeg and played by libmpv without sound. Run under
// Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryTheme.h"
#include "GalleryWait.h"
#include "features/common/AppEnv.h"
#include "features/viewer/PipWindows.h"
#include "features/viewer/ViewerController.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/media/PlaybackState.h"
#include "state/media/ViewerState.h"
#include "widgets/SceneDefaults.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// A landscape of gradients standing in for a holiday photo.
QString paint(const QString &folder, int i)
{
    QImage image(1600, 1067, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor::fromHsv((200 + i * 40) % 360, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((30 + i * 40) % 360, 90, 250));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor::fromHsv((120 + i * 30) % 360, 140, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(500 + i * 200, 1250), 1100, 560);
    p.setBrush(QColor(255, 240, 200));
    p.drawEllipse(QPointF(1200 - i * 150, 260), 90, 90);
    p.end();
    const QString path = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i);
    image.save(path, "JPG");
    return path;
}

state::MessageList album(const QString &folder)
{
    state::MessageList list;
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("v%1").arg(i);
        m->seq = i + 1;
        m->out = i % 2 == 1;
        m->time = QStringLiteral("14:%1").arg(10 + i);
        m->date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        m->sender = m->out ? QStringLiteral("Алиса Смирнова") : QStringLiteral("Борис Иванов");
        model::MediaFile f;
        f.kind = QStringLiteral("photo");
        f.isImage = true;
        f.name = QStringLiteral("photo%1.jpg").arg(i);
        f.path = paint(folder, i);
        f.w = 1600;
        f.h = 1067;
        m->media = {f};
        if (i == 2)
            m->text = QStringLiteral("Вид с перевала на закате");
        list.push_back(m);
    }
    return list;
}

// Runs ffmpeg quietly; the output path, or none when it failed.
QString ffmpeg(const QStringList &args, const QString &out)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList{
            QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")}
            + args + QStringList{out});
    process.waitForFinished(120000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? out : QString();
}

struct Clips
{
    QString video; // 1280×720 H.264/AAC, 8 s
    QString round; // 480×480 H.264/AAC, 8 s
    QString voice; // AAC .m4a, 20 s
    QString music; // MP3 with title, artist and a cover, 60 s
};

Clips makeClips(const QString &folder)
{
    Clips clips;
    const QString lavfi = QStringLiteral("lavfi");
    clips.video = ffmpeg({"-f", lavfi, "-i", "testsrc2=size=1280x720:rate=30:duration=8", "-f", lavfi, "-i",
                             "sine=frequency=440:duration=8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
        folder + QStringLiteral("/clip.mp4"));
    clips.round = ffmpeg({"-f", lavfi, "-i", "testsrc2=size=480x480:rate=30:duration=8", "-f", lavfi, "-i",
                             "sine=frequency=330:duration=8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
        folder + QStringLiteral("/round.mp4"));
    clips.voice = ffmpeg({"-f", lavfi, "-i", "sine=frequency=220:duration=20", "-c:a", "aac", "-b:a", "128k"},
        folder + QStringLiteral("/voice.m4a"));
    QImage cover(400, 400, QImage::Format_RGB32);
    QPainter p(&cover);
    QLinearGradient g(0, 0, 400, 400);
    g.setColorAt(0, QColor(0xFF, 0x7C, 0x5C));
    g.setColorAt(1, QColor(0x7C, 0x5C, 0xFF));
    p.fillRect(cover.rect(), g);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(200, 200), 90, 90);
    p.end();
    const QString coverPath = folder + QStringLiteral("/cover.jpg");
    cover.save(coverPath, "JPG");
    clips.music
        = ffmpeg({"-f", lavfi, "-i", "sine=frequency=523:duration=60", "-i", coverPath, "-map", "0:a", "-map", "1:v",
                     "-c:a", "libmp3lame", "-c:v", "mjpeg", "-id3v2_version", "3", "-metadata", "title=Летний вечер",
                     "-metadata", "artist=Оркестр «Перевал»", "-disposition:v", "attached_pic"},
            folder + QStringLiteral("/summer.mp3"));
    return clips;
}

state::MessagePtr clipMessage(const QString &id, qint64 seq)
{
    auto m = std::make_shared<model::Message>();
    m->id = id;
    m->seq = seq;
    m->time = QStringLiteral("15:%1").arg(10 + seq);
    m->date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m->sender = QStringLiteral("Борис Иванов");
    return m;
}

// What a shot shows besides its view file.
enum class Scene {
    Photo,
    Menu,
    Video,
    VoiceCapsule,
    MusicCapsule,
    CompactCapsule,
    RoundCircle,
    WindowPip,
    Plain,
};

bool playsClips(Scene scene)
{
    return scene >= Scene::Video && scene <= Scene::WindowPip;
}

struct Shot
{
    const char *name;
    const char *file;
    QSize size;
    Scene scene = Scene::Plain;
};

} // namespace

int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder); // a gallery run alone (the accessibility check) has no folder made for it
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir scratch;
    const Shot shots[] = {
        {"viewer-photo", "MediaViewer.qml", QSize(1180, 760), Scene::Photo},
        {"viewer-menu", "MediaViewer.qml", QSize(1180, 760), Scene::Menu},
        {"viewer-video", "MediaViewer.qml", QSize(1180, 760), Scene::Video},
        {"viewer-capsule-voice", "PlayerCapsule.qml", QSize(720, 44), Scene::VoiceCapsule},
        {"viewer-capsule-music", "PlayerCapsule.qml", QSize(720, 44), Scene::MusicCapsule},
        {"viewer-capsule-compact", "PlayerCapsule.qml", QSize(420, 44), Scene::CompactCapsule},
        {"viewer-round-circle", "PipCircle.qml", QSize(640, 420), Scene::RoundCircle},
        {"viewer-video-pip", "VideoPipOverlay.qml", QSize(640, 420), Scene::WindowPip},
        {"viewer-eq-panel", "EqPanel.qml", QSize(520, 420)},
        {"viewer-eq-share", "EqShareCard.qml", QSize(360, 200)},
        {"viewer-pip-window", "PipWindow.qml", QSize(480, 270)},
    };
    bool needClips = false;
    for (const Shot &shot : shots)
        needClips = needClips || (QString::fromLatin1(shot.name).startsWith(only) && playsClips(shot.scene));
    const Clips clips = needClips ? makeClips(scratch.path()) : Clips{};
    bool ok = true;
    for (const Shot &shot : shots) {
        if (!QString::fromLatin1(shot.name).startsWith(only))
            continue;
        for (const bool dark : {true, false}) {
            if ((!dark && gallery::checkingDarkOnly()) || gallery::skipInEnglish(dark, {}, {}))
                continue;
            state::AppState::Ports ports;
            state::AppState app(ports);
            gallery::useEnglish(&app);
            services::PlaybackService::Options silent;
            silent.playerOptions = {{"ao", "null"}};
            app.playback()->useService(std::make_unique<services::PlaybackService>(silent));
            const QString chatId = QStringLiteral("dm_1001_1002");
            model::Chat chat;
            chat.id = chatId;
            chat.name = QStringLiteral("Борис Иванов");
            app.chatList()->setChats({chat});
            app.nav()->openChat(chatId, false);
            state::MessageList list = album(scratch.path());
            // A video, a voice note, a piece of music and a round note after the photos.
            state::MessagePtr video = clipMessage(QStringLiteral("c1"), 11);
            model::MediaFile clip;
            clip.kind = QStringLiteral("video");
            clip.name = QStringLiteral("Перевал.mp4");
            clip.path = clips.video;
            clip.w = 1280;
            clip.h = 720;
            video->media = {clip};
            video->text = QStringLiteral("Спуск с перевала");
            state::MessagePtr voice = clipMessage(QStringLiteral("c2"), 12);
            voice->voice = model::VoiceData{};
            voice->voice->path = clips.voice;
            voice->voice->dur = QStringLiteral("0:20");
            state::MessagePtr music = clipMessage(QStringLiteral("c3"), 13);
            model::MediaFile song;
            song.kind = QStringLiteral("audio");
            song.name = QStringLiteral("summer.mp3");
            song.mime = QStringLiteral("audio/mpeg");
            song.path = clips.music;
            music->media = {song};
            state::MessagePtr round = clipMessage(QStringLiteral("c4"), 14);
            round->circle = model::CircleVideo{};
            round->circle->path = clips.round;
            round->circle->dur = QStringLiteral("0:08");
            list.insert(list.end(), {video, voice, music, round});
            app.history()->setList(chatId, list);
            switch (shot.scene) {
            case Scene::Video:
                app.viewer()->openMediaViewer(video, 0);
                break;
            case Scene::VoiceCapsule:
                app.playback()->playVoiceMessage(voice);
                break;
            case Scene::MusicCapsule:
            case Scene::CompactCapsule:
                app.playback()->playMusicFile(music, 0);
                break;
            case Scene::RoundCircle:
                app.playback()->playCircleMessage(round);
                break;
            case Scene::WindowPip: {
                // A video known only by its bytes stays in the window.
                state::MessagePtr inMemory = clipMessage(QStringLiteral("c5"), 15);
                model::MediaFile bytesOnly = clip;
                bytesOnly.path.reset();
                inMemory->media = {bytesOnly};
                app.history()->append(chatId, inMemory);
                app.viewer()->openMediaViewer(inMemory, 0);
                app.viewer()->openCurrentInPip(12000, false);
                break;
            }
            default:
                app.viewer()->openMediaViewer(list[2], 0);
            }
            viewer::PipSession session(state::encodePipArgs("", 1920, 1080, 42000, false, 1.5, 0.8), app.viewer(), {});

            QQuickView view;
            QQmlEngine *engine = view.engine();
            engine->addImportPath(QStringLiteral("qrc:/"));
            gallery::useTheme(app, dark);
            common::AppEnv::of(engine)->setAppState(&app);
            // The equaliser's card is a message's: it lives with the conversation's views.
            const QString module = QString::fromLatin1(shot.file) == QLatin1String("EqShareCard.qml")
                ? QStringLiteral("qrc:/Zelmor/Features/Conversation/qml/")
                : QStringLiteral("qrc:/Zelmor/Features/Viewer/qml/");
            QQmlComponent component(engine, QUrl(module + QString::fromLatin1(shot.file)));
            QVariantMap properties{{QStringLiteral("app"), QVariant::fromValue(&app)}};
            if (QString::fromLatin1(shot.file) == QLatin1String("EqShareCard.qml"))
                properties.insert(QStringLiteral("gains"), QVariantList{4, 3, 1, 0, -1, -2, 0, 2, 3, 5});
            if (QString::fromLatin1(shot.file) == QLatin1String("PipWindow.qml"))
                properties = {{QStringLiteral("session"), QVariant::fromValue(&session)}};
            if (shot.scene == Scene::CompactCapsule)
                properties.insert(QStringLiteral("compact"), true);
            std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
            auto *item = qobject_cast<QQuickItem *>(root.get());
            if (!item) {
                std::printf("FAILED %s: %s\n", shot.name, qPrintable(component.errorString()));
                ok = false;
                continue;
            }
            item->setSize(QSizeF(shot.size));
            view.setContent(QUrl(), &component, root.release());
            view.resize(shot.size);
            view.setColor(dark ? QColor(0x16, 0x17, 0x1c) : QColor(0xf2, 0xf3, 0xf5));
            view.show();
            // Clips play a moment first, so the frame and the progress show.
            settle(playsClips(shot.scene) ? 1800 : 700);
            if (shot.scene == Scene::Menu) {
                if (auto *controller = item->findChild<viewer::ViewerController *>())
                    controller->openMenu(760, 260, false, shot.size.width(), shot.size.height());
                settle(300);
            }
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, QString::fromLatin1(shot.name),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            gallery::recordTexts(&view, QString::fromLatin1(shot.name));
            const bool saved = view.grabWindow().save(file);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
            ok = gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && ok && saved;
        }
    }
    return ok ? 0 : 1;
}
