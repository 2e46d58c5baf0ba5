/*
 * Backs the staff appointment screen: it turns the desk's accounts and grants into rows and holds
 * the selection being edited. Opening a person copies their mask into a loaded and an edited
 * value; switches and presets change the edited one, and saving sends it through the desk. A
 * change in the desk is passed on as a change here, so the list properties are read again, while
 * the copied selection stays as it was opened.
 */
#include "state/auth/StaffAppointState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/auth/StaffDesk.h"
#include "util/StaffAccess.h"

#include <QPointer>

namespace state {

StaffAppointState::StaffAppointState(StaffDesk &desk, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_desk(desk)
    , m_clock(clock)
{
    connect(&desk, &StaffDesk::changed, this, &StaffAppointState::changed);
}

QString StaffAppointState::personLine(const services::AdminUser &user)
{
    if (user.isAdmin)
        return QStringLiteral("Владелец");
    if (user.staffMask != 0) {
        // The label is built as a change from no rights to this mask, so its leading "+ " is cut
        // to leave just the titles.
        QString titles = util::staffChangeLabel(0, user.staffMask, &l10n::tr);
        if (titles.startsWith(QStringLiteral("+ ")))
            titles = titles.mid(2);
        return titles;
    }
    if (!user.username.isEmpty())
        return u'@' + user.username;
    return user.email;
}

void StaffAppointState::start()
{
    // The two loads run independently and neither is awaited.
    detach(m_desk.loadUsers(), QStringLiteral("Staff"));
    detach(m_desk.loadStaffGrants(), QStringLiteral("Staff"));
}

void StaffAppointState::setQuery(const QString &text)
{
    if (m_query == text)
        return;
    m_query = text;
    emit changed();
    // Each change restarts the wait, so letters typed less than 250 ms apart lead to one search.
    // The timer reads the query when it fires and trims it there; the stored text keeps its
    // spaces.
    m_search.cancel();
    QPointer self(this);
    m_search = m_clock.after(kSearchDebounceMs, this, [self] {
        if (self)
            detach(self->m_desk.loadUsers(self->m_query.trimmed()), QStringLiteral("Staff"));
    });
}

void StaffAppointState::setJournalTab(bool on)
{
    if (m_journal == on)
        return;
    m_journal = on;
    emit changed();
}

void StaffAppointState::setEditedMask(qint64 mask)
{
    // toggleBit comes through here as well, so the mask cannot be edited without a selection or on
    // an owner's account. Toggling flips one bit: mask 5 with bit 4 becomes 1, and again 5.
    if (m_edited == mask || m_selected.isEmpty() || m_owner)
        return;
    m_edited = mask;
    emit changed();
}

QString StaffAppointState::peopleBody() const
{
    // Loading and error texts appear only while the list is empty, so a reload or a failure never
    // hides rows already there. An empty result without an error gives no text.
    const bool empty = m_desk.staffUsers().isEmpty();
    if (empty && m_desk.staffUsersLoading())
        return QStringLiteral("Загрузка…");
    if (empty && !m_desk.staffAdminError().isEmpty())
        return m_desk.staffAdminError();
    return {};
}

QVariantMap StaffAppointState::rowOf(const services::AdminUser &user) const
{
    return {{QStringLiteral("id"), user.id}, {QStringLiteral("name"), user.name.isEmpty() ? user.email : user.name},
        {QStringLiteral("line"), personLine(user)}, {QStringLiteral("lineIsKey"), user.isAdmin},
        {QStringLiteral("selected"), user.id == m_selected}};
}

QVariantList StaffAppointState::holders() const
{
    QVariantList rows;
    // During a search the desk holds the found accounts, so the holders list stays empty until the
    // query is blank again.
    if (!m_query.trimmed().isEmpty())
        return rows;
    for (const auto &user : m_desk.staffUsers()) {
        if (!user.isAdmin && user.staffMask != 0)
            rows.append(rowOf(user));
    }
    return rows;
}

QVariantList StaffAppointState::found() const
{
    QVariantList rows;
    for (const auto &user : m_desk.staffUsers())
        rows.append(rowOf(user));
    return rows;
}

QVariantList StaffAppointState::grants() const
{
    QVariantList rows;
    for (const auto &g : m_desk.staffGrants()) {
        // A grant without an actor name is attributed to the owner.
        const QString actor = g.actorName.isEmpty() ? l10n::tr(QStringLiteral("Владелец")) : g.actorName;
        rows.append(QVariantMap{{QStringLiteral("who"), actor + QStringLiteral(" → ") + g.targetName},
            {QStringLiteral("change"), util::staffChangeLabel(g.beforeMask, g.afterMask, &l10n::tr)},
            {QStringLiteral("time"), util::formatGrantTime(g.at)}});
    }
    return rows;
}

QString StaffAppointState::grantsEmpty() const
{
    if (!m_desk.staffGrants().isEmpty())
        return {};
    // The desk has one error text, which the people list shows as well.
    if (!m_desk.staffAdminError().isEmpty())
        return m_desk.staffAdminError();
    return QStringLiteral("Пока никто не выдавал и не снимал доступ.");
}

QVariantList StaffAppointState::caps() const
{
    QVariantList rows;
    for (const auto &cap : util::staffCaps()) {
        rows.append(QVariantMap{{QStringLiteral("bit"), cap.bit}, {QStringLiteral("title"), cap.title},
            {QStringLiteral("description"), cap.description}});
    }
    return rows;
}

QVariantList StaffAppointState::presets() const
{
    const auto preset = [](const char *label, qint64 mask) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("mask"), mask}};
    };
    // The last preset is mask 0, which removes every capability once saved.
    return {preset("Наблюдатель", util::staffPresetMask(QStringLiteral("watch"))),
        preset("Дежурный", util::staffPresetMask(QStringLiteral("duty"))),
        preset("Старший", util::staffPresetMask(QStringLiteral("senior"))), preset("Снять всё", 0)};
}

void StaffAppointState::open(const QString &userId)
{
    for (const auto &user : m_desk.staffUsers()) {
        if (user.id != userId)
            continue;
        m_selected = user.id;
        // Both masks start equal, which is how saveMask recognises that nothing was edited. An id
        // that is not in the desk's current list leaves the selection unchanged.
        m_loaded = m_edited = user.staffMask;
        m_owner = user.isAdmin;
        m_name = user.name.isEmpty() ? user.email : user.name;
        QStringList parts;
        if (!user.username.isEmpty())
            parts << u'@' + user.username;
        if (!user.email.isEmpty())
            parts << user.email;
        m_secondary = parts.join(QStringLiteral(" · "));
        emit changed();
        return;
    }
}

void StaffAppointState::deselect()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    m_loaded = m_edited = 0;
    m_owner = false;
    m_name.clear();
    m_secondary.clear();
    emit changed();
}

bool StaffAppointState::back(bool wide)
{
    // In the wide layout the screen closes at once, even with a person selected. In the narrow one
    // the first step back only drops the selection and the next one closes.
    if (wide || m_selected.isEmpty())
        return true;
    deselect();
    return false;
}

QCoro::Task<void> StaffAppointState::saveMask()
{
    if (m_selected.isEmpty() || m_owner || m_saving)
        co_return;
    // An unchanged mask closes the editor without a call to the service.
    if (m_edited == m_loaded) {
        deselect();
        co_return;
    }
    QPointer self(this);
    // The id is copied because another person can be opened while the call runs.
    const QString id = m_selected;
    m_saving = true;
    emit changed();
    const bool ok = co_await m_desk.setStaffMask(id, m_edited);
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
    // A failed save keeps the selection and the edited mask for another try. A person opened
    // meanwhile stays open, as the id no longer matches.
    if (ok && m_selected == id)
        deselect();
}

} // namespace state
