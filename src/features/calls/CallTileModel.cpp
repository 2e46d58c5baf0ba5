/*
 * Presents the tiles of a call room as a flat list model. Each room change or filter change builds
 * a fresh set of rows from the room, then merges it into the stored rows by key. The merge reports
 * single removals, moves, insertions and role changes instead of a reset, so views can keep the
 * delegates of tiles that stay. Reads through the model are answered from the stored rows, not
 * from the room.
 */
#include "features/calls/CallTileModel.h"

#include "features/calls/CallTileSpec.h"
#include "features/calls/LiveKitRoom.h"
#include "util/Identity.h"

namespace calls {

CallTileModel::CallTileModel(LiveKitRoom &room, QObject *parent)
    : QAbstractListModel(parent)
    , m_room(&room)
{
    connect(&room, &LiveKitRoom::changed, this, &CallTileModel::sync);
    // Filled directly, without row signals, as no view can be attached during construction.
    m_rows = collect();
}

int CallTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CallTileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return r.key;
    case IdentityRole:
        return r.identity;
    case ScreenRole:
        return r.screen;
    case LocalRole:
        return r.local;
    case NameRole:
        return r.name;
    case InitialsRole:
        return r.initials;
    case GradientRole:
        return r.gradient;
    case SpeakingRole:
        return r.speaking;
    case MicOffRole:
        return r.micOff;
    case MutedForMeRole:
        return r.mutedForMe;
    case HasVideoRole:
        return r.hasVideo;
    case SharingRole:
        return r.sharing;
    }
    return {};
}

QHash<int, QByteArray> CallTileModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{KeyRole, "key"}, {IdentityRole, "identity"}, {ScreenRole, "screen"},
        {LocalRole, "local"}, {NameRole, "name"}, {InitialsRole, "initials"}, {GradientRole, "gradient"},
        {SpeakingRole, "speaking"}, {MicOffRole, "micOff"}, {MutedForMeRole, "mutedForMe"}, {HasVideoRole, "hasVideo"},
        {SharingRole, "sharing"}};
    return names;
}

QObject *CallTileModel::roomObject() const
{
    return m_room.data();
}

QString CallTileModel::keyAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].key : QString();
}

void CallTileModel::setHideSelf(bool on)
{
    if (m_hideSelf == on)
        return;
    m_hideSelf = on;
    sync();
}

void CallTileModel::setExcludeKey(const QString &key)
{
    if (m_excludeKey == key)
        return;
    m_excludeKey = key;
    sync();
}

void CallTileModel::setOnlyKey(const QString &key)
{
    // The flag tells "no filter yet" from "filter on an empty key", so a first call with an empty
    // key still takes effect and stops every tile with a non-empty key from showing.
    if (m_filterOnlyKey && m_onlyKey == key)
        return;
    m_filterOnlyKey = true;
    m_onlyKey = key;
    sync();
}

// Builds the wanted rows in the order of the tile specs, dropping those the filters reject. It
// changes nothing itself; sync() compares the result with the stored rows. Without a room the list
// is empty.
std::vector<CallTileModel::Row> CallTileModel::collect() const
{
    std::vector<Row> rows;
    if (!m_room)
        return rows;
    const LiveKitRoom &room = *m_room;
    for (const CallTileSpec &tile : buildTileSpecs(room)) {
        rtc::Participant *p = tile.participant;
        const QString key = tile.key();
        if (m_filterOnlyKey && key != m_onlyKey)
            continue;
        if (!m_excludeKey.isEmpty() && key == m_excludeKey)
            continue;
        // Hides only the user's own camera tile; their own screen share stays in the list.
        if (m_hideSelf && p->isLocal() && !tile.screen)
            continue;
        Row r;
        r.key = key;
        r.identity = p->identity();
        r.screen = tile.screen;
        r.local = p->isLocal();
        r.name = tileName(room, p);
        // Initials and gradient come from this name, not from the tile's label. For the local user
        // the room's display name comes first, then the participant's name, then the identity; for
        // others, the name and then the identity.
        QString ownName = r.local ? room.displayName() : p->name();
        if (ownName.isEmpty())
            ownName = p->name().isEmpty() ? r.identity : p->name();
        const util::Identity look = util::displayFor(ownName);
        r.initials = look.initials;
        r.gradient = look.gradient;
        // Speaking, microphone and sharing marks belong to the participant's camera tile, so they
        // stay false on a screen tile.
        r.speaking = !tile.screen && p->isSpeaking();
        r.micOff = !tile.screen && !room.micEnabledOf(p);
        r.mutedForMe = !r.local && room.isParticipantMuted(r.identity);
        // Hiding someone's video affects their camera tile only; a shared screen still counts as
        // video.
        if (tile.screen)
            r.hasVideo = room.screenTrackOf(p) != nullptr;
        else
            r.hasVideo = !room.hiddenVideos().contains(r.identity) && room.cameraTrackOf(p) != nullptr;
        r.sharing = !tile.screen && room.screenTrackOf(p) != nullptr;
        rows.push_back(std::move(r));
    }
    return rows;
}

// Copies changed fields into a row already matched by key and names only their roles in the
// signal, so an unchanged row emits nothing. Identity, screen and local are treated as fixed for a
// key.
void CallTileModel::update(int row, const Row &next)
{
    Row &r = m_rows[size_t(row)];
    QList<int> roles;
    const auto take = [&roles](auto &field, const auto &value, int role) {
        if (field != value) {
            field = value;
            roles << role;
        }
    };
    take(r.name, next.name, NameRole);
    take(r.initials, next.initials, InitialsRole);
    take(r.gradient, next.gradient, GradientRole);
    take(r.speaking, next.speaking, SpeakingRole);
    take(r.micOff, next.micOff, MicOffRole);
    take(r.mutedForMe, next.mutedForMe, MutedForMeRole);
    take(r.hasVideo, next.hasVideo, HasVideoRole);
    take(r.sharing, next.sharing, SharingRole);
    if (!roles.isEmpty())
        emit dataChanged(index(row), index(row), roles);
}

// Example: rows A B C D and wanted D A E. C and B are removed, leaving A D; D moves to the front;
// A already matches and is only updated; E is inserted at the end. After step i, the rows up to i
// have the wanted keys in the wanted order.
void CallTileModel::sync()
{
    const std::vector<Row> next = collect();
    const int before = count();
    QSet<QString> keep;
    for (const Row &r : next)
        keep.insert(r.key);
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (int i = count() - 1; i >= 0; --i) {
        if (keep.contains(m_rows[size_t(i)].key))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    // Every remaining row is among the next ones: walk them in order, moving or inserting where they differ.
    for (int i = 0; i < int(next.size()); ++i) {
        const Row &want = next[size_t(i)];
        if (i < count() && m_rows[size_t(i)].key == want.key) {
            update(i, want);
            continue;
        }
        int from = -1;
        // Rows before i are already settled, so the search starts after it. A match therefore lies
        // below i, which makes the move an upward one that Qt accepts with i as its destination.
        for (int j = i + 1; j < count(); ++j) {
            if (m_rows[size_t(j)].key == want.key) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, i);
            Row moved = std::move(m_rows[size_t(from)]);
            m_rows.erase(m_rows.begin() + from);
            m_rows.insert(m_rows.begin() + i, std::move(moved));
            endMoveRows();
            update(i, want);
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(m_rows.begin() + i, want);
            endInsertRows();
        }
    }
    // Compares only the totals: one tile leaving while another joins changes the rows but not the
    // count.
    if (count() != before)
        emit countChanged();
}

} // namespace calls
