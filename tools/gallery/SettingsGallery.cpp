// Writes PNGs of the settings screen and sub-window, dark and light: every section at desktop size and at the
// minimum window size (the narrow layout), the sub-window's pages, accent variants of the appearance
// section, and the full-page appearance editor. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryWait.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/profiles/BlockState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/SettingsState.h"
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
#include <memory>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)

namespace {

struct Shot
{
    QString name;
    QString section; // empty: the root
    QString sub; // a sub-window page, or empty
    QSize size;
    QColor accent;
    QString qml = QStringLiteral("qrc:/Zelmor/Features/Settings/qml/SettingsLayers.qml");
    bool totpOn = false;
    bool totpOpen = false;
    bool editOpen = false;
    int variant = 0;
};

// The signed-in account of the account pages, its sessions, an enrolment and two blocked users.
void fillAccount(state::AppState &app, const Shot &shot)
{
    model::AuthUser anna;
    anna.id = QStringLiteral("u1");
    anna.name = QStringLiteral("Анна Смирнова");
    anna.username = QStringLiteral("anna");
    anna.bio = QStringLiteral("Дизайнер интерфейсов. Люблю горы и кофе.");
    anna.avatar = QStringLiteral("linear-gradient(135deg,#FF5C9E,#C05CFF)");
    anna.banner = QStringLiteral("linear-gradient(135deg,#5C8CFF,#3B6BE8)");
    anna.usernames = {QStringLiteral("anna_s"), QStringLiteral("annadesign")};
    anna.totpEnabled = shot.totpOn;
    state::OwnProfileState *own = app.ownProfile();
    state::OwnProfileState::Ports ports;
    ports.account = [anna] { return std::optional<model::AuthUser>(anna); };
    own->setPorts(std::move(ports));
    state::OwnProfileState::AccountCalls calls;
    const bool on = shot.totpOn;
    calls.totpEnabled = [on] { return on; };
    calls.listSessions = []() -> QCoro::Task<QList<model::SessionInfo>> {
        model::SessionInfo here{QStringLiteral("s1"), QStringLiteral("Desktop"), 1735000000, true,
            QStringLiteral("Linux"), QStringLiteral("0.23.57"), QStringLiteral("10.0.0.5"), QStringLiteral("Москва"),
            1765000000};
        model::SessionInfo phone{QStringLiteral("s2"), QStringLiteral("Pixel 8"), 1730000000, false, QString(),
            QString(), QStringLiteral("192.168.1.20"), QString(), 1764000000};
        co_return QList<model::SessionInfo>{here, phone};
    };
    calls.enrollTotp = []() -> QCoro::Task<std::optional<services::TotpEnrollment>> {
        co_return services::TotpEnrollment{QStringLiteral("JBSWY3DPEHPK3PXP"),
            QStringLiteral("otpauth://totp/Zelmor:anna@zelmor.local?secret=JBSWY3DPEHPK3PXP&issuer=Zelmor")};
    };
    own->setAccountCalls(std::move(calls));
    app.context()->announceAccount();
    app.settings()->setProfileMusic(QStringLiteral("/media/track.mp3"), QStringLiteral("Nils Frahm — Says"));
    app.blocks()->setCalls({}, []() -> QCoro::Task<std::optional<QStringList>> {
        co_return QStringList{QStringLiteral("u7"), QStringLiteral("u8")};
    });
    state::detach(app.blocks()->loadBlocked(), QStringLiteral("Gallery"));
    if (shot.totpOpen)
        own->openTotpSetup();
    if (shot.editOpen)
        own->openEditProfile();
}

} // namespace

int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder); // a gallery run alone (the accessibility check) has no folder made for it
    const QSize desktop(1180, 760);
    const QSize minimum(940, 620);
    std::vector<Shot> shots;
    for (const char *section : {"", "account", "notif", "calls", "privacy", "appearance", "data", "language", "plura",
             "help", "password", "delete", "sessions", "blocked"}) {
        const QString key = QString::fromLatin1(section);
        const QString name = key.isEmpty() ? QStringLiteral("root") : key;
        shots.push_back({QStringLiteral("settings-") + name, key, {}, desktop, {}});
        shots.push_back({QStringLiteral("settings-") + name + QStringLiteral("-min"), key, {}, minimum, {}});
    }
    for (const char *page : {"connections", "storage", "blocked", "folders"})
        shots.push_back({QStringLiteral("settings-sub-") + QString::fromLatin1(page), QStringLiteral("privacy"),
            QString::fromLatin1(page), desktop, {}});
    // The two-factor set-up (its enrolment and its enabled step) and the edit profile overlay.
    for (const QSize &size : {desktop, minimum}) {
        const QString suffix = size == minimum ? QStringLiteral("-min") : QString();
        Shot enrol{QStringLiteral("settings-totp-enrol") + suffix, QStringLiteral("privacy"), {}, size, {}};
        enrol.totpOpen = true;
        shots.push_back(enrol);
        Shot enabled{QStringLiteral("settings-totp-enabled") + suffix, QStringLiteral("privacy"), {}, size, {}};
        enabled.totpOpen = true;
        enabled.totpOn = true;
        shots.push_back(enabled);
        Shot edit{QStringLiteral("settings-edit-profile") + suffix, QStringLiteral("account"), {}, size, {}};
        edit.editOpen = true;
        edit.qml = QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ProfileLayer.qml");
        shots.push_back(edit);
    }
    for (const char *accent : {"#34C759", "#FF6B4A"})
        shots.push_back({QStringLiteral("settings-appearance-") + QString::fromLatin1(accent + 1),
            QStringLiteral("appearance"), {}, desktop, QColor(QString::fromLatin1(accent))});
    // The full-page appearance editor (kept hidden in the shell), also with the "+" accent and the most glass.
    const QString appearancePage = QStringLiteral("qrc:/Zelmor/Features/Settings/qml/AppearancePage.qml");
    for (const QSize &size : {desktop, minimum}) {
        Shot page{size == minimum ? QStringLiteral("appearance-page-min") : QStringLiteral("appearance-page"),
            QStringLiteral("appearance"), {}, size, {}};
        page.qml = appearancePage;
        shots.push_back(page);
    }
    Shot glass{QStringLiteral("appearance-page-maxglass"), QStringLiteral("appearance"), {}, desktop,
        QColor(QStringLiteral("#A855F7"))};
    glass.qml = appearancePage;
    glass.variant = 2;
    shots.push_back(glass);

    bool ok = true;
    for (const Shot &shot : shots) {
        if (!shot.name.startsWith(only))
            continue;
        for (const bool dark : {true, false}) {
            if (gallery::skipInEnglish(dark, shot.size, desktop))
                continue;
            state::AppState::Ports ports;
            state::AppState app(ports);
            gallery::useEnglish(&app);
            state::SettingsState *settings = app.settings();
            settings->setReduceMotion(true);
            settings->applyThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (shot.accent.isValid())
                settings->setAccent(shot.accent);
            settings->setVariant(shot.variant);
            settle(1100); // the theme blend
            fillAccount(app, shot);
            settings->openSettings();
            settings->setSettingsSection(shot.section);
            settings->setSettingsSub(shot.sub);

            QQuickView view;
            QQmlEngine *engine = view.engine();
            engine->addImportPath(QStringLiteral("qrc:/"));
            common::AppEnv::of(engine)->setAppState(&app);
            QQmlComponent component(engine, QUrl(shot.qml));
            std::unique_ptr<QObject> root(component.create());
            auto *item = qobject_cast<QQuickItem *>(root.get());
            if (!item) {
                std::printf("FAILED %s: %s\n", qPrintable(shot.name), qPrintable(component.errorString()));
                ok = false;
                continue;
            }
            item->setSize(QSizeF(shot.size));
            view.setContent(QUrl(), &component, root.release());
            view.resize(shot.size);
            view.setColor(dark ? QColor(0x16, 0x17, 0x1c) : QColor(0xf2, 0xf3, 0xf5));
            view.show();
            settle(600);
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, shot.name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            gallery::recordTexts(&view, shot.name);
            const bool saved = view.grabWindow().save(file);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
            ok = gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && ok && saved;
        }
    }
    return ok ? 0 : 1;
}
