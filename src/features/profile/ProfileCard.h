#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace state {
class AppState;
}

namespace profile {

// What the profile dialog shows of the person: the own account or a cached user card, with the presence
// line, the track split into address and title, and the heading of the shared media.
class ProfileCard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("state/AppState.h")
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool own READ own NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QStringList usernames READ usernames NOTIFY changed)
    Q_PROPERTY(bool collectible READ collectible NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY changed)
    Q_PROPERTY(QString bio READ bio NOTIFY changed)
    Q_PROPERTY(QString emojiStatus READ emojiStatus NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString presence READ presence NOTIFY changed)
    Q_PROPERTY(QString trackUrl READ trackUrl NOTIFY changed)
    Q_PROPERTY(QString trackTitle READ trackTitle NOTIFY changed)
    Q_PROPERTY(QString mediaHeading READ mediaHeading NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    // What the person listens to, watches or plays now (empty "kind" when nothing): the activity record's fields.
    Q_PROPERTY(QVariantMap activity READ activity NOTIFY changed)
public:
    explicit ProfileCard(QObject *parent = nullptr);

    state::AppState *app() const;
    void setApp(state::AppState *app);

    bool own() const { return m_own; }
    const QString &name() const { return m_name; }
    const QString &gradient() const { return m_gradient; }
    const QString &initials() const { return m_initials; }
    const QString &avatarUrl() const { return m_avatarUrl; }
    const QString &handle() const { return m_handle; }
    const QStringList &usernames() const { return m_usernames; }
    bool collectible() const { return m_collectible; }
    bool verified() const { return m_verified; }
    const QString &userId() const { return m_userId; }
    const QString &banner() const { return m_banner; }
    const QString &bannerUrl() const { return m_bannerUrl; }
    const QString &bio() const { return m_bio; }
    const QString &emojiStatus() const { return m_emojiStatus; }
    bool online() const { return m_online; }
    const QString &presence() const { return m_presence; }
    const QString &trackUrl() const { return m_trackUrl; }
    const QString &trackTitle() const { return m_trackTitle; }
    const QString &mediaHeading() const { return m_mediaHeading; }
    bool blocked() const { return m_blocked; }
    const QVariantMap &activity() const { return m_activity; }

    // The item menu's top-left corner for a press at (x, y) in a window of w × h: 230 wide, 38 per entry plus
    // 12 high; it opens to the left or above where it would cross the edge, then stays 8 inside the window.
    Q_INVOKABLE static QPointF menuPosition(double x, double y, double w, double h, int entries);
    // "Общее с" and the first word of the name.
    static QString headingFor(bool own, const QString &name);
    // The handles shown under the main one: the others, the main one left out wherever the list repeats it.
    static QStringList furtherUsernames(const QString &handle, const QStringList &usernames);
    // A profile music text: the address before the first line feed, the title after it.
    static std::pair<QString, QString> splitTrack(const QString &music);

signals:
    void appChanged();
    void changed();

public slots:
    void refresh();

private:
    QPointer<state::AppState> m_app;
    bool m_own = true;
    QString m_name, m_gradient, m_initials, m_avatarUrl, m_handle;
    QStringList m_usernames;
    bool m_collectible = false;
    bool m_verified = false;
    QString m_userId, m_banner, m_bannerUrl, m_bio, m_emojiStatus;
    bool m_online = false;
    QString m_presence, m_trackUrl, m_trackTitle, m_mediaHeading;
    bool m_blocked = false;
    QVariantMap m_activity;
};

} // namespace profile
