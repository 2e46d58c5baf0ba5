/*
 * Keeps the picker's rows in step with the app: a call or chat-list change runs `refresh`, which
 * rebuilds the candidates, resets the model if they differ and then drops ticks whose row is gone.
 * Rows and ticks are stored apart and joined by id in `data`, so a tick outlasts a reset. `add`
 * and `close` just forward to the call state, and the rows follow through its signals.
 */
#include "features/calls/CallInviteModel.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/ChatStore.h"

namespace calls {

namespace {

state::AppState *appOf(QObject *o)
{
    // Null for a null or foreign object, so callers handle "no app" in one check.
    return qobject_cast<state::AppState *>(o);
}

} // namespace

CallInviteModel::CallInviteModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int CallInviteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CallInviteModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return r.id;
    case NameRole:
        return r.name;
    case GradientRole:
        return r.gradient;
    case InitialsRole:
        return r.initials;
    case StatusRole:
        return r.status;
    case PhotoRole:
        return r.photo;
    case SelectedRole:
        return m_selected.contains(r.id);
    }
    return {};
}

QHash<int, QByteArray> CallInviteModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{IdRole, "personId"}, {NameRole, "name"}, {GradientRole, "gradient"},
        {InitialsRole, "initials"}, {StatusRole, "status"}, {PhotoRole, "photo"}, {SelectedRole, "selected"}};
    return names;
}

void CallInviteModel::setApp(QObject *app)
{
    if (app == m_app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    // The sub-objects emit on their own and need their own disconnects; otherwise the previous app
    // would still trigger refreshes.
    if (state::AppState *old = appOf(m_app)) {
        disconnect(old->calls(), nullptr, this, nullptr);
        disconnect(old->chatList(), nullptr, this, nullptr);
    }
    m_app = app;
    if (state::AppState *a = appOf(app)) {
        connect(a->calls(), &state::CallSignals::callChanged, this, &CallInviteModel::refresh);
        connect(a->chatList(), &state::ChatListState::listChanged, this, &CallInviteModel::refresh);
    }
    // Runs for a null app too, which empties the rows and with them the ticks.
    refresh();
    emit appChanged();
}

QString CallInviteModel::addLabelFor(int count)
{
    const QString add = l10n::tr(QStringLiteral("Добавить"));
    return count <= 0 ? add : add + QStringLiteral(" (%1)").arg(count);
}

void CallInviteModel::refresh()
{
    std::vector<Row> next;
    if (state::AppState *a = appOf(m_app)) {
        const auto chats = a->chatStore()->chats();
        for (const model::Person &p : a->calls()->callInviteCandidates()) {
            Row r{p.id, p.name, p.av, p.txt, p.status, {}};
            // A chat belongs to a person when both ids are equal; without a match the photo stays
            // empty.
            for (const auto &c : chats) {
                if (c.id == p.id) {
                    r.photo = c.avatarUrl;
                    break;
                }
            }
            next.push_back(std::move(r));
        }
    }
    if (next != m_rows) {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        emit rowsChanged();
    }
    // Must follow the row swap, because ticks are checked against the new rows. The size
    // comparison keeps the signal quiet when nothing was dropped.
    const qsizetype before = m_selected.size();
    m_selected.removeIf([this](const QString &id) {
        return std::none_of(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.id == id; });
    });
    if (m_selected.size() != before)
        emit selectionChanged();
}

void CallInviteModel::toggle(const QString &id)
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.id == id; });
    if (it == m_rows.end())
        return;
    // `removeOne` returns false for an unticked id, which is then appended, so the list keeps the
    // order of ticking.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    const int i = int(it - m_rows.begin());
    emit dataChanged(index(i), index(i), {SelectedRole});
    emit selectionChanged();
}

void CallInviteModel::add()
{
    state::AppState *a = appOf(m_app);
    if (!a || m_selected.isEmpty())
        return;
    // A copy, since the call below may emit `callChanged` at once and `refresh` would then edit
    // `m_selected`.
    const QStringList ids = m_selected;
    a->calls()->addCallParticipants(ids);
}

void CallInviteModel::close()
{
    if (state::AppState *a = appOf(m_app))
        a->calls()->closeCallInvite();
}

} // namespace calls
