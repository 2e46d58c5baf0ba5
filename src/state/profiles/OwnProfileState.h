#pragma once

#include "models/AuthUser.h"
#include "models/SessionInfo.h"
#include "services/account/AccountRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

namespace state {

class StateContext;
class SettingsState;

// The own profile as the views show and edit it: the signed-in account overlaid with the edits kept on this
// device ("own.overrides").
struct OwnUser
{
    QString name;
    QString user; // the handle as shown, with its at sign
    QString initials;
    QString av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
    QString banner = QStringLiteral("linear-gradient(135deg,#2A2A33,#16161C)");
    QString bio;
    QString avatarUrl;
    QString bannerUrl;
    bool collectible = false;
    QString profileAccent;
    bool verified = false;
    QStringList usernames;

    static OwnUser initial() { return {}; }
    OwnUser copy() const { return *this; }
    bool operator==(const OwnUser &) const = default;
};

// The own profile and what edits it: the profile editor's working copy, the photo and banner changes, the
// profile track, and the open flags of the editor and the two-factor set-up. Every save reports success only
// once the service took it; a refusal leaves the profile as it was and hands the reason back.
class OwnProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(quint64 rev READ rev NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString user READ user NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString av READ av NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bio READ bio NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(QString extraHandles READ extraHandles NOTIFY changed)
    Q_PROPERTY(int photoVersion READ photoVersion NOTIFY changed)
    Q_PROPERTY(bool editOpen READ editOpen NOTIFY changed)
    Q_PROPERTY(QVariantMap edit READ editMap NOTIFY changed)
    Q_PROPERTY(bool totpSetupOpen READ totpSetupOpen NOTIFY changed)
    Q_PROPERTY(QString musicUrl READ musicUrl NOTIFY changed)
    Q_PROPERTY(QString musicTitle READ musicTitle NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool totpEnabled READ totpEnabled NOTIFY accountCallsChanged)
    Q_PROPERTY(bool accountBusy READ accountBusy NOTIFY accountCallsChanged)

public:
    // What a profile save answered: ok with the account (none when the service sent none), or the reason.
    struct SaveAnswer
    {
        bool ok = false;
        std::optional<model::AuthUser> user;
        QString error;
    };
    struct Ports
    {
        std::function<std::optional<model::AuthUser>()> account;
        // The uploaded file's path, none on failure.
        std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString ext)> upload;
        std::function<QCoro::Task<SaveAnswer>(services::ProfileUpdate profile)> save;
        // Drops one picture of the image cache (the address as stored).
        std::function<void(const QString &address)> evictPhoto;
        // A stored path made absolute for playback.
        std::function<QString(const QString &path)> absoluteUrl;
    };
    // The account's own operations the settings pages and the two-factor set-up call (the session
    // controller's, wired by the window; tests give stand-ins). Texts returned are final.
    struct AccountCalls
    {
        std::function<QCoro::Task<std::optional<services::UsernameCheck>>(QString username)> checkUsername;
        // None on success, else the reason.
        std::function<QCoro::Task<std::optional<QString>>(QString current, QString next)> changePassword;
        std::function<QCoro::Task<std::optional<QString>>(QString password)> deleteAccount;
        // Empty when the service failed.
        std::function<QCoro::Task<QList<model::SessionInfo>>()> listSessions;
        // The remaining sessions; a failure toasts "Не удалось завершить сессию" and answers a fresh list.
        std::function<QCoro::Task<QList<model::SessionInfo>>(QString id)> revokeSession;
        std::function<QCoro::Task<std::optional<services::TotpEnrollment>>()> enrollTotp;
        std::function<QCoro::Task<bool>(QString code)> confirmTotp;
        std::function<QCoro::Task<bool>(QString code)> disableTotp;
        std::function<QString()> error; // the controller's last failure text
        std::function<bool()> busy;
        std::function<bool()> totpEnabled;
        std::function<void()> logout;
    };
    void setAccountCalls(AccountCalls calls) { m_calls = std::move(calls); }
    const AccountCalls &calls() const { return m_calls; }
    bool totpEnabled() const { return m_calls.totpEnabled && m_calls.totpEnabled(); }
    bool accountBusy() const { return m_calls.busy && m_calls.busy(); }
    QString accountError() const { return m_calls.error ? m_calls.error() : QString(); }
    Q_INVOKABLE void logout()
    {
        if (m_calls.logout)
            m_calls.logout();
    }

    // Plays a track under a title (the playable address already made absolute).
    using MusicPlayer = std::function<void(const QString &title, const QString &url)>;

    static constexpr qint64 kMaxMusicBytes = 20LL * 1024 * 1024;
    static inline const QString kOverridesKey = QStringLiteral("own.overrides");

    OwnProfileState(StateContext &ctx, SettingsState &settings, QObject *parent = nullptr);

    void setPorts(Ports ports) { m_ports = std::move(ports); }
    void setMusicPlayer(MusicPlayer player) { m_player = std::move(player); }

    const OwnUser &own() const { return m_own; }
    const std::optional<OwnUser> &editOwn() const { return m_edit; }
    quint64 rev() const { return m_rev; }
    QString name() const { return m_own.name; }
    QString user() const { return m_own.user; }
    QString initials() const { return m_own.initials; }
    QString av() const { return m_own.av; }
    QString banner() const { return m_own.banner; }
    QString bio() const { return m_own.bio; }
    QString avatarUrl() const { return m_own.avatarUrl; }
    QString bannerUrl() const { return m_own.bannerUrl; }
    bool verified() const { return m_own.verified; }
    QString extraHandles() const;
    int photoVersion() const { return m_photoVersion; }
    bool editOpen() const { return m_editOpen; }
    QVariantMap editMap() const;
    bool totpSetupOpen() const { return m_totpOpen; }
    QString musicUrl() const;
    QString musicTitle() const;
    bool saving() const { return m_saving; }

    // The record rebuilt from the account (none signed in: unchanged), then the local overrides.
    void hydrateOwnFromAuthUser();
    void hydrate(const model::AuthUser &account);
    // Puts the stored overrides into the record.
    void applyOwnOverrides();
    // Avatar letters of a name: the first letters of its first two words, "U" when it has none.
    static QString initialsOf(const QString &name);
    // An own photo address with the photo version appended ("?v=" or "&v="), while the version is above 0.
    Q_INVOKABLE QString versioned(const QString &address) const;

    // --- Photos: upload, then the profile saved with the new path.
    QCoro::Task<> setOwnAvatarPhoto(QByteArray bytes, QString ext);
    QCoro::Task<> setOwnBannerPhoto(QByteArray bytes, QString ext);
    QCoro::Task<> clearOwnBanner();
    Q_INVOKABLE void removeBanner();

    // --- The profile: name, handle and bio (with the gradients and the accent when given). None on success,
    // else the reason to show; the profile changes only on success.
    QCoro::Task<std::optional<QString>> editOwnProfile(QString bio, QString name, QString handle,
        std::optional<QString> av = std::nullopt, std::optional<QString> banner = std::nullopt,
        std::optional<QString> profileAccent = std::nullopt);

    // --- The profile editor.
    Q_INVOKABLE void openEditProfile();
    Q_INVOKABLE void closeEditProfile();
    // Sets the given fields ("name", "user", "bio", "av", "banner") of the working copy.
    Q_INVOKABLE void patchEditProfile(const QVariantMap &fields);
    // Saves the working copy; true when the service took it (the editor then closes).
    QCoro::Task<bool> saveProfile();
    const QString &saveError() const { return m_saveError; }

    // --- The profile track.
    // A picked track: its bytes, file name and extension.
    QCoro::Task<> pinProfileMusic(std::optional<QByteArray> bytes, QString fileName, QString ext);
    Q_INVOKABLE void pickProfileMusic(const QString &pathOrUrl);
    Q_INVOKABLE void clearProfileMusic();
    Q_INVOKABLE void playProfileMusic(const QString &title = {}, const QString &url = {});

    // --- The two-factor set-up.
    Q_INVOKABLE void openTotpSetup();
    Q_INVOKABLE void closeTotpSetup();

    // Sign-out: the record, the editor and the set-up go; the overrides key is removed by the state.
    void clearSession();

signals:
    void changed();
    // The account behind the calls changed (its two-factor flag, the controller's busy state).
    void accountCallsChanged();

private:
    void notify();
    services::ProfileUpdate updateFrom(const OwnUser &user) const;
    QString accountUsername() const;
    void persistOverrides();
    std::map<QString, QString> readOverrides() const;
    // Uploads a picture, saves it as one of the profile's photo fields and keeps what the service answered.
    QCoro::Task<> setOwnPhoto(QByteArray bytes, QString ext, QString services::ProfileUpdate::*sent,
        QString model::AuthUser::*answered, QString OwnUser::*kept, QString done);
    QCoro::Task<bool> saveWith(services::ProfileUpdate profile, std::optional<model::AuthUser> *answer);

    StateContext &m_ctx;
    SettingsState &m_settings;
    Ports m_ports;
    MusicPlayer m_player;
    AccountCalls m_calls;
    OwnUser m_own;
    std::optional<OwnUser> m_edit;
    bool m_editOpen = false;
    bool m_totpOpen = false;
    bool m_saving = false;
    int m_photoVersion = 0;
    quint64 m_rev = 0;
    quint64 m_generation = 0;
    QString m_saveError;
};

} // namespace state
