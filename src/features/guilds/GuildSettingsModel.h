#pragma once

#include "models/AuditEntry.h"
#include "models/GuildBan.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace guilds {

// The audit sentence of one entry: the actor, the verb of its action word (unknown words as they are), the
// target, and "  · " with the detail.
struct AuditSentence
{
    QString actor;
    QString verb;
    QString target;
    QString detail; // with its "  · " when present
};
AuditSentence auditSentence(const model::AuditEntry &entry);
// A typed tag as stored: trimmed, without its first "@".
QString normalisedTag(const QString &typed);
// The longest tag the service takes.
inline constexpr int kGuildTagMax = 32;
// A stored tag the service takes: none, or 5 to 32 Latin letters, digits or underscores.
bool validGuildTag(const QString &tag);
// The wide layout from this window width on.
inline constexpr int kWideSettingsWidth = 1000;

// The guild settings screen of the guild whose settings are open: who sees which section, the roles with the
// selected one, its permission rows, the bans and the audit log of their sections, and the tag field.
class GuildSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString guildId READ guildId NOTIFY changed)
    Q_PROPERTY(QString guildName READ guildName NOTIFY changed)
    Q_PROPERTY(QString section READ section NOTIFY changed)
    Q_PROPERTY(bool canManageGuild READ canManageGuild NOTIFY changed)
    Q_PROPERTY(bool canManageRoles READ canManageRoles NOTIFY changed)
    Q_PROPERTY(bool showBans READ showBans NOTIFY changed)
    Q_PROPERTY(bool showAudit READ showAudit NOTIFY changed)
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    Q_PROPERTY(QVariantMap selectedRole READ selectedRole NOTIFY changed)
    Q_PROPERTY(QVariantList permissionRows READ permissionRows NOTIFY changed)
    Q_PROPERTY(QVariantList bans READ bans NOTIFY listsChanged)
    Q_PROPERTY(QVariantList audit READ audit NOTIFY listsChanged)
    Q_PROPERTY(bool listLoading READ listLoading NOTIFY listsChanged)
    // The guild's tag as the field starts with it.
    Q_PROPERTY(QString guildTag READ guildTag NOTIFY guildTagChanged)
    Q_PROPERTY(int tagMaxLength READ tagMaxLength CONSTANT)
    Q_PROPERTY(QString tagError READ tagError NOTIFY tagChanged)
    Q_PROPERTY(bool tagSaving READ tagSaving NOTIFY tagChanged)
public:
    explicit GuildSettingsModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QString guildId() const;
    QString guildName() const;
    QString section() const;
    bool canManageGuild() const;
    bool canManageRoles() const;
    bool showBans() const;
    bool showAudit() const;
    bool owner() const;
    QVariantList roles() const;
    QVariantMap selectedRole() const;
    QVariantList permissionRows() const;
    QVariantList bans() const;
    QVariantList audit() const;
    bool listLoading() const { return m_listLoading; }
    const QString &guildTag() const { return m_guildTag; }
    static int tagMaxLength() { return kGuildTagMax; }
    const QString &tagError() const { return m_tagError; }
    bool tagSaving() const { return m_tagSaving; }

    Q_INVOKABLE static bool wide(double windowWidth) { return windowWidth >= kWideSettingsWidth; }
    Q_INVOKABLE static QStringList colorChoices();
    Q_INVOKABLE void setSection(const QString &section);
    Q_INVOKABLE void selectRole(const QString &roleId);
    Q_INVOKABLE void createRole();
    Q_INVOKABLE void renameRole(const QString &text);
    Q_INVOKABLE void setRoleColor(const QString &color);
    Q_INVOKABLE void togglePermission(qint64 bit);
    Q_INVOKABLE void deleteRole();
    Q_INVOKABLE void saveTag(const QString &typed);
    // The field's text changed: an error about an earlier text goes once this one is a valid tag.
    Q_INVOKABLE void tagEdited(const QString &typed);
    Q_INVOKABLE void unban(const QString &userId);
    Q_INVOKABLE void deleteGuild();
    // Closes the settings once a changed tag is saved; a refused one keeps them open with its error, and a close
    // asked again over that error closes them without it.
    Q_INVOKABLE void close();

    QCoro::Task<> createRoleNow();
    QCoro::Task<> saveTagNow(QString typed);
    QCoro::Task<> closeNow();
    QCoro::Task<> loadList();

signals:
    void changed();
    void listsChanged();
    void tagChanged();
    // Only when the stored tag itself changed, so a typed text stays over other changes of the guild.
    void guildTagChanged();

private:
    std::optional<model::GuildRole> role() const;
    void updateRole(const model::GuildRole &role);

    QPointer<state::AppState> m_app;
    QString m_loadedFor; // "<guild>|<section>" of the lists shown
    bool m_listLoading = true;
    quint64 m_listSeq = 0;
    QList<model::GuildBan> m_bans;
    QList<model::AuditEntry> m_audit;
    void updateGuildTag();

    // A typed tag not yet saved or refused, the field's text otherwise being the stored tag.
    bool tagPending() const;

    QString m_guildTag;
    std::optional<QString> m_typedTag; // the field's text since the user last edited it
    QString m_refusedTag; // the typed text whose refusal the field shows
    QString m_tagError;
    bool m_tagSaving = false;
    bool m_closeWhenSaved = false; // a close came while the tag was being saved
};

} // namespace guilds
