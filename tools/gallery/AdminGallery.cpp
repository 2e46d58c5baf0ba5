// Writes PNGs of the administration pages and dialogs, dark and light, at the window's usual and minimum
// sizes: every page of a group's administration dialog, the channel's settings, and the new message, new
// group, new channel and join preview dialogs. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryLanguage.h"
#include "GalleryTheme.h"
#include "GalleryWait.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/admin/AdminState.h"
#include "state/chatlist/ChatListState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "widgets/SceneDefaults.h"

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

// The QML modules are linked statically, and these references pull their plugins into the program.
// Without them the imports in the loaded QML would not be found at run time. The macros belong at
// global scope, outside the namespace below.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AdminPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// Ids and roles are plain ASCII, while names are Cyrillic and must be read as UTF-8. An "admin"
// gets rights 31, the five lowest bits, and a title; other roles, the owner's included, get 0 and
// no title. "Борис Иванов" gets the initial "Б".
model::ChatMember member(const char *id, const char *name, const char *role, qint64 restricted = 0)
{
    model::ChatMember m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromUtf8(name);
    m.initials = m.name.left(1);
    m.role = QString::fromLatin1(role);
    m.adminRights = m.role == QLatin1String("admin") ? 31 : 0;
    m.adminTitle = m.role == QLatin1String("admin") ? QStringLiteral("Модератор") : QString();
    m.restrictedUntil = restricted;
    return m;
}

// A group Anna owns and a channel, with their members and admin states.
void fill(state::AppState &app)
{
    model::Chat group;
    group.id = QStringLiteral("g4");
    group.name = QStringLiteral("Общий чат");
    group.kind = QStringLiteral("group");
    group.group = true;
    group.ownerId = QStringLiteral("u1");
    group.description = QStringLiteral("Все трое в одном чате");
    group.av = QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C8A)");
    group.txt = QStringLiteral("ОЧ");
    // Copied after the group is filled in, so the channel keeps its owner, description, avatar
    // colours and group flag; the lines below replace the rest.
    model::Chat channel = group;
    channel.id = QStringLiteral("c5");
    channel.name = QStringLiteral("Новости Zelmor");
    channel.kind = QStringLiteral("channel");
    channel.txt = QStringLiteral("НZ");
    app.chatList()->setChats({group, channel});
    model::ChatAdminState owner;
    owner.myRole = QStringLiteral("owner");
    // 255 & ~64 is 191: the eight low bits set, except the one worth 64.
    owner.defaultPerms = 255 & ~64;
    owner.slowmodeSeconds = 30;
    owner.autodeleteDays = 7;
    owner.historyVisible = true;
    app.chatStore()->adminStates().insert(group.id, owner);
    app.chatStore()->adminStates().insert(channel.id, owner);
    // One person for each case the pages show: owner, admin, restricted member, plain member and
    // banned. Vera (u3) is the one with a non-zero restriction, and main() selects her. The
    // channel gets no member list.
    app.chatStore()->members().insert(group.id,
        {member("u1", "Анна Смирнова", "owner"), member("u2", "Борис Иванов", "admin"),
            member("u3", "Вера Петрова", "member", 1), member("u7", "Глеб Орлов", "member"),
            member("u8", "Дина Лис", "banned")});
    // Called after the maps are filled, since the inserts above go straight into them and
    // listeners should find them complete.
    app.chatStore()->peopleChanged();
}

struct Shot
{
    // Matched against the filter argument and also used as the start of the file name.
    const char *name;
    const char *chatId; // the administration dialog of this chat, else a dialog by `modal`
    const char *page;
    const char *modal;
};

} // namespace

// Takes an output folder and a name prefix, both optional. Each chosen shot is drawn at two sizes
// and in two themes, less the skipped combinations. A failure is printed and remembered while the
// remaining pictures are still made, and the exit code is 1 if anything failed.
int main(int argc, char *argv[])
{
    // As the app's windows: native glyphs under either renderer, not OpenGL's distance fields.
    widgets::SceneDefaults::apply();
    qSetMessagePattern(QStringLiteral("%{message}"));
    // Keep this after SceneDefaults::apply(): the scene defaults have to be set before the
    // application and its first window exist.
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder); // a gallery run alone (the accessibility check) has no folder made for it
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const Shot shots[] = {
        {"admin-info", "g4", "info", nullptr},
        {"admin-members", "g4", "members", nullptr},
        {"admin-admins", "g4", "admins", nullptr},
        {"admin-rights", "g4", "adminEdit", nullptr},
        {"admin-restrict", "g4", "restrict", nullptr},
        {"admin-permissions", "g4", "permissions", nullptr},
        {"admin-invites", "g4", "invites", nullptr},
        {"admin-settings", "g4", "chatSettings", nullptr},
        {"admin-settings-channel", "c5", "chatSettings", nullptr},
        {"admin-edit-info", "g4", "editInfo", nullptr},
        {"admin-add-members", "g4", "addMembers", nullptr},
        {"admin-banned", "g4", "banned", nullptr},
        {"admin-recent-actions", "g4", "recent", nullptr},
        {"dialog-new-message", nullptr, nullptr, "compose"},
        {"dialog-new-group", nullptr, nullptr, "group"},
        {"dialog-new-channel", nullptr, nullptr, "channel"},
        {"dialog-join-preview", nullptr, nullptr, "joinPreview"},
    };
    bool ok = true;
    for (const Shot &shot : shots) {
        // A prefix test: "admin-settings" also selects "admin-settings-channel", and without the
        // argument each shot passes.
        if (!QString::fromLatin1(shot.name).startsWith(only))
            continue;
        for (const QSize size : {QSize(1180, 760), QSize(940, 620)}) {
            for (const bool dark : {true, false}) {
                if ((!dark && gallery::checkingDarkOnly()) || gallery::skipInEnglish(dark, size))
                    continue;
                // A new state for each picture, so a page or dialog opened for one shot cannot
                // show up in the next. It is declared before the view and so destroyed after it,
                // which keeps the state alive while the QML still refers to it.
                state::AppState app(state::AppState::Ports{});
                gallery::useEnglish(&app);
                fill(app);
                if (shot.chatId) {
                    // The chat's card is opened first, then the member and the page are set within
                    // it. The member is set for each page, also for those not about one person.
                    app.admin()->openChatInfo(QString::fromLatin1(shot.chatId));
                    app.admin()->setChatInfoMemberId(QStringLiteral("u3"));
                    app.admin()->setChatInfoView(QString::fromLatin1(shot.page));
                } else if (QLatin1String(shot.modal) == QLatin1String("group")) {
                    app.nav()->openNewGroup();
                } else if (QLatin1String(shot.modal) == QLatin1String("channel")) {
                    app.nav()->openNewChannel();
                } else if (QLatin1String(shot.modal) == QLatin1String("compose")) {
                    app.nav()->openCompose();
                } else {
                    // Of the names in the table, "joinPreview" is the one that arrives here.
                    app.nav()->showModal(QString::fromLatin1(shot.modal));
                }
                QQuickView view;
                QQmlEngine *engine = view.engine();
                engine->addImportPath(QStringLiteral("qrc:/"));
                gallery::useTheme(app, dark);
                // State and theme are in place before the component is created, so its first
                // bindings already see them.
                common::AppEnv::of(engine)->setAppState(&app);
                // The administration pages live in the chat's info card.
                QQmlComponent component(engine,
                    QUrl(shot.chatId ? QStringLiteral("qrc:/Zelmor/Features/Profile/qml/ChatInfoLayer.qml")
                                     : QStringLiteral("qrc:/Zelmor/Features/Admin/qml/AdminOverlay.qml")));
                // Holds the root until it is known to be an item. If it is not, the pointer frees
                // whatever was created; otherwise release() below hands it to the view.
                std::unique_ptr<QObject> root(component.create());
                auto *item = qobject_cast<QQuickItem *>(root.get());
                if (!item) {
                    std::printf("FAILED %s: %s\n", shot.name, qPrintable(component.errorString()));
                    ok = false;
                    continue;
                }
                // A QQuickView by default takes its size from the root item, so the item is sized
                // as well as the window.
                item->setSize(QSizeF(size));
                view.setContent(QUrl(), &component, root.release());
                view.resize(size);
                view.setColor(dark ? QColor(0x16, 0x17, 0x1c) : QColor(0xf2, 0xf3, 0xf5));
                view.show();
                // Leaves time for loading and transitions before the texts and the picture are
                // taken.
                settle(600);
                // For example "/tmp/zelmor-screens/admin-info-1180x760-dark.png".
                const QString file = QStringLiteral("%1/%2-%3x%4-%5.png")
                                         .arg(folder, QString::fromLatin1(shot.name))
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                gallery::recordTexts(&view, QString::fromLatin1(shot.name));
                const bool saved = view.grabWindow().save(file);
                std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
                // accessHolds stands first because && stops at the first false: placed after ok,
                // it would no longer run once an earlier picture had failed.
                ok = gallery::accessHolds(&view, QFileInfo(file).completeBaseName()) && ok && saved;
            }
        }
    }
    return ok ? 0 : 1;
}
