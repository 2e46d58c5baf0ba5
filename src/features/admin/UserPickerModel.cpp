/*
 * Holds a typed query, the users it found and the users picked from them. A changed query restarts
 * a timer whose timeout starts the search, which replaces the results or, for a short query,
 * empties them. Toggling copies a user from the results into the chosen list, so a choice outlives
 * the next search. Both lists go to the view as maps built by one helper.
 */
#include "features/admin/UserPickerModel.h"

#include "state/Detach.h"
#include "state/admin/AdminState.h"

#include <algorithm>

namespace admin {

namespace {

// Counts code points, not UTF-16 units, after trimming: two emoji outside the basic plane take
// four units but count as 2, so they are too short.
bool enoughToSearch(const QString &query)
{
    return query.trimmed().toUcs4().size() >= 3;
}

} // namespace

UserPickerModel::UserPickerModel(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { state::detach(search(m_query.trimmed())); });
}

void UserPickerModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
}

void UserPickerModel::setExcludedIds(const QStringList &ids)
{
    if (m_excluded == ids)
        return;
    m_excluded = ids;
    emit changed();
}

void UserPickerModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    m_debounce.start();
    emit changed();
}

QCoro::Task<> UserPickerModel::search(QString query)
{
    if (!enoughToSearch(query) || !m_app) {
        m_results.clear();
        m_loading = false;
        emit changed();
        co_return;
    }
    m_loading = true;
    emit changed();
    QPointer self(this);
    auto found = co_await m_app->admin()->findUsers(query);
    // The model can be destroyed while the request runs, so no member is touched before this test.
    if (!self)
        co_return;
    // Exclusions are applied to the answer, with the list as it stands after the wait.
    std::erase_if(found, [&](const model::UserResult &u) { return m_excluded.contains(u.id); });
    m_results = std::move(found);
    m_loading = false;
    emit changed();
}

void UserPickerModel::toggle(const QString &userId)
{
    const auto chosenIt
        = std::find_if(m_chosen.begin(), m_chosen.end(), [&](const model::UserResult &u) { return u.id == userId; });
    if (chosenIt != m_chosen.end()) {
        m_chosen.erase(chosenIt);
    } else {
        const auto found = std::find_if(
            m_results.begin(), m_results.end(), [&](const model::UserResult &u) { return u.id == userId; });
        // An id that is neither chosen nor in the current results is ignored without a signal.
        if (found == m_results.end())
            return;
        m_chosen.push_back(*found);
    }
    // Result rows carry the chosen flag too, so both lists must be read again.
    emit changed();
    emit chosenChanged();
}

QVariantMap UserPickerModel::rowOf(const model::UserResult &user) const
{
    const bool chosen
        = std::any_of(m_chosen.begin(), m_chosen.end(), [&](const model::UserResult &u) { return u.id == user.id; });
    return {{QStringLiteral("userId"), user.id}, {QStringLiteral("name"), user.name},
        {QStringLiteral("initials"), user.initials},
        {QStringLiteral("gradient"),
            user.avatar.isEmpty() ? QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)") : user.avatar},
        {QStringLiteral("photo"), user.avatarUrl}, {QStringLiteral("chosen"), chosen}};
}

QVariantList UserPickerModel::results() const
{
    QVariantList rows;
    for (const auto &u : m_results)
        rows.append(rowOf(u));
    return rows;
}

QVariantList UserPickerModel::chosen() const
{
    QVariantList rows;
    for (const auto &u : m_chosen)
        rows.append(rowOf(u));
    return rows;
}

QStringList UserPickerModel::chosenIds() const
{
    QStringList ids;
    for (const auto &u : m_chosen)
        ids << u.id;
    return ids;
}

QString UserPickerModel::status() const
{
    if (m_loading)
        return QStringLiteral("Поиск…");
    if (enoughToSearch(m_query))
        return QStringLiteral("Никого не нашли");
    return QStringLiteral("Введите не меньше 3 символов");
}

} // namespace admin
