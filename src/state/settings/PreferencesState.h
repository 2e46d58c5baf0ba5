#pragma once

#include "models/DetectedApp.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

class StateContext;

// Device-wide preferences the state restores at start: the interface language (with a custom catalogue),
// the sidebar width and the activity-sharing switches.
class PreferencesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(bool actSpotify READ actSpotify NOTIFY activityChanged)
    Q_PROPERTY(bool actGames READ actGames NOTIFY activityChanged)
public:
    explicit PreferencesState(StateContext &ctx, QObject *parent = nullptr);

    const QString &locale() const { return m_locale; }
    double sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(double width);
    bool actSpotify() const { return m_actSpotify; }
    bool actGames() const { return m_actGames; }
    const std::vector<model::DetectedApp> &detectedApps() const { return m_detectedApps; }

    // The interface language ("ru", "en" or "custom"): switched at once, then stored.
    Q_INVOKABLE void setLocale(const QString &code);
    // Installs and stores a custom catalogue under its display name.
    void setCustomCatalog(const QHash<QString, QString> &catalog, const QString &name);
    Q_INVOKABLE static QString localeLabel(const QString &code);
    Q_INVOKABLE static QStringList availableLocales();

    // Activity sharing: "spotify" is the media source the engine consults, "games" is kept and shown.
    Q_INVOKABLE void toggleSource(const QString &source, bool on);
    Q_INVOKABLE void setAppEnabled(const QString &appId, bool enabled);

    // The start-up restores (each independent: one that fails leaves its fields as they were).
    void loadLocale();
    void loadSidebarWidth();
    void loadActivitySettings();

    static constexpr double kSidebarDefault = 332.0;
    static constexpr double kSidebarMin = 84.0;
    static constexpr double kSidebarMax = 520.0;

signals:
    void localeChanged();
    void sidebarWidthChanged();
    void activityChanged();

private:
    void saveActivitySettings();

    StateContext &m_ctx;
    QString m_locale = QStringLiteral("ru");
    double m_sidebarWidth = kSidebarDefault;
    bool m_actSpotify = true;
    bool m_actGames = false;
    std::vector<model::DetectedApp> m_detectedApps;
};

} // namespace state
