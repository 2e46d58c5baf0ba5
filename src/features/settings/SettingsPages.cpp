/*
 * Adapts the application state to the variant lists and maps that the settings pages bind to, and
 * passes the folder and background actions back to that state. The getters cache nothing: a read
 * walks the state afresh, and the signals forwarded in setApp tell the views when to read again.
 * Without an application the row lists and preference maps come back empty and the folder and
 * background actions do nothing.
 */
#include "features/settings/SettingsPages.h"

#include "features/settings/FolderActions.h"
#include "features/settings/SettingsFormat.h"
#include "l10n/L10n.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/FolderState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/BlockState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/settings/ChatBackground.h"
#include "state/settings/PreferencesState.h"
#include "util/Handles.h"

#include <QVariantMap>

namespace settings {

namespace {

// An id that no folder has gives an empty name instead of a null access.
QString folderName(const state::FolderState &folders, const QString &id)
{
    const model::Folder *folder = folders.folderById(id);
    return folder ? folder->name : QString();
}

} // namespace

void SettingsPages::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // The previous application may live on, so its connections are cut; otherwise its changes
    // would still make the views re-read data that now comes from the new one.
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (app) {
        // Folder rows carry a chat count, so they go stale both when the folders change and when
        // the chats do; both signals lead to foldersChanged.
        m_links << connect(app->folders(), &state::FolderState::foldersChanged, this, &SettingsPages::foldersChanged);
        m_links << connect(app, &state::AppState::chatsRevChanged, this, &SettingsPages::foldersChanged);
        m_links << connect(app->blocks(), &state::BlockState::blockedChanged, this, &SettingsPages::blockedChanged);
        // Blocked rows take names and pictures from the navigation state's user cache, so a change
        // of the known people refreshes them too.
        m_links << connect(app->nav(), &state::NavigationState::peopleChanged, this, &SettingsPages::blockedChanged);
        m_links << connect(
            app->live(), &state::LiveEventHandlers::activityChanged, this, &SettingsPages::activityChanged);
        m_links << connect(
            app->preferences(), &state::PreferencesState::activityChanged, this, &SettingsPages::activityChanged);
        m_links << connect(
            app->settings(), &state::SettingsState::settingsChanged, this, &SettingsPages::settingsChanged);
        m_links << connect(
            app->preferences(), &state::PreferencesState::localeChanged, this, &SettingsPages::localeChanged);
        // A saved profile reaches the own user there.
        m_links << connect(app->ownProfile(), &state::OwnProfileState::changed, this, &SettingsPages::ownChanged);
    }
    // The getters read through m_app, so all the properties are announced once the pointer and the
    // links are in place; a handler that reads back at once already gets the new application's
    // values, or the empty ones for null.
    emit appChanged();
    emit ownChanged();
    emit foldersChanged();
    emit blockedChanged();
    emit activityChanged();
    emit settingsChanged();
    emit localeChanged();
}

QVariantList SettingsPages::folderRows() const
{
    QVariantList rows;
    if (!m_app)
        return rows;
    for (const model::Folder &folder : m_app->folders()->folders()) {
        // The folder with the id "all" gets no row, so a row's position here is not its position
        // in folders(); use folderId to find the folder.
        if (folder.id == QLatin1String("all"))
            continue;
        const int count = int(m_app->order()->chatsForFolder(folder.id).size());
        rows.append(QVariantMap{{QStringLiteral("folderId"), folder.id}, {QStringLiteral("name"), folder.name},
            {QStringLiteral("emoji"), folder.emoji}, {QStringLiteral("color"), folder.color},
            {QStringLiteral("count"), SettingsFormat::chatCount(count)}});
    }
    return rows;
}

// Works from the ids alone and fills in what the user cache knows. For an uncached id "u42" the
// name is "u42", the monogram "U", the gradient the default one and the handle empty.
QVariantList SettingsPages::blockedRows() const
{
    QVariantList rows;
    if (!m_app)
        return rows;
    const auto &cache = m_app->nav()->userCache();
    for (const QString &id : m_app->blocks()->blockedIds()) {
        const auto it = cache.constFind(id);
        const bool cached = it != cache.cend();
        // A cached user with an empty name also falls back to the id, which keeps the row
        // recognisable.
        const QString name = cached && !it->name.isEmpty() ? it->name : id;
        rows.append(QVariantMap{{QStringLiteral("userId"), id}, {QStringLiteral("name"), name},
            {QStringLiteral("gradient"),
                cached && !it->avatar.isEmpty() ? it->avatar
                                                : QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C7A)")},
            {QStringLiteral("monogram"), name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper()},
            {QStringLiteral("handle"), cached ? util::atHandle(it->username) : QString()}});
        // This getter has a side effect: a user that arrives later comes back through
        // peopleChanged and blockedChanged, which makes the view read the rows again. The call
        // stays after the last use of `it`, because an insertion into the cache could invalidate
        // the iterator.
        m_app->lookup()->ensureUser(id); // fetched once into the cache; the row follows
    }
    return rows;
}

// True while the live activities hold an entry under the own user id; the preferences are not
// consulted.
bool SettingsPages::sharing() const
{
    return m_app && m_app->live()->activities().contains(m_app->myUserId());
}

// A missing application and a missing own activity both pass three empty texts, so the wording for
// "nothing shared" is left to SettingsFormat.
QString SettingsPages::activityLine() const
{
    if (!m_app)
        return SettingsFormat::activityLine({}, {}, {});
    const auto &all = m_app->live()->activities();
    const auto it = all.constFind(m_app->myUserId());
    if (it == all.cend())
        return SettingsFormat::activityLine({}, {}, {});
    return SettingsFormat::activityLine(it->kind, it->app, it->title);
}

QVariantList SettingsPages::detectedApps() const
{
    QVariantList apps;
    if (!m_app)
        return apps;
    for (const auto &app : m_app->preferences()->detectedApps())
        apps.append(QVariantMap{{QStringLiteral("appId"), app.id}, {QStringLiteral("name"), app.name},
            {QStringLiteral("enabled"), app.enabled}});
    return apps;
}

QString SettingsPages::ownName() const
{
    return m_app && m_app->account() ? m_app->account()->userName() : QString();
}

// Gives the username as the account holds it, without the util::atHandle step that the blocked
// rows use.
QString SettingsPages::ownHandle() const
{
    return m_app && m_app->account() ? m_app->account()->username() : QString();
}

QVariantMap SettingsPages::privacyPrefs() const
{
    QVariantMap map;
    if (!m_app)
        return map;
    const model::Json &privacy = m_app->settings()->values().privacy;
    if (!privacy.is_object())
        return map;
    // Entries that are not strings are left out, since get<std::string>() on another JSON type
    // would throw.
    for (auto it = privacy.begin(); it != privacy.end(); ++it)
        if (it->is_string())
            map.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    return map;
}

QVariantMap SettingsPages::notifPrefs() const
{
    QVariantMap map;
    if (!m_app)
        return map;
    const model::Json &notif = m_app->settings()->values().notif;
    if (!notif.is_object())
        return map;
    // Unlike the privacy map, this one keeps each key: {"a": true, "b": 5} gives a = true and b =
    // false. The type test comes first so that get<bool>() only runs on a boolean.
    for (auto it = notif.begin(); it != notif.end(); ++it)
        map.insert(QString::fromStdString(it.key()), it->is_boolean() && it->get<bool>());
    return map;
}

QString SettingsPages::cacheFolder() const
{
    return m_app ? m_app->settings()->cacheFolder() : QString();
}

// Does not depend on m_app, so the list is there before an application is set.
QStringList SettingsPages::locales() const
{
    return state::PreferencesState::availableLocales();
}

void SettingsPages::pickBackground(const QString &picked)
{
    // The background object is looked up among the application's QObject children; when there is
    // none, the pick is ignored.
    if (auto *background = m_app ? m_app->findChild<state::ChatBackground *>() : nullptr)
        background->pick(picked);
}

void SettingsPages::openFolder(const QString &folderId)
{
    if (!m_app)
        return;
    const QString name = folderName(*m_app->folders(), folderId);
    m_app->folders()->setFolder(folderId);
    m_app->settings()->closeSettingsSub();
    // The name goes untranslated between two separately translated halves, as in "Папка «Работа»
    // открыта".
    m_app->showToast(l10n::tr(QStringLiteral("Папка «")) + name + l10n::tr(QStringLiteral("» открыта")));
}

void SettingsPages::deleteFolder(const QString &folderId)
{
    if (m_app)
        settings::deleteFolder(*m_app, folderId);
}

void SettingsPages::createFolder()
{
    if (!m_app)
        return;
    const model::Folder folder = m_app->folders()->createFolder(l10n::tr(QStringLiteral("Новая папка")));
    // Selects the new folder by the id that createFolder returned; unlike openFolder, this leaves
    // the settings sub-page open.
    m_app->folders()->setFolder(folder.id);
    m_app->showToast(l10n::tr(QStringLiteral("Папка создана")));
}

void SettingsPages::addRecommended(int index)
{
    if (m_app)
        addRecommendedFolder(*m_app, index);
}

QVariantList SettingsPages::recommended()
{
    return recommendedFolderRows();
}

} // namespace settings
