/*
 * Holds the user's own profile and carries its edits, photos and music to the service. hydrate()
 * rebuilds the record m_own from the account and lays locally stored overrides over it; the edit
 * dialog works on a separate copy, m_edit, whose fields are taken over once the service accepts
 * them. Requests go through the functions in m_ports, and the coroutines waiting on them drop
 * answers that arrive after the object is gone or after clearSession() raised m_generation.
 * Changes of the record end in notify(), while the profile music lives in the settings.
 */
#include "state/profiles/OwnProfileState.h"

#include "l10n/L10n.h"
#include "models/Json.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/settings/SettingsState.h"
#include "util/Handles.h"
#include "util/JsonText.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace state {

namespace {

// Sent to the service as the name itself when the edit form's name is blank, so it is not passed
// through the translation.
const QString kFallbackName = QStringLiteral("Пользователь");

// The service's own error text wins. The general text also stands in when no save function is set
// or an answer was dropped.
QString saveFailure(const QString &error)
{
    return error.isEmpty() ? l10n::tr(QStringLiteral("Не удалось сохранить")) : error;
}

bool remoteAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive);
}

} // namespace

OwnProfileState::OwnProfileState(StateContext &ctx, SettingsState &settings, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_settings(settings)
{
    // A change of the account (sign-in, a save's answer, a backup's overrides) rebuilds the record.
    connect(&m_ctx, &StateContext::accountChanged, this, &OwnProfileState::hydrateOwnFromAuthUser);
    // The music title and address are read straight from the settings, so a change there has to be
    // announced here as well.
    connect(&m_settings, &SettingsState::settingsChanged, this, [this] {
        ++m_rev;
        emit changed();
    });
}

void OwnProfileState::notify()
{
    // Raised before the signal, so a handler that reads the revision already sees the new number.
    ++m_rev;
    emit changed();
}

QString OwnProfileState::extraHandles() const
{
    // The list the service keeps may hold the main handle too; it stands in its own field above.
    QStringList rest;
    for (const QString &name : m_own.usernames)
        if (!util::sameHandle(name, m_own.user))
            rest.append(name);
    return util::extraHandlesCaption(rest);
}

QString OwnProfileState::musicUrl() const
{
    return m_settings.values().profileMusicUrl;
}

QString OwnProfileState::musicTitle() const
{
    return m_settings.values().profileMusicTitle;
}

// An empty map means that no edit is in progress. The values come from the working copy, so
// unsaved typing shows here and not in m_own.
QVariantMap OwnProfileState::editMap() const
{
    if (!m_edit)
        return {};
    return {{QStringLiteral("name"), m_edit->name}, {QStringLiteral("user"), m_edit->user},
        {QStringLiteral("initials"), m_edit->initials}, {QStringLiteral("av"), m_edit->av},
        {QStringLiteral("banner"), m_edit->banner}, {QStringLiteral("bio"), m_edit->bio},
        {QStringLiteral("profileAccent"), m_edit->profileAccent}};
}

// Without an account the record stays as it was and no signal goes out.
void OwnProfileState::hydrateOwnFromAuthUser()
{
    if (!m_ports.account)
        return;
    const std::optional<model::AuthUser> account = m_ports.account();
    if (!account)
        return;
    hydrate(*account);
    notify();
}

// Builds the new record aside, because some fields fall back to what m_own still holds. The
// overrides go on last, so they win over the account's values.
void OwnProfileState::hydrate(const model::AuthUser &a)
{
    OwnUser next;
    next.name = a.name;
    // Without a username the handle is made from the id: "1234567890" gives "@12345678". This is
    // for display only; accountUsername() keeps it from being sent as a real name.
    next.user = !a.username.isEmpty() ? util::atHandle(a.username) : QStringLiteral("@") + a.id.left(8);
    next.initials = !a.initials.isEmpty() ? a.initials : initialsOf(a.name);
    next.av = a.avatar;
    // An account answer without a banner or photo address keeps the one already shown. For this
    // reason clearSession() has to reset m_own, or the next account would inherit the old
    // pictures.
    next.banner = !a.banner.isEmpty() ? a.banner : m_own.banner;
    next.bio = a.bio;
    next.avatarUrl = !a.avatarUrl.isEmpty() ? a.avatarUrl : m_own.avatarUrl;
    next.bannerUrl = !a.bannerUrl.isEmpty() ? a.bannerUrl : m_own.bannerUrl;
    next.collectible = a.collectible;
    next.profileAccent = a.profileAccent;
    next.verified = a.verified;
    next.usernames = a.usernames;
    m_own = std::move(next);
    applyOwnOverrides();
}

// A missing value, text that does not parse and JSON that is not an object all give an empty map.
// Within an object, entries that are not strings are skipped one by one.
std::map<QString, QString> OwnProfileState::readOverrides() const
{
    std::map<QString, QString> out;
    const std::optional<QString> text = m_ctx.accountPrefs().getString(kOverridesKey);
    if (!text)
        return out;
    const auto json = util::parseJsonText<model::Json>(text->toUtf8());
    if (!json || !json->is_object())
        return out; // a damaged value is ignored, never half applied
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.value().is_string())
            out[QString::fromStdString(it.key())] = QString::fromStdString(it.value().get<std::string>());
    }
    return out;
}

void OwnProfileState::applyOwnOverrides()
{
    const auto overrides = readOverrides();
    const auto take = [&](const char *key, QString &field) {
        const auto it = overrides.find(QString::fromLatin1(key));
        // An empty override does not blank the field; the account's value stays.
        if (it != overrides.end() && !it->second.isEmpty())
            field = it->second;
    };
    take("name", m_own.name);
    take("user", m_own.user);
    take("bio", m_own.bio);
    take("av", m_own.av);
    take("banner", m_own.banner);
    // Unlike the fields above, an empty accent is taken too, so an accent the user cleared stays
    // cleared when the account is read again.
    if (const auto it = overrides.find(QStringLiteral("profileAccent")); it != overrides.end())
        m_own.profileAccent = it->second;
}

// Writes from m_own, so it must run after the accepted edit has been moved there. The keys have to
// match those applyOwnOverrides() reads. Photo addresses are not stored; they come from the
// account.
void OwnProfileState::persistOverrides()
{
    model::Json o = model::Json::object();
    o["name"] = m_own.name.toStdString();
    o["user"] = m_own.user.toStdString();
    o["bio"] = m_own.bio.toStdString();
    o["av"] = m_own.av.toStdString();
    o["banner"] = m_own.banner.toStdString();
    o["profileAccent"] = m_own.profileAccent.toStdString();
    m_ctx.accountPrefs().setString(kOverridesKey, QString::fromStdString(o.dump()));
}

// Takes the first letters of at most two words: "one two three" gives "OT", "one" gives "O", and a
// blank name gives "U".
QString OwnProfileState::initialsOf(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("U");
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        out += words[i].left(1).toUpper();
    return out.isEmpty() ? QStringLiteral("U") : out;
}

// Adds the photo version, so the address changes after each photo change even if the service keeps
// the same one. With version 3, "/a.png" becomes "/a.png?v=3" and "/a.png?x=1" becomes
// "/a.png?x=1&v=3". Before the first change the address is returned as is.
QString OwnProfileState::versioned(const QString &address) const
{
    if (address.isEmpty() || m_photoVersion <= 0)
        return address;
    return address + (address.contains(u'?') ? QStringLiteral("&v=") : QStringLiteral("?v="))
        + QString::number(m_photoVersion);
}

QString OwnProfileState::accountUsername() const
{
    // The account's own name, never the shown handle (which falls back to the id).
    if (m_ports.account) {
        if (const auto account = m_ports.account())
            return util::bareHandle(account->username);
    }
    return {};
}

// Fills the whole update, not just the changed part, so callers alter only the field they mean to
// change. The username comes from the account because the shown handle may be derived from the id;
// editOwnProfile() replaces it with the edited one.
services::ProfileUpdate OwnProfileState::updateFrom(const OwnUser &u) const
{
    services::ProfileUpdate p;
    p.avatar = u.av;
    p.avatarUrl = u.avatarUrl;
    p.banner = u.banner;
    p.bannerUrl = u.bannerUrl;
    p.bio = u.bio;
    p.initials = u.initials;
    p.name = u.name;
    p.profileAccent = u.profileAccent;
    p.username = accountUsername();
    return p;
}

// Shared by the photo and banner changes. True means the service accepted the save; only then is
// *answer written, and it may still hold no account. The pointer refers to the caller's frame, so
// the caller has to await this task. A refusal is shown here as a toast, so callers need none of
// their own.
QCoro::Task<bool> OwnProfileState::saveWith(services::ProfileUpdate profile, std::optional<model::AuthUser> *answer)
{
    if (!m_ports.save)
        co_return false;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto save = m_ports.save; // kept in this frame while it runs
    const SaveAnswer saved = co_await save(std::move(profile));
    if (!self || generation != m_generation)
        co_return false;
    if (!saved.ok) {
        m_ctx.showToast(saveFailure(saved.error));
        co_return false;
    }
    *answer = saved.user;
    co_return true;
}

QCoro::Task<> OwnProfileState::setOwnAvatarPhoto(QByteArray bytes, QString ext)
{
    return setOwnPhoto(std::move(bytes), std::move(ext), &services::ProfileUpdate::avatarUrl,
        &model::AuthUser::avatarUrl, &OwnUser::avatarUrl, l10n::tr(QStringLiteral("Фото обновлено")));
}

QCoro::Task<> OwnProfileState::setOwnBannerPhoto(QByteArray bytes, QString ext)
{
    return setOwnPhoto(std::move(bytes), std::move(ext), &services::ProfileUpdate::bannerUrl,
        &model::AuthUser::bannerUrl, &OwnUser::bannerUrl, l10n::tr(QStringLiteral("Баннер обновлён")));
}

// Uploads the file, saves the profile with the new address, then updates the local record. The
// three member pointers pick the same photo field in the update sent, the account answered and the
// record kept, which lets avatar and banner share these steps.
QCoro::Task<> OwnProfileState::setOwnPhoto(QByteArray bytes, QString ext, QString services::ProfileUpdate::*sent,
    QString model::AuthUser::*answered, QString OwnUser::*kept, QString done)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    m_ctx.showToast(l10n::tr(QStringLiteral("Загрузка…")));
    std::optional<QString> path;
    const auto upload = m_ports.upload; // kept in this frame while it runs
    if (upload)
        path = co_await upload(std::move(bytes), ext);
    if (!self || generation != m_generation)
        co_return;
    if (!path || path->isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось загрузить")));
        co_return;
    }
    // Built after the upload, so changes made to the record while the file was on its way are sent
    // along and not undone.
    services::ProfileUpdate profile = updateFrom(m_own);
    profile.*sent = *path;
    std::optional<model::AuthUser> account;
    const bool saved = co_await saveWith(profile, &account);
    // A false result already covers a changed session and a refusal, which saveWith() has
    // reported.
    if (!saved || !self)
        co_return;
    // Read before the next line overwrites it, since the old picture has to be evicted too.
    const QString old = m_own.*kept;
    // The address the service answered is preferred; the upload path serves when the answer has no
    // account or an empty address.
    m_own.*kept = account && !((*account).*answered).isEmpty() ? (*account).*answered : *path;
    ++m_photoVersion;
    if (m_ports.evictPhoto) {
        m_ports.evictPhoto(old);
        // The new address is evicted as well, because it may equal the old one and would then
        // still show the earlier picture.
        m_ports.evictPhoto(m_own.*kept);
    }
    notify();
    m_ctx.showToast(done);
}

// Clears only the uploaded banner picture; the separate banner value stays. With no picture there
// is nothing to save and no toast.
QCoro::Task<> OwnProfileState::clearOwnBanner()
{
    if (m_own.bannerUrl.isEmpty())
        co_return;
    QPointer self(this);
    services::ProfileUpdate profile = updateFrom(m_own);
    profile.bannerUrl.clear();
    std::optional<model::AuthUser> account;
    const bool saved = co_await saveWith(profile, &account);
    if (!saved || !self)
        co_return;
    const QString old = m_own.bannerUrl;
    // Cleared directly: hydrate() would keep the old address when the account has none.
    m_own.bannerUrl.clear();
    ++m_photoVersion;
    if (m_ports.evictPhoto)
        m_ports.evictPhoto(old);
    notify();
    m_ctx.showToast(l10n::tr(QStringLiteral("Баннер удалён")));
}

void OwnProfileState::removeBanner()
{
    detach(clearOwnBanner(), QStringLiteral("OwnProfile"));
}

// Returns nothing on success and the text to show on failure. The edit is made on a copy, and
// m_own takes it over only after the service agreed, so a refusal leaves the record and the stored
// overrides alone.
QCoro::Task<std::optional<QString>> OwnProfileState::editOwnProfile(QString bio, QString name, QString handle,
    std::optional<QString> av, std::optional<QString> banner, std::optional<QString> profileAccent)
{
    OwnUser next = m_own;
    // A blank name and an empty av or banner mean no change, while an empty bio is a real value
    // that clears the text. The accent is changed whenever it is passed, even if empty.
    if (!name.trimmed().isEmpty())
        next.name = name.trimmed();
    next.user = util::atHandle(handle);
    next.bio = bio.trimmed();
    if (av && !av->isEmpty())
        next.av = *av;
    if (banner && !banner->isEmpty())
        next.banner = *banner;
    if (profileAccent)
        next.profileAccent = profileAccent->trimmed();
    services::ProfileUpdate profile = updateFrom(next);
    // Replaces the account's username that updateFrom() put in, or an edited handle would never be
    // sent.
    profile.username = util::bareHandle(next.user);
    if (!m_ports.save)
        co_return saveFailure({});
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto save = m_ports.save;
    const SaveAnswer saved = co_await save(std::move(profile));
    if (!self || generation != m_generation)
        co_return saveFailure({});
    if (!saved.ok)
        co_return saveFailure(saved.error);
    // Without an account in the answer, the photo addresses and the verified mark of the earlier
    // record remain.
    if (saved.user) {
        next.avatarUrl = saved.user->avatarUrl;
        next.bannerUrl = saved.user->bannerUrl;
        next.verified = saved.user->verified;
    }
    m_own = std::move(next);
    persistOverrides();
    notify();
    co_return std::nullopt;
}

// Starts from a fresh copy of the record, so leftovers of an earlier, abandoned edit and its error
// are gone.
void OwnProfileState::openEditProfile()
{
    m_editOpen = true;
    m_edit = m_own.copy();
    m_saveError.clear();
    notify();
}

// Drops the unsaved fields. A save already running is not stopped, as saveProfile() works on its
// own copy.
void OwnProfileState::closeEditProfile()
{
    m_editOpen = false;
    m_edit.reset();
    m_saveError.clear();
    notify();
}

// Takes just the fields present in the map, so the form can send one at a time. Other keys are
// ignored, and without an open edit the call does nothing. Trimming waits until the save.
void OwnProfileState::patchEditProfile(const QVariantMap &fields)
{
    if (!m_edit)
        return;
    const auto set = [&](const char *key, QString &field) {
        const auto it = fields.find(QString::fromLatin1(key));
        if (it != fields.end())
            field = it->toString();
    };
    set("av", m_edit->av);
    set("banner", m_edit->banner);
    set("bio", m_edit->bio);
    set("name", m_edit->name);
    set("user", m_edit->user);
    notify();
}

// Saves the open edit and returns true once the service accepted it. On failure the dialog and its
// fields stay, so the user can correct them and try again.
QCoro::Task<bool> OwnProfileState::saveProfile()
{
    if (!m_edit) {
        m_editOpen = false;
        notify();
        co_return false;
    }
    if (m_saving)
        co_return false; // a second tap while the first save runs
    // Copied because closing the dialog resets m_edit while the save is still waiting.
    const OwnUser copy = *m_edit;
    const QString name = copy.name.trimmed().isEmpty() ? kFallbackName : copy.name.trimmed();
    const QString initialsBefore = m_own.initials;
    // Set before the save because editOwnProfile() starts from m_own, which is how the new
    // initials reach the service. A failure puts the earlier ones back.
    m_own.initials = initialsOf(name);
    m_saving = true;
    m_saveError.clear();
    notify();
    QPointer self(this);
    // An emptied username is saved as no username.
    const std::optional<QString> error
        = co_await editOwnProfile(copy.bio, name, util::atHandle(copy.user), copy.av, copy.banner, copy.profileAccent);
    if (!self)
        co_return false;
    m_saving = false;
    if (error) {
        m_own.initials = initialsBefore;
        m_saveError = *error;
        m_ctx.showToast(*error);
        notify();
        co_return false;
    }
    m_editOpen = false;
    m_edit.reset();
    notify();
    m_ctx.showToast(l10n::tr(QStringLiteral("Профиль обновлён")));
    co_return true;
}

// Uploads a track and stores its address and file name in the settings. No bytes at all means the
// file could not be read; that and an empty file give the same toast.
QCoro::Task<> OwnProfileState::pinProfileMusic(std::optional<QByteArray> bytes, QString fileName, QString ext)
{
    if (!bytes || bytes->isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось загрузить трек")));
        co_return;
    }
    // Checked here again, since the size seen by pickProfileMusic() may be outdated once the file
    // is read. A file of exactly kMaxMusicBytes is accepted.
    if (bytes->size() > kMaxMusicBytes) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Трек слишком большой")));
        co_return;
    }
    if (ext.isEmpty())
        ext = QStringLiteral("mp3");
    QPointer self(this);
    const quint64 generation = m_generation;
    std::optional<QString> path;
    const auto upload = m_ports.upload; // kept in this frame while it runs
    if (upload)
        path = co_await upload(std::move(*bytes), ext);
    if (!self || generation != m_generation)
        co_return;
    if (!path || path->isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось загрузить трек")));
        co_return;
    }
    m_settings.setProfileMusic(*path, fileName);
}

void OwnProfileState::pickProfileMusic(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return; // the picker was dismissed
    const QUrl url(pathOrUrl);
    // The picker may hand over a file URL or a plain path; both end up as a path.
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    const QFileInfo info(path);
    if (info.size() > kMaxMusicBytes) { // refused without reading it
        m_ctx.showToast(l10n::tr(QStringLiteral("Трек слишком большой")));
        return;
    }
    std::optional<QByteArray> bytes;
    QFile file(path);
    // One byte beyond the limit is enough for pinProfileMusic() to notice a file that grew after
    // the size check, without reading all of it. If the file does not open, bytes stays empty and
    // the failure is reported there.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kMaxMusicBytes + 1);
    detach(pinProfileMusic(std::move(bytes), info.fileName(), info.suffix().toLower()), QStringLiteral("OwnProfile"));
}

void OwnProfileState::clearProfileMusic()
{
    if (musicUrl().isEmpty() && musicTitle().isEmpty())
        return;
    m_settings.setProfileMusic({}, {});
}

// An empty url plays the user's own track; if there is none either, nothing happens. A title left
// blank after its own fallback is shown as "Музыка".
void OwnProfileState::playProfileMusic(const QString &title, const QString &url)
{
    const QString address = url.isEmpty() ? musicUrl() : url;
    if (address.isEmpty())
        return;
    const QString shown = (title.isEmpty() ? musicTitle() : title).trimmed();
    // Relative addresses are made absolute if the port is set; otherwise the address goes to the
    // player unchanged.
    const QString playable = remoteAddress(address) || !m_ports.absoluteUrl ? address : m_ports.absoluteUrl(address);
    if (m_player)
        m_player(shown.isEmpty() ? l10n::tr(QStringLiteral("Музыка")) : shown, playable);
}

void OwnProfileState::openTotpSetup()
{
    // A repeated call raises no second signal.
    if (m_totpOpen)
        return;
    m_totpOpen = true;
    notify();
}

void OwnProfileState::closeTotpSetup()
{
    if (!m_totpOpen)
        return;
    m_totpOpen = false;
    notify();
}

void OwnProfileState::clearSession()
{
    ++m_generation; // answers of the old account's saves and uploads are dropped
    // Also removes the photo addresses hydrate() would otherwise carry over.
    m_own = OwnUser::initial();
    m_edit.reset();
    m_editOpen = false;
    // Reset here so that a save left waiting does not block the next account's first one.
    m_saving = false;
    m_saveError.clear();
    // Neither dialog may carry the old account's data into the next one.
    m_totpOpen = false;
    notify();
}

} // namespace state
