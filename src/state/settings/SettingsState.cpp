/*
 * Holds the user's settings in memory and drives what hangs on them: the theme blend, the settings
 * navigation, the backup and language files, the cache figure and the update check. A setter
 * changes the values, asks the sticker state to save the shared settings text and signals. The
 * sticker state reaches these values through two hooks installed by the constructor. A change of
 * theme mode runs through a timed blend, during which readers get interpolated tokens instead of
 * the cached ones. Cache and update work runs in detached coroutines, which check that the object
 * still exists after waiting on outside work.
 */
#include "state/settings/SettingsState.h"

#include "l10n/L10n.h"
#include "services/desktop/PortalColorScheme.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/settings/PreferencesState.h"
#include "state/stickers/StickerState.h"
#include "util/JsonText.h"

#include <QDir>
#include <QDirIterator>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "app.state.settings")

namespace state {

namespace {

const QString kOwnOverrides = QStringLiteral("own.overrides");

bool portalDark()
{
    return services::portalPrefersDark();
}

// The Russian source text is itself the key that gets looked up, so rewording a literal also
// changes its key.
QString lookUp(const char *text)
{
    return l10n::L10n::I().tr(QString::fromUtf8(text));
}

// Valid JSON of another kind, such as an array or a number, counts as a failure too, so callers
// can search the result for keys straight away.
std::optional<model::Json> parseObject(const QByteArray &bytes)
{
    auto json = util::parseJsonText(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// A JSON value as override text: texts as they are, numbers in decimal, anything else as its JSON.
QString asText(const model::Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Hidden files count and symbolic links do not, so a link adds nothing from outside the folder. A
// folder that does not exist gives 0.
qint64 folderSize(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// An empty result means the platform names no cache location; measuring and clearing then leave
// the disk alone.
QString defaultCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/talvik_media");
}

} // namespace

SettingsState::SettingsState(StateContext &ctx, StickerState &stickers, PreferencesState &preferences, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_stickers(stickers)
    , m_preferences(preferences)
    , m_systemDark(&portalDark)
    , m_cacheFolder(defaultCacheFolder())
{
    m_ticker.setStartValue(0.0);
    m_ticker.setEndValue(1.0);
    m_ticker.setDuration(kThemeSwitchMs);
    // The tick passes elapsed seconds, not the animated value: 500 ms gives 0.5. The blend ends at
    // 1.0 second, so changing kThemeSwitchMs also means rescaling here.
    connect(&m_ticker, &QVariantAnimation::valueChanged, this,
        [this] { onThemeTick(double(m_ticker.currentTime()) / 1000.0); });
    connect(&m_ticker, &QVariantAnimation::finished, this, [this] { onThemeTick(1.0); });
    // Both hooks capture this object: one hands out the current values for the settings text, the
    // other takes in the values read from it.
    m_stickers.setSettingsHooks(
        [this] { return settingsObject(); }, [this](const model::Json &object) { applySettingsObject(object); });
}

SettingsState::~SettingsState()
{
    // Empty hooks replace the ones that capture this object, so none is left pointing at it. The
    // sticker state must therefore outlive this one.
    m_stickers.setSettingsHooks({}, {});
}

QColor SettingsState::accent() const
{
    return m_v.accent ? QColor::fromRgba(*m_v.accent) : theme::ThemeTokens::kDefaultAccent;
}

// An unknown key or a value that is not a boolean reads as off.
bool SettingsState::notifPref(const QString &key) const
{
    const auto it = m_v.notif.find(key.toStdString());
    return it != m_v.notif.end() && it->is_boolean() && it->get<bool>();
}

QString SettingsState::privacyPref(const QString &key) const
{
    const auto it = m_v.privacy.find(key.toStdString());
    return it != m_v.privacy.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// During a blend the ticks already emit tokensChanged, so it is left to them. A value changed
// meanwhile shows in the tokens once the blend has ended.
void SettingsState::changed()
{
    ++m_rev;
    emit settingsChanged();
    if (!switching())
        emit tokensChanged();
}

// The save runs detached, so setters do not wait for it. The text gets its values through the
// hook, which is why a setter changes memory before calling this.
void SettingsState::saveSettings()
{
    detach(m_stickers.saveSettings(), QStringLiteral("SettingsState"));
}

void SettingsState::setNotifPref(const QString &key, bool on)
{
    m_v.notif[key.toStdString()] = on;
    saveSettings();
    changed();
}

void SettingsState::setPrivacyPref(const QString &key, const QString &value)
{
    m_v.privacy[key.toStdString()] = value.toStdString();
    saveSettings();
    changed();
}

void SettingsState::setReduceMotion(bool on)
{
    m_v.reduceMotion = on;
    saveSettings();
    changed();
}

void SettingsState::setAutoplayVideos(bool on)
{
    m_v.videoAutoplay = on;
    saveSettings();
    changed();
}

void SettingsState::setAccent(const QColor &accent)
{
    m_v.accent = accent.rgba();
    syncCallAccent();
    saveSettings();
    changed();
}

void SettingsState::setVariant(int variant)
{
    m_v.variant = variant;
    saveSettings();
    changed();
}

void SettingsState::setFontScale(double scale)
{
    m_v.fontScale = scale;
    saveSettings();
    changed();
}

// Choosing a wallpaper drops the custom image in the same step, so one save covers both changes.
void SettingsState::setWallpaper(const QString &id)
{
    m_v.wall = id;
    m_v.wallImage.clear();
    saveSettings();
    changed();
}

void SettingsState::clearChatBackground()
{
    // With no image set there is nothing to save or signal.
    if (m_v.wallImage.isEmpty())
        return;
    m_v.wallImage.clear();
    saveSettings();
    changed();
}

void SettingsState::setChatBackground(const QString &path)
{
    // The wallpaper id is left alone, so it is still there when the image is cleared.
    m_v.wallImage = path;
    saveSettings();
    changed();
}

void SettingsState::setProfileMusic(const QString &url, const QString &title)
{
    m_v.profileMusicUrl = url;
    m_v.profileMusicTitle = title;
    saveSettings();
    changed();
}

// Does not save, since the sticker state calls this while applying a text; a caller that wants the
// result stored, as applyBackup does, saves afterwards. If reading throws partway, the values read
// so far stay, so the call accent and the signals are still brought up to date.
void SettingsState::applySettingsObject(const model::Json &object)
{
    try {
        state::applySettingsObject(m_v, object, m_systemDark);
    } catch (const std::exception &e) {
        qCWarning(lcSettings).noquote().nospace() << "[SettingsState] settings applied in part: " << e.what();
    }
    syncCallAccent();
    changed();
}

void SettingsState::applyThemeMode(const QString &mode)
{
    // The change is handed over as a function so that animate can build the look on both sides of
    // it.
    animate([&] {
        m_v.themeMode = mode;
        m_v.dark = darkForMode(mode, m_systemDark);
    });
    saveSettings();
    // Does by hand what changed() does, without its token signal: animate has already sent that
    // one.
    ++m_rev;
    emit settingsChanged();
}

// Works from the effective theme and always leaves an explicit mode: "system" that resolved to
// dark becomes "light".
void SettingsState::toggleTheme()
{
    applyThemeMode(m_v.dark ? QStringLiteral("light") : QStringLiteral("dark"));
}

theme::ThemeTokens SettingsState::build() const
{
    return theme::ThemeTokens(
        m_v.dark ? theme::AppTheme::Dark : theme::AppTheme::Light, m_v.variant, accent(), m_v.wall, m_v.fontScale);
}

// Runs the change between two builds, because both looks are derived from the same values.
// Everything a tick needs is set before the ticker starts. Once the context is disposed there is
// no animation, and the switch jumps straight to its end.
void SettingsState::animate(const std::function<void()> &change)
{
    const theme::ThemeTokens before = build();
    change();
    m_from = before;
    m_to = build();
    m_t = 0.0;
    m_blend = before;
    m_ticker.stop();
    if (m_ctx.disposed()) {
        onThemeTick(1.0);
        return;
    }
    m_ticker.start();
    emit tokensChanged();
}

void SettingsState::onThemeTick(double seconds)
{
    // The start look exists only while a switch runs, so a tick that arrives after the end does
    // nothing.
    if (!m_from)
        return;
    const double v = std::clamp(seconds, 0.0, 1.0);
    // Dropping both ends is what finishes the switch: tokens() goes back to the cached look and
    // switching() turns false.
    if (v >= 1.0) {
        m_ticker.stop();
        m_t = 1.0;
        m_from.reset();
        m_to.reset();
    } else {
        static const QEasingCurve curve = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
            return c;
        }();
        // The curve is slow at both ends: 0.25 s gives about 0.13, 0.5 s gives 0.5.
        m_t = curve.valueForProgress(v);
        m_blend = theme::ThemeTokens::lerp(*m_from, *m_to, m_t);
    }
    emit tokensChanged();
}

theme::ThemeTokens SettingsState::tokens() const
{
    if (m_from && m_to && m_t < 1.0)
        return m_blend;
    // The key covers each input build() takes. An input added there must be added here too, or
    // readers keep getting the old look. The accent goes in as the resolved colour, so no accent
    // and an explicit default share one entry.
    const size_t key = qHashMulti(0, m_v.dark, m_v.variant, accent().rgba(), m_v.wall, m_v.fontScale);
    if (!m_cache || m_cacheKey != key) {
        m_cache = build();
        m_cacheKey = key;
    }
    return *m_cache;
}

// Follows the same eased position as the tokens: a quarter of the way from dark to light gives 1 +
// (0 - 1) * 0.25 = 0.75.
double SettingsState::themeDarkness() const
{
    if (m_from && m_to && m_t < 1.0) {
        const double d = m_from->dark() ? 1.0 : 0.0;
        return d + ((m_to->dark() ? 1.0 : 0.0) - d) * m_t;
    }
    return m_v.dark ? 1.0 : 0.0;
}

void SettingsState::setCallAccentSink(std::function<void(QColor)> sink)
{
    m_callAccent = std::move(sink);
    // A new sink gets the present accent at once and need not wait for the next change.
    syncCallAccent();
}

void SettingsState::syncCallAccent()
{
    if (m_callAccent)
        m_callAccent(accent());
}

// --- Navigation.

QString SettingsState::parentSection(const QString &section)
{
    // A section missing from this table has an empty parent, which stands for the root.
    static const QHash<QString, QString> parents{{QStringLiteral("sessions"), QStringLiteral("privacy")},
        {QStringLiteral("blocked"), QStringLiteral("privacy")}, {QStringLiteral("password"), QStringLiteral("privacy")},
        {QStringLiteral("delete"), QStringLiteral("account")}};
    return parents.value(section);
}

void SettingsState::openSettings()
{
    m_open = true;
    m_section.clear();
    emit navigationChanged();
}

void SettingsState::setSettingsSection(const QString &section)
{
    m_section = section;
    emit navigationChanged();
}

void SettingsState::setSettingsSub(const QString &sub)
{
    if (m_sub == sub)
        return;
    m_sub = sub;
    emit navigationChanged();
}

void SettingsState::settingsBack()
{
    if (!m_open)
        return;
    // Each call goes up one level: "sessions" leads to "privacy", then to the root, and the next
    // call closes the screen.
    if (m_section.isEmpty()) {
        closeSettings();
        return;
    }
    m_section = parentSection(m_section);
    emit navigationChanged();
}

void SettingsState::closeSettings()
{
    if (!m_open)
        return;
    m_open = false;
    emit navigationChanged();
}

void SettingsState::closeAppearance()
{
    m_appearanceOpen = false;
    emit navigationChanged();
}

void SettingsState::clearSession()
{
    ++m_generation;
    m_open = false;
    m_appearanceOpen = false;
    m_section = QStringLiteral("account");
    m_sub.clear();
    emit navigationChanged();
}

// --- Files.

std::optional<QByteArray> SettingsState::readPicked(const QString &pathOrUrl, qint64 cap)
{
    // Accepts both a file URL and a plain path; text that is not a local file URL is used as a
    // path unchanged.
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > cap)
        return std::nullopt;
    // Asks for one byte more than allowed, which catches a file whose reported size was too small:
    // with a cap of 10, getting 11 bytes means refusal. An empty file gives an empty array, not a
    // missing result, and the importers treat the two differently.
    QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap)
        return std::nullopt;
    return bytes;
}

QByteArray SettingsState::backupBytes() const
{
    // The text is parsed again so that the backup nests it as an object, not as a quoted string.
    // If it cannot be parsed, an empty object takes its place, so the key is present either way.
    const QByteArray settingsText = m_stickers.settingsJson(true).toUtf8();
    model::Json settings = parseObject(settingsText).value_or(model::Json::object());
    model::Json own = model::Json::object();
    if (const auto stored = m_ctx.accountPrefs().getString(kOwnOverrides)) {
        if (auto parsed = parseObject(stored->toUtf8()))
            own = std::move(*parsed);
    }
    model::Json backup = model::Json::object();
    backup["settings"] = std::move(settings);
    backup["locale"] = m_preferences.locale().toStdString();
    backup["own"] = std::move(own);
    return QByteArray::fromStdString(backup.dump(2));
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed export
// leaves an existing file as it was. The size comparison turns a short write into a failure.
static bool writeFile(const QString &pathOrUrl, const QByteArray &bytes)
{
    const QUrl url(pathOrUrl);
    QSaveFile file(url.isLocalFile() ? url.toLocalFile() : pathOrUrl);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void SettingsState::exportSettingsBackup(const QString &path)
{
    if (path.isEmpty()) {
        m_ctx.showToast(lookUp("Отменено"));
        return;
    }
    m_ctx.showToast(writeFile(path, backupBytes()) ? lookUp("Файл сохранён") : lookUp("Не удалось сохранить"));
}

bool SettingsState::applyBackup(const QByteArray &bytes)
{
    const auto backup = parseObject(bytes);
    if (!backup)
        return false;
    const auto settings = backup->find("settings");
    const auto own = backup->find("own");
    const auto locale = backup->find("locale");
    // The three parts are checked before the first is applied, so a refusal changes nothing. One
    // usable part is enough, and the others are then skipped.
    const bool settingsOk = settings != backup->end() && settings->is_object();
    const bool ownOk = own != backup->end() && own->is_object();
    const bool localeOk = locale != backup->end() && locale->is_string();
    if (!settingsOk && !ownOk && !localeOk)
        return false;
    if (settingsOk) {
        m_stickers.applySettingsJson(QString::fromStdString(settings->dump()));
        saveSettings();
    }
    if (ownOk) {
        // Each override is stored as text whatever its type in the file: 5 becomes "5" and true
        // becomes "true".
        model::Json overrides = model::Json::object();
        for (auto it = own->begin(); it != own->end(); ++it)
            overrides[it.key()] = asText(it.value()).toStdString();
        m_ctx.accountPrefs().setString(kOwnOverrides, QString::fromStdString(overrides.dump()));
        m_ctx.announceAccount();
    }
    if (localeOk)
        m_preferences.setLocale(QString::fromStdString(locale->get<std::string>()));
    changed();
    return true;
}

void SettingsState::importSettingsBackup(const QString &path)
{
    if (path.isEmpty())
        return;
    const auto bytes = readPicked(path);
    // An empty file is passed over silently, like a cancelled pick; one that cannot be read goes
    // on to the failure toast.
    if (bytes && bytes->isEmpty())
        return;
    // The backup is applied before the message is looked up, so a backup that switches the
    // language is confirmed in the new one.
    m_ctx.showToast(bytes && applyBackup(*bytes) ? lookUp("Настройки импортированы") : lookUp("Не удалось загрузить"));
}

void SettingsState::importLanguage(const QString &path)
{
    if (path.isEmpty())
        return;
    const auto bytes = readPicked(path);
    if (!bytes) {
        m_ctx.showToast(lookUp("Не удалось загрузить"));
        return;
    }
    if (bytes->isEmpty())
        return;
    // Syntax is checked apart from decoding so that broken JSON and valid JSON that is no
    // catalogue get different messages.
    if (!util::parseJsonText(std::string_view(bytes->constData(), size_t(bytes->size())))) {
        m_ctx.showToast(lookUp("Не удалось загрузить"));
        return;
    }
    const auto catalog = l10n::L10n::decodeImported(*bytes);
    if (!catalog) {
        m_ctx.showToast(lookUp("Неверный файл"));
        return;
    }
    const QUrl url(path);
    QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : path).fileName();
    // The file name without its extension becomes the display name: "deutsch.json" gives
    // "deutsch".
    name.remove(QStringLiteral(".json"));
    // The catalogue goes in before the switch to "custom", so the new locale has its texts when it
    // takes effect.
    m_preferences.setCustomCatalog(*catalog, name);
    m_preferences.setLocale(QStringLiteral("custom"));
    m_ctx.showToast(lookUp("Язык загружен"));
}

void SettingsState::exportLanguage(const QString &path)
{
    if (path.isEmpty()) {
        m_ctx.showToast(lookUp("Отменено"));
        return;
    }
    const QByteArray bytes = l10n::L10n::encodeCatalog(l10n::L10n::I().exportCatalog());
    m_ctx.showToast(writeFile(path, bytes) ? lookUp("Файл сохранён") : lookUp("Не удалось сохранить"));
}

// --- Cache and updates.

void SettingsState::measureCache()
{
    detach(measureCacheNow(), QStringLiteral("SettingsState"));
}

QCoro::Task<> SettingsState::measureCacheNow()
{
    QPointer self(this);
    const QString folder = m_cacheFolder;
    // The app's cache folder is small enough to walk on the loop.
    const qint64 size = folder.isEmpty() ? 0 : folderSize(folder);
    if (!self)
        co_return;
    // The figure starts at -1, so the first measurement signals even when the folder is empty and
    // the size is 0.
    if (m_cacheBytes != size) {
        m_cacheBytes = size;
        emit cacheBytesChanged();
    }
}

void SettingsState::clearCache()
{
    detach(clearCacheNow(), QStringLiteral("SettingsState"));
}

QCoro::Task<> SettingsState::clearCacheNow()
{
    QPointer self(this);
    // The sub-window closes first, before the deletion, which runs on this thread and returns only
    // when done.
    setSettingsSub(QString());
    const QString folder = m_cacheFolder;
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    if (!self)
        co_return;
    if (m_clearCache) {
        QCoro::Task<> clearing = m_clearCache();
        co_await std::move(clearing);
        // The object may have been destroyed during the wait, so no member is touched before this
        // check.
        if (!self)
            co_return;
    }
    // Measured again before the toast, so the size is already up to date when the message appears.
    co_await measureCacheNow();
    if (self)
        m_ctx.showToast(lookUp("Кэш очищен"));
}

void SettingsState::checkForUpdates()
{
    if (m_updateChecking)
        return; // the running check answers for this tap too
    detach(checkForUpdatesNow(), QStringLiteral("SettingsState"));
}

QCoro::Task<> SettingsState::checkForUpdatesNow()
{
    // Repeated here because this method is public and can be called without checkForUpdates.
    if (m_updateChecking)
        co_return;
    QPointer self(this);
    m_updateChecking = true;
    emit updateCheckingChanged();
    m_ctx.showToast(l10n::tr(QStringLiteral("Проверяем обновления…")));
    // Stays at this value when no checker is set, so the user is told the check failed.
    UpdateCheck result = UpdateCheck::Failed;
    if (m_checkUpdate) {
        QCoro::Task<UpdateCheck> checking = m_checkUpdate();
        result = co_await std::move(checking);
    }
    if (!self)
        co_return;
    // Cleared before the result is reported, which lets a new check start. An available update
    // gets no toast here.
    m_updateChecking = false;
    emit updateCheckingChanged();
    if (result == UpdateCheck::UpToDate)
        m_ctx.showToast(l10n::tr(QStringLiteral("У вас последняя версия (%1)")).arg(appVersion()));
    else if (result == UpdateCheck::Failed) // not "up to date": nobody could tell
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось проверить обновления")));
}

QString SettingsState::appVersion()
{
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(TALVIK_APP_VERSION);
}

} // namespace state
