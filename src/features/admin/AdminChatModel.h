#pragma once

#include "state/AppState.h"
#include "state/admin/EditInfoForm.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace admin {

// One administration page's view of a group or channel: its record, the user's role and rights there, the
// loaded admin state, the rows of the rights and permission lists, and the page's actions. Every write goes
// through the application's AdminState (which reloads what the page shows); the busy flags keep a second
// tap from starting a second write.
class AdminChatModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool channel READ channel NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(QString myRole READ myRole NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(bool canManageLinks READ canManageLinks NOTIFY changed)
    Q_PROPERTY(bool adminLoaded READ adminLoaded NOTIFY changed)
    Q_PROPERTY(QVariantList rightsRows READ rightsRows NOTIFY changed)
    Q_PROPERTY(QVariantList permissionRows READ permissionRows CONSTANT)
    Q_PROPERTY(QVariantList inviteCards READ inviteCards NOTIFY changed)
    Q_PROPERTY(QVariantList recentActions READ recentActions NOTIFY changed)
    Q_PROPERTY(QVariantList discussionCards READ discussionCards NOTIFY changed)
    Q_PROPERTY(QString linkedGroupName READ linkedGroupName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The edit info page's form (the tag check and the save) for this chat; none without a chat.
    Q_PROPERTY(state::EditInfoForm *editInfo READ editInfoForm NOTIFY editInfoChanged)
public:
    explicit AdminChatModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &id);

    QString name() const { return chat().name; }
    QString kind() const { return chat().kind; }
    bool channel() const { return chat().kind == QLatin1String("channel"); }
    QString description() const { return chat().description; }
    QString username() const { return chat().username; }
    QString gradient() const { return chat().av; }
    QString initials() const { return chat().txt; }
    QString photo() const { return chat().avatarUrl; }
    QString myRole() const;
    bool canManage() const;
    bool canInvite() const;
    bool canManageLinks() const;
    bool adminLoaded() const;
    QVariantList rightsRows() const;
    QVariantList permissionRows() const;
    // The cards of the loaded links, only while they belong to this chat.
    QVariantList inviteCards() const;
    // The recent actions of this chat as sentences' parts: actor, verb, target, age.
    QVariantList recentActions() const;
    // The groups the user owns, each with whether it is the linked one.
    QVariantList discussionCards() const;
    QString linkedGroupName() const;
    bool busy() const { return m_busy; }

    // A member of the loaded list (empty when not there): id, name, role, title, anonymous, rights, perms,
    // restricted.
    Q_INVOKABLE QVariantMap member(const QString &memberId) const;
    // What the admin rights page starts from for this member.
    Q_INVOKABLE double startingRights(const QString &memberId) const;
    // What a permissions page starts from: the loaded defaults (0 stays 0); -1 while nothing is loaded.
    Q_INVOKABLE double startingPermissions() const;
    // The restriction page's start: the member's own mask when restricted with one, else the defaults.
    Q_INVOKABLE double startingRestriction(const QString &memberId) const;
    Q_INVOKABLE static double toggleBit(double mask, double bit, bool on);
    Q_INVOKABLE static bool hasBit(double mask, double bit);
    Q_INVOKABLE static double durationUntil(int index);

    // Writes; the page moves on at once, the state reports a failure with its toast.
    Q_INVOKABLE void openMemberPage(const QString &page, const QString &memberId);
    Q_INVOKABLE void setPage(const QString &page);
    Q_INVOKABLE void ban(const QString &memberId);
    Q_INVOKABLE void unban(const QString &memberId);
    Q_INVOKABLE void promote(const QString &memberId, double rights, const QString &title, bool anonymous);
    Q_INVOKABLE void demote(const QString &memberId);
    Q_INVOKABLE void transfer(const QString &memberId);
    Q_INVOKABLE void restrict(const QString &memberId, double permissions, int durationIndex);
    Q_INVOKABLE void lift(const QString &memberId);
    Q_INVOKABLE void saveDefaultPermissions(double permissions);
    Q_INVOKABLE void revokeLink(const QString &token);
    Q_INVOKABLE void copyLink(const QString &webLink);
    // Busy-guarded: a second tap while one runs does nothing.
    Q_INVOKABLE void createLink(int expiryIndex, int limitIndex);
    Q_INVOKABLE void addMembers(const QStringList &userIds);
    Q_INVOKABLE void setDiscussion(const QString &groupId);
    // Back from the banned list: the full member list again.
    Q_INVOKABLE void leaveBanned();

    state::EditInfoForm *editInfoForm();
    // Saves name and description, then the tag; back on the info page unless the tag was refused.
    Q_INVOKABLE void saveInfo(const QString &name, const QString &description, bool makePublic, const QString &tag);
    // A picked image file: uploaded and set as the chat's photo; unreadable files get "Не удалось открыть файл".
    Q_INVOKABLE void setPhotoFromFile(const QUrl &file);

signals:
    void appChanged();
    void chatIdChanged();
    void changed();
    void busyChanged();
    void editInfoChanged();

private:
    model::Chat chat() const;
    const model::ChatAdminState *adminState() const;
    void setBusy(bool busy);

    QPointer<state::AppState> m_app;
    QString m_chatId;
    QList<QMetaObject::Connection> m_links;
    bool m_busy = false;
    state::EditInfoForm *m_editInfo = nullptr;
};

} // namespace admin
