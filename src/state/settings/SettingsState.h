#pragma once

#include "state/settings/SettingsJson.h"
#include "theme/ThemeTokens.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

class StateContext;
class StickerState;
class PreferencesState;

// The user's settings and the look: notification and privacy choices, motion and autoplay, theme mode,
// glass level, accent, wallpaper and font scale. They live in the account's settings text (written and
// pushed together with the sticker topic's keys), switch the look with a one-second blend, and carry the
// settings screen's navigation, the backup file, the cache and the update check.
class SettingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(quint64 rev READ rev NOTIFY settingsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY settingsChanged)
    Q_PROPERTY(bool videoAutoplay READ videoAutoplay WRITE setAutoplayVideos NOTIFY settingsChanged)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY settingsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY settingsChanged)
    Q_PROPERTY(int variant READ variant WRITE setVariant NOTIFY settingsChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY settingsChanged)
    Q_PROPERTY(QString wall READ wall WRITE setWallpaper NOTIFY settingsChanged)
    Q_PROPERTY(QString wallImage READ wallImage NOTIFY settingsChanged)
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY settingsChanged)
    Q_PROPERTY(theme::ThemeTokens tokens READ tokens NOTIFY tokensChanged)
    Q_PROPERTY(double themeDarkness READ themeDarkness NOTIFY tokensChanged)
    Q_PROPERTY(bool settingsOpen READ settingsOpen NOTIFY navigationChanged)
    Q_PROPERTY(QString settingsSection READ settingsSection WRITE setSettingsSection NOTIFY navigationChanged)
    Q_PROPERTY(QString settingsSub READ settingsSub WRITE setSettingsSub NOTIFY navigationChanged)
    Q_PROPERTY(bool appearanceOpen READ appearanceOpen NOTIFY navigationChanged)
    Q_PROPERTY(bool updateChecking READ updateChecking NOTIFY updateCheckingChanged)
    Q_PROPERTY(qint64 cacheBytes READ cacheBytes NOTIFY cacheBytesChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
public:
    // The outcome of a release check: an update is offered, none is, or the check got no answer.
    enum class UpdateCheck { Available, UpToDate, Failed };
    using UpdateChecker = std::function<QCoro::Task<UpdateCheck>()>;
    using CacheClearer = std::function<QCoro::Task<>()>;

    static constexpr int kThemeSwitchMs = 1000;
    // Picked files are read up to this size: far above what an export writes.
    static constexpr qint64 kMaxPickedBytes = 64LL * 1024 * 1024;
    static inline const QString kBackupName = QStringLiteral("talvik_settings.json");

    SettingsState(StateContext &ctx, StickerState &stickers, PreferencesState &preferences, QObject *parent = nullptr);
    ~SettingsState() override;

    const SettingsValues &values() const { return m_v; }
    quint64 rev() const { return m_rev; }
    bool reduceMotion() const { return m_v.reduceMotion; }
    bool videoAutoplay() const { return m_v.videoAutoplay; }
    const QString &themeMode() const { return m_v.themeMode; }
    bool dark() const { return m_v.dark; }
    int variant() const { return m_v.variant; }
    QColor accent() const;
    bool hasAccent() const { return m_v.accent.has_value(); }
    const QString &wall() const { return m_v.wall; }
    const QString &wallImage() const { return m_v.wallImage; }
    double fontScale() const { return m_v.fontScale; }

    Q_INVOKABLE bool notifPref(const QString &key) const;
    Q_INVOKABLE QString privacyPref(const QString &key) const;

    // --- Setters: each changes memory, saves the settings text and notifies.
    Q_INVOKABLE void setNotifPref(const QString &key, bool on);
    Q_INVOKABLE void setPrivacyPref(const QString &key, const QString &value);
    void setReduceMotion(bool on);
    void setAutoplayVideos(bool on);
    void setAccent(const QColor &accent);
    void setVariant(int variant);
    void setFontScale(double scale);
    void setWallpaper(const QString &id);
    Q_INVOKABLE void clearChatBackground();
    // A custom background already uploaded and checked.
    void setChatBackground(const QString &path);
    // The pinned profile track (both empty: none).
    void setProfileMusic(const QString &url, const QString &title);
    Q_INVOKABLE void applyThemeMode(const QString &mode);
    Q_INVOKABLE void toggleTheme();

    // --- The settings text, read and written with the sticker topic.
    model::Json settingsObject() const { return state::settingsObject(m_v); }
    void applySettingsObject(const model::Json &object);
    void saveSettings();

    // --- The look.
    theme::ThemeTokens tokens() const;
    double themeDarkness() const;
    bool switching() const { return m_from.has_value(); }
    // One frame of the blend, at this many seconds after its start.
    void onThemeTick(double seconds);
    // What "system" resolves to; the desktop portal unless replaced (tests).
    void setSystemDark(bool (*systemDark)()) { m_systemDark = systemDark; }
    // The call windows' brand colour follows the accent.
    void setCallAccentSink(std::function<void(QColor)> sink);

    // --- Navigation of the settings screen.
    bool settingsOpen() const { return m_open; }
    const QString &settingsSection() const { return m_section; }
    const QString &settingsSub() const { return m_sub; }
    Q_INVOKABLE void openSettings();
    void setSettingsSection(const QString &section);
    void setSettingsSub(const QString &sub);
    Q_INVOKABLE void settingsBack();
    Q_INVOKABLE void closeSettings();
    Q_INVOKABLE void closeSettingsSub() { setSettingsSub(QString()); }
    // The desktop appearance page's flag: nothing sets it (the page stays hidden); its back button clears it.
    bool appearanceOpen() const { return m_appearanceOpen; }
    Q_INVOKABLE void closeAppearance();
    static QString parentSection(const QString &section);

    // --- Files: the backup and the language catalogue. Each toasts its outcome.
    QByteArray backupBytes() const;
    Q_INVOKABLE void exportSettingsBackup(const QString &path);
    Q_INVOKABLE void importSettingsBackup(const QString &path);
    // Applies a backup's bytes; false (and nothing changed) when none of its parts is usable.
    bool applyBackup(const QByteArray &bytes);
    Q_INVOKABLE void importLanguage(const QString &path);
    Q_INVOKABLE void exportLanguage(const QString &path);
    // A picked file's bytes, or nothing when it cannot be read or exceeds the cap.
    static std::optional<QByteArray> readPicked(const QString &pathOrUrl, qint64 cap = kMaxPickedBytes);

    // --- Cache and updates.
    void setCacheFolder(const QString &path) { m_cacheFolder = path; }
    const QString &cacheFolder() const { return m_cacheFolder; }
    void setCacheClearer(CacheClearer clearer) { m_clearCache = std::move(clearer); }
    qint64 cacheBytes() const { return m_cacheBytes; }
    Q_INVOKABLE void measureCache();
    QCoro::Task<> measureCacheNow();
    Q_INVOKABLE void clearCache();
    QCoro::Task<> clearCacheNow();
    void setUpdateChecker(UpdateChecker checker) { m_checkUpdate = std::move(checker); }
    bool updateChecking() const { return m_updateChecking; }
    Q_INVOKABLE void checkForUpdates();
    QCoro::Task<> checkForUpdatesNow();
    static QString appVersion();

    // Sign-out: the screen closes, the section returns to "account".
    void clearSession();

signals:
    void settingsChanged();
    void tokensChanged();
    void navigationChanged();
    void updateCheckingChanged();
    void cacheBytesChanged();

private:
    void changed();
    void animate(const std::function<void()> &change);
    theme::ThemeTokens build() const;
    void syncCallAccent();

    StateContext &m_ctx;
    StickerState &m_stickers;
    PreferencesState &m_preferences;
    SettingsValues m_v;
    quint64 m_rev = 0;
    bool (*m_systemDark)() = nullptr;
    std::function<void(QColor)> m_callAccent;
    std::optional<theme::ThemeTokens> m_from;
    std::optional<theme::ThemeTokens> m_to;
    double m_t = 1.0;
    // The look at m_t while a switch runs: blended once a frame, not once for every reader.
    theme::ThemeTokens m_blend;
    QVariantAnimation m_ticker;
    mutable std::optional<theme::ThemeTokens> m_cache;
    mutable size_t m_cacheKey = 0;
    bool m_open = false;
    QString m_section = QStringLiteral("account");
    QString m_sub;
    bool m_appearanceOpen = false;
    QString m_cacheFolder;
    CacheClearer m_clearCache;
    qint64 m_cacheBytes = -1;
    UpdateChecker m_checkUpdate;
    bool m_updateChecking = false;
    quint64 m_generation = 0;
};

} // namespace state
