#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace settings {

// What the settings sub-window's pages show of the application state (the user's folders with their chat
// counts, the blocked users, the shared activity and the detected applications) and the folder actions
// with their toasts.
class SettingsPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY foldersChanged)
    Q_PROPERTY(QVariantList blockedRows READ blockedRows NOTIFY blockedChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY activityChanged)
    Q_PROPERTY(QString activityLine READ activityLine NOTIFY activityChanged)
    Q_PROPERTY(QVariantList detectedApps READ detectedApps NOTIFY activityChanged)
    Q_PROPERTY(QString ownName READ ownName NOTIFY ownChanged)
    Q_PROPERTY(QString ownHandle READ ownHandle NOTIFY ownChanged)
    Q_PROPERTY(QVariantMap privacyPrefs READ privacyPrefs NOTIFY settingsChanged)
    Q_PROPERTY(QVariantMap notifPrefs READ notifPrefs NOTIFY settingsChanged)
    Q_PROPERTY(QString cacheFolder READ cacheFolder NOTIFY appChanged)
    Q_PROPERTY(QStringList locales READ locales NOTIFY localeChanged)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);

    QVariantList folderRows() const;
    QVariantList blockedRows() const;
    bool sharing() const;
    QString activityLine() const;
    QVariantList detectedApps() const;
    QString ownName() const;
    QString ownHandle() const;
    // The settings' two preference maps: texts of the privacy map, true/false of the notification map.
    QVariantMap privacyPrefs() const;
    QVariantMap notifPrefs() const;
    QString cacheFolder() const;
    QStringList locales() const;

    // A picked image becomes the chat background after its checks (toasts on failure).
    Q_INVOKABLE void pickBackground(const QString &picked);

    Q_INVOKABLE void openFolder(const QString &folderId);
    Q_INVOKABLE void deleteFolder(const QString &folderId);
    Q_INVOKABLE void createFolder();
    // The recommended folders, {name, description, emoji} each: 0 "Непрочитанные", 1 "Личные".
    Q_INVOKABLE void addRecommended(int index);
    Q_INVOKABLE static QVariantList recommended();

signals:
    void appChanged();
    void ownChanged();
    void foldersChanged();
    void blockedChanged();
    void activityChanged();
    void settingsChanged();
    void localeChanged();

private:
    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
};

} // namespace settings
