// Writes PNGs of the profile views, dark and light, at 1180x760 and 940x620: a user's, the own, a group's and a
// channel's profile; the QR card; each shared-media tab; the chat info card; the pop-out window's frame; and
// the public preview. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryWait.h"
#include "app/PoppedChat.h"
#include "app/PublicPreview.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

// Takes pictures of whole screens loaded from the QML resources, over an app filled with fixed
// data. For each shot, theme and size, shoot builds an AppState, has fill add chats, a user and
// messages, loads the shot's root QML and then runs the shot's setUp, which opens the wanted page
// or supplies its data. It waits both before and after setUp, so that the screen is up when it is
// steered and the page can appear before the grab. main filters the shots by name prefix and turns
// their results into the exit code.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_NewsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ModerationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// Gives fixed answers for a signed-in user. The app's ports hold it by pointer, so it must outlive
// the app.
class GalleryAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("me"); }
    QString userName() const override { return QStringLiteral("Алиса Морозова"); }
    qint64 writeUntilMs() const override { return 0; }
    QString username() const override { return QStringLiteral("alisa"); }
};

// An empty kind means a direct chat, with no group flag and no description. Any other kind sets
// group, but only a channel gets a username: c5 has one, g4 doesn't.
model::Chat chat(const QString &id, const QString &name, const QString &peer, const QString &kind, qint64 members)
{
    model::Chat c;
    c.id = id;
    c.name = name;
    c.peerId = peer;
    c.kind = kind;
    c.group = !kind.isEmpty();
    c.memberCount = members;
    c.av = QStringLiteral("linear-gradient(135deg,#2BC48A,#14946A)");
    c.txt = name.left(1);
    c.description = kind.isEmpty() ? QString() : QStringLiteral("Новости, советы и ответы на вопросы");
    c.username = kind == QLatin1String("channel") ? QStringLiteral("zelmor_news") : QString();
    c.status = QStringLiteral("был(а) в сети вчера");
    return c;
}

// The ids tie the data together: u2 is the chat's peer, the cached user and the id that openBoris
// passes, while dm_me_u2 names both the chat and its message list. They have to change together.
void fill(state::AppState &app)
{
    app.chatList()->setChats(
        {chat(QStringLiteral("dm_me_u2"), QStringLiteral("Борис Ковалёв"), QStringLiteral("u2"), {}, 0),
            chat(QStringLiteral("g4"), QStringLiteral("Общий чат"), {}, QStringLiteral("group"), 3),
            chat(QStringLiteral("c5"), QStringLiteral("Новости Zelmor"), {}, QStringLiteral("channel"), 12400)});
    model::UserResult boris;
    boris.id = QStringLiteral("u2");
    boris.name = QStringLiteral("Борис Ковалёв");
    boris.avatar = QStringLiteral("linear-gradient(135deg,#2BC48A,#14946A)");
    boris.initials = QStringLiteral("БК");
    boris.username = QStringLiteral("boris");
    boris.bio = QStringLiteral("Люблю горы, велосипед и хороший кофе.");
    boris.verified = true;
    boris.profileMusic = QStringLiteral("https://example.org/a.mp3\nKino — Группа крови");
    app.nav()->userCache().insert(boris.id, boris);
    state::MessageList list;
    const char *names[] = {"отчёт.pdf", "песня.mp3", "план.docx"};
    // Messages 1 to 8 are photos, 9 and 10 videos, and 11 to 14 files, except that 13 becomes a
    // voice note below. File names go by i % 3: 12 gives 0 and отчёт.pdf, 14 gives 2 and
    // план.docx.
    for (int i = 1; i <= 14; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("m%1").arg(i);
        m->seq = i;
        m->out = i % 2 == 0;
        // One day apart, from 1765086400 for m1 to thirteen days later for m14, so the media spans
        // many dates.
        m->timeUnix = 1'765'000'000 + qint64(i) * 86'400;
        model::MediaFile f;
        f.name = QString::fromUtf8(i < 11 ? "IMG.jpg" : names[i % 3]);
        f.kind = i < 9 ? QStringLiteral("photo") : (i < 11 ? QStringLiteral("video") : QStringLiteral("file"));
        f.size = 1'200'000 + i * 1000;
        f.dur = f.kind == QLatin1String("video") ? QStringLiteral("0:42") : QString();
        m->media = {f};
        // The file is taken out again, so m13 carries voice data alone and is the only voice note
        // in the list.
        if (i == 13) {
            m->media.clear();
            m->voice = model::VoiceData();
            m->voice->dur = QStringLiteral("0:17");
        }
        list.push_back(m);
    }
    app.history()->setList(QStringLiteral("dm_me_u2"), list);
}

// setUp runs once the window is shown. source defaults to the main shell, so only a screen with
// another root has to name one.
struct Shot
{
    const char *name;
    std::function<void(state::AppState &, QQuickView &)> setUp;
    const char *source = "qrc:/Zelmor/qml/TalvikShell.qml";
};

// Takes one picture with its own account, app and engine, so a page opened for one shot can't show
// up in the next. Returns false if the save or the access check fails.
bool shoot(const Shot &shot, bool dark, QSize size, const QString &folder)
{
    GalleryAccount account;
    state::AppState::Ports ports;
    ports.account = &account;
    state::AppState app(ports);
    gallery::useEnglish(&app);
    fill(app);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(view.engine())->setAppState(&app);
    auto *env = widgets::ViewEnv::of(view.engine());
    // Set before the QML loads, so the screen is built in its final theme instead of changing to
    // it in view.
    env->setReduceMotion(true);
    env->setDark(dark);
    // Makes the root follow the window, so the same screen is laid out at both sizes. By default
    // the view would take the root's size instead.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    app::PoppedChat popped(app, nullptr, QStringLiteral("g4"));
    // Initial properties apply when the root is created, so they have to come before setSource.
    // The test keeps popped away from the other roots, as Qt warns when a root lacks a property it
    // is given.
    if (QString::fromLatin1(shot.source).endsWith(QLatin1String("PoppedChatShell.qml")))
        view.setInitialProperties({{QStringLiteral("popped"), QVariant::fromValue(static_cast<QObject *>(&popped))}});
    view.setSource(QUrl(QString::fromLatin1(shot.source)));
    view.show();
    settle(300);
    shot.setUp(app, view);
    settle(700);
    // Gives names such as profile-user-dark-1180x760.png; with the theme and size included, the
    // four pictures of a shot don't overwrite each other.
    const QString file
        = QStringLiteral("%1/%2-%3-%4x%5.png")
              .arg(folder, QString::fromLatin1(shot.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
              .arg(size.width())
              .arg(size.height());
    gallery::recordTexts(&view, QString::fromLatin1(shot.name));
    const bool saved = view.grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && saved;
}

// Emits tapped on the first visible item with this objectName, without a mouse position, so it
// doesn't depend on the layout. With no match it does nothing and reports nothing, and the shot
// goes on without the tap.
void clickNamed(QQuickView &view, const QString &name)
{
    for (QQuickItem *item : view.rootObject()->findChildren<QQuickItem *>(name)) {
        // Passes over hidden items of the same name; isVisible is also false for an item inside a
        // hidden parent.
        if (!item->isVisible())
            continue;
        QMetaObject::invokeMethod(item, "tapped");
        return;
    }
}

} // namespace

// Takes an optional output folder and an optional name prefix; profile-media, for example, takes
// the three media shots. Returns 1 if a picture failed.
int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    const QString prefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    const auto openBoris = [](state::AppState &app, QQuickView &) {
        app.nav()->openProfile(QStringLiteral("Борис Ковалёв"), QStringLiteral("u2"));
    };
    const Shot shots[] = {
        {"profile-user", openBoris},
        {"profile-own", [](state::AppState &app, QQuickView &) { app.nav()->openProfile(QString(), QString()); }},
        {"profile-group", [](state::AppState &app, QQuickView &) { app.admin()->openChatInfo(QStringLiteral("g4")); }},
        {"profile-channel",
            [](state::AppState &app, QQuickView &) { app.admin()->openChatInfo(QStringLiteral("c5")); }},
        {"profile-qr",
            [openBoris](state::AppState &app, QQuickView &view) {
                openBoris(app, view);
                // Gives the profile time to build its items, since clickNamed finds only a button
                // that already exists.
                settle(300);
                clickNamed(view, QStringLiteral("qrButton"));
            }},
        {"profile-media-files",
            [openBoris](state::AppState &app, QQuickView &view) {
                // The tab is chosen before the profile opens, so the page needn't switch tabs in
                // view.
                app.lookup()->setProfileTab(QStringLiteral("files"));
                openBoris(app, view);
            }},
        {"profile-media-voice",
            [openBoris](state::AppState &app, QQuickView &view) {
                app.lookup()->setProfileTab(QStringLiteral("voice"));
                openBoris(app, view);
            }},
        {"profile-media-select",
            [openBoris](state::AppState &app, QQuickView &view) {
                openBoris(app, view);
                // Selection starts with m8 and the toggle adds m6, so two items are selected, both
                // of them photos.
                app.profile()->enterProfileSelection(QStringLiteral("m8"));
                app.profile()->toggleProfileSel(QStringLiteral("m6"));
            }},
        {"popout-window", [](state::AppState &, QQuickView &) {}, "qrc:/Zelmor/qml/PoppedChatShell.qml"},
        {"public-preview",
            [](state::AppState &, QQuickView &view) {
                // The preview gets its data from this card, not from the chats in fill. It is set
                // on the view's own engine after the screen has loaded.
                app::PublicPreview::Card card;
                card.name = QStringLiteral("Новости Zelmor");
                card.gradient = QStringLiteral("linear-gradient(135deg,#FF8A3D,#E8443B)");
                card.initials = QStringLiteral("НZ");
                card.handle = QStringLiteral("zelmor_news");
                card.description = QStringLiteral("Новости и советы");
                card.kind = QStringLiteral("channel");
                card.members = 12400;
                app::PublicPreview::of(view.engine())->setCard(card);
            },
            "qrc:/Zelmor/qml/PublicPreviewScreen.qml"},
    };
    bool ok = true;
    for (const Shot &shot : shots) {
        if (!QString::fromLatin1(shot.name).startsWith(prefix))
            continue;
        // Two themes and two sizes give up to four pictures a shot. shoot stands before ok in the
        // expression, so an earlier failure doesn't keep later pictures from being taken.
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(1180, 760), QSize(940, 620)})
                if (!gallery::skipInEnglish(dark, size))
                    ok = shoot(shot, dark, size, folder) && ok;
    }
    return ok ? 0 : 1;
}
