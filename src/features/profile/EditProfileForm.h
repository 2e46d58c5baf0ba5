#pragma once

#include "state/AppState.h"
#include "state/profiles/UsernameCheck.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace profile {

// The edit profile overlay's fields over the editor's working copy: name, username (without its at sign)
// and bio, the username check against the name it opened with, the preview initials and the save rule.
class EditProfileForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString previewInitials READ previewInitials NOTIFY changed)
public:
    using QObject::QObject;

    static const QStringList &avatarSwatches();
    static const QStringList &bannerSwatches();

    state::AppState *app() const { return m_app; }
    // Takes the fields from the working copy at that moment.
    void setApp(state::AppState *app);
    const QString &name() const { return m_name; }
    const QString &user() const { return m_user; }
    const QString &bio() const { return m_bio; }
    void setName(const QString &text);
    void setUser(const QString &text);
    void setBio(const QString &text);
    QString status() const { return m_check ? m_check->status() : QString(); }
    QString previewInitials() const;
    int checkRequests() const { return m_check ? m_check->requests() : 0; }

    // Nothing while the username is taken or invalid; otherwise the fields go into the working copy and it
    // is saved (the overlay closes once the service took it).
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveNow();
    Q_INVOKABLE QStringList avatars() const { return avatarSwatches(); }
    Q_INVOKABLE QStringList banners() const { return bannerSwatches(); }

signals:
    void appChanged();
    void changed();

private:
    QPointer<state::AppState> m_app;
    std::unique_ptr<state::UsernameCheck> m_check;
    QString m_name, m_user, m_bio;
    QString m_initialUser;
};

} // namespace profile
