/*
 * Keeps the user's language, sidebar width and activity switches, and mirrors them to the
 * preference store. The load methods restore stored values, replacing or clamping what is out of
 * range, while the setters change the value in memory, write it and notify. The store may be
 * absent: settings then still work for the running session but are not kept. Language texts live
 * in the shared L10n catalogue object, so a language change updates that object as well as the
 * member here.
 */
#include "state/settings/PreferencesState.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "storage/PrefsStore.h"
#include "util/JsonText.h"

#include <algorithm>
#include <cmath>

namespace state {

namespace {
const QString kLocale = QStringLiteral("l10n.locale");
const QString kCustom = QStringLiteral("l10n.custom");
const QString kCustomName = QStringLiteral("l10n.customName");
const QString kSidebar = QStringLiteral("ui.sidebarWidth");
const QString kSpotify = QStringLiteral("act.spotify");
const QString kGames = QStringLiteral("act.games");
const QString kApps = QStringLiteral("act.apps");
} // namespace

PreferencesState::PreferencesState(StateContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{ }

void PreferencesState::loadLocale()
{
    l10n::L10n &catalogs = l10n::L10n::I();
    catalogs.loadBundled();
    storage::PrefsStore *prefs = m_ctx.prefs();
    QString locale = prefs ? prefs->getString(kLocale).value_or(QStringLiteral("ru")) : QStringLiteral("ru");
    bool customOk = false;
    if (prefs) {
        if (const auto text = prefs->getString(kCustom)) {
            // The custom catalogue is installed whenever it decodes, even if another language is
            // active, so that it stays available to switch to.
            if (auto catalog = l10n::L10n::decodeImported(text->toUtf8())) {
                catalogs.setCustom(*catalog, prefs->getString(kCustomName).value_or(QString()));
                customOk = true;
            }
        }
    }
    // A broken custom catalogue only costs the custom language; a stored "en" stays English.
    if (locale == QLatin1String("custom") && !customOk)
        locale = QStringLiteral("ru");
    // Any other stored code, for example "de", falls back to Russian, so only these three reach
    // the catalogues.
    if (locale != QLatin1String("ru") && locale != QLatin1String("en") && locale != QLatin1String("custom"))
        locale = QStringLiteral("ru");
    catalogs.setLocale(locale);
    if (m_locale != locale) {
        m_locale = locale;
        emit localeChanged();
    }
    // Bumped even when the code is the same as before, because the catalogues themselves have just
    // been loaded.
    m_ctx.bumpLocale();
}

// The code is taken as given, without the fallback of loadLocale. The catalogues switch before the
// signal, so whoever reacts to it already gets texts in the new language.
void PreferencesState::setLocale(const QString &code)
{
    m_locale = code;
    l10n::L10n::I().setLocale(code);
    emit localeChanged();
    m_ctx.bumpLocale();
    if (auto *prefs = m_ctx.prefs())
        prefs->setString(kLocale, code);
}

// Installs and stores the catalogue but does not switch to it; that takes setLocale with "custom".
void PreferencesState::setCustomCatalog(const QHash<QString, QString> &catalog, const QString &name)
{
    l10n::L10n::I().setCustom(catalog, name);
    storage::PrefsStore *prefs = m_ctx.prefs();
    if (!prefs)
        return;
    // A QHash has no fixed order, so the keys are sorted to make the same catalogue always give
    // the same stored text.
    QStringList keys = catalog.keys();
    keys.sort();
    l10n::CatalogEntries entries;
    for (const QString &key : keys)
        entries.append({key, catalog.value(key)});
    prefs->setString(kCustom, QString::fromUtf8(l10n::L10n::encodeCatalog(entries)));
    prefs->setString(kCustomName, name);
}

QString PreferencesState::localeLabel(const QString &code)
{
    if (code == QLatin1String("ru"))
        return QStringLiteral("Русский");
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    if (code == QLatin1String("custom")) {
        const QString name = l10n::L10n::I().customName();
        return name.isEmpty() ? l10n::L10n::I().tr(QStringLiteral("Пользовательский язык")) : name;
    }
    return code;
}

QStringList PreferencesState::availableLocales()
{
    QStringList out{QStringLiteral("ru"), QStringLiteral("en")};
    // The name decides whether the custom language is offered: a catalogue set without one is not
    // listed.
    if (!l10n::L10n::I().customName().isEmpty())
        out << QStringLiteral("custom");
    return out;
}

void PreferencesState::setSidebarWidth(double width)
{
    // A NaN has no place on the rail: it counts as the narrowest width.
    const double clamped = std::isnan(width) ? kSidebarMin : std::clamp(width, kSidebarMin, kSidebarMax);
    // The comparison uses the clamped value, so dragging on past a limit neither writes to the
    // store nor notifies again.
    if (clamped == m_sidebarWidth)
        return;
    m_sidebarWidth = clamped;
    if (auto *prefs = m_ctx.prefs())
        prefs->setDouble(kSidebar, clamped);
    emit sidebarWidthChanged();
}

void PreferencesState::loadSidebarWidth()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    const auto stored = prefs ? prefs->getDouble(kSidebar) : std::nullopt;
    if (!stored)
        return;
    // Clamped again on load, since the stored number may lie outside the present limits. Nothing
    // is written back.
    m_sidebarWidth = std::clamp(*stored, kSidebarMin, kSidebarMax);
    emit sidebarWidthChanged();
}

void PreferencesState::toggleSource(const QString &source, bool on)
{
    if (source == QLatin1String("spotify"))
        m_actSpotify = on;
    else if (source == QLatin1String("games"))
        m_actGames = on;
    else
        return;
    // Reached only for a known source; an unknown name has returned above without saving or
    // notifying.
    saveActivitySettings();
    emit activityChanged();
}

void PreferencesState::setAppEnabled(const QString &appId, bool enabled)
{
    for (auto &app : m_detectedApps) {
        if (app.id == appId) {
            // The entry is replaced by a copy with the new flag, and the search stops at the first
            // match. An unknown id changes no entry, yet the save and the signal still follow.
            app = app.copyWith(enabled);
            break;
        }
    }
    saveActivitySettings();
    emit activityChanged();
}

void PreferencesState::saveActivitySettings()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    if (!prefs)
        return;
    prefs->setBool(kSpotify, m_actSpotify);
    prefs->setBool(kGames, m_actGames);
    // The whole list is rewritten as one JSON text under a single key, whichever switch changed.
    model::Json apps = model::Json::array();
    for (const auto &app : m_detectedApps)
        apps.push_back(app.toJson());
    prefs->setString(kApps, QString::fromStdString(apps.dump()));
}

void PreferencesState::loadActivitySettings()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    if (!prefs)
        return;
    // With nothing stored, Spotify starts switched on and games switched off.
    m_actSpotify = prefs->getBool(kSpotify).value_or(true);
    m_actGames = prefs->getBool(kGames).value_or(false);
    if (const auto text = prefs->getString(kApps)) {
        const auto json = util::parseJsonText(text->toUtf8());
        if (!json || !json->is_array())
            return; // a malformed list ends the restore here, without notifying
        // Built aside and moved in at the end, so the current list stays until the stored one has
        // been read. Entries that do not parse are skipped, and with no stored list the current
        // one is kept.
        std::vector<model::DetectedApp> apps;
        for (const auto &item : *json) {
            if (auto app = model::DetectedApp::fromJson(item))
                apps.push_back(std::move(*app));
        }
        m_detectedApps = std::move(apps);
    }
    emit activityChanged();
}

} // namespace state
