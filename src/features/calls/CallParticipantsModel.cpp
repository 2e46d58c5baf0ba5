/*
 * Mirrors a room's participants as list rows. The room's change signal and the local volume, mute
 * and video actions lead to refresh, which builds the wanted rows afresh and edits the current
 * ones step by step until they match, so views see single removals, insertions, moves and updates
 * instead of a reset. The actions look the participant up in the room, hand the change to it and
 * then refresh. Expansion is kept apart from the rows, in a set of identities.
 */
#include "features/calls/CallParticipantsModel.h"

#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"
#include "util/Identity.h"

#include <algorithm>

namespace calls {

CallParticipantsModel::CallParticipantsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int CallParticipantsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent (a row) has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CallParticipantsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case IdentityRole:
        return r.identity;
    case NameRole:
        return r.name;
    case InitialsRole:
        return r.initials;
    case GradientRole:
        return r.gradient;
    case SubtitleRole:
        return r.subtitle;
    case SpeakingRole:
        return r.speaking;
    case MicOffRole:
        return r.micOff;
    case MutedForMeRole:
        return r.mutedForMe;
    case SharingRole:
        return r.sharing;
    case CameraOnRole:
        return r.cameraOn;
    case VolumeRole:
        return r.volume;
    case VideoHiddenRole:
        return r.videoHidden;
    case LocalRole:
        return r.local;
    case ExpandedRole:
        // Read from the set, not the row: rowFor builds rows without knowing about expansion, and
        // refresh may overwrite a row without closing it.
        return m_expanded.contains(r.identity);
    }
    return {};
}

QHash<int, QByteArray> CallParticipantsModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{IdentityRole, "identity"}, {NameRole, "name"},
        {InitialsRole, "initials"}, {GradientRole, "gradient"}, {SubtitleRole, "subtitle"}, {SpeakingRole, "speaking"},
        {MicOffRole, "micOff"}, {MutedForMeRole, "mutedForMe"}, {SharingRole, "sharing"}, {CameraOnRole, "cameraOn"},
        {VolumeRole, "volume"}, {VideoHiddenRole, "videoHidden"}, {LocalRole, "isLocal"}, {ExpandedRole, "expanded"}};
    return names;
}

QObject *CallParticipantsModel::room() const
{
    return m_room.data();
}

void CallParticipantsModel::setRoom(QObject *room)
{
    // Null or an object of another type gives null here, and refresh then empties the list.
    auto *r = qobject_cast<LiveKitRoom *>(room);
    if (r == m_room)
        return;
    // Without this the previous room would go on triggering refresh.
    if (m_room)
        disconnect(m_room, nullptr, this, nullptr);
    m_room = r;
    if (m_room)
        connect(m_room, &LiveKitRoom::changed, this, &CallParticipantsModel::refresh);
    refresh();
    emit roomChanged();
}

QString CallParticipantsModel::subtitleFor(bool sharing, bool micOff, bool speaking, bool cameraOn)
{
    const auto tr = [](const char *text) { return l10n::tr(QString::fromUtf8(text)); };
    // The order is the priority: sharing comes first, a microphone that is off hides speaking, and
    // the camera counts only when none of these applies.
    if (sharing)
        return speaking ? tr("говорит") + QStringLiteral(" · ") + tr("транслирует экран") : tr("транслирует экран");
    if (micOff)
        return tr("микрофон выключен");
    if (speaking)
        return tr("говорит");
    return cameraOn ? tr("камера включена") : tr("в звонке");
}

double CallParticipantsModel::volumeAt(double x, double width)
{
    // The slider covers 0 to 2, so x = 50 of 100 gives 1.0. The lower limit of 1 keeps a width of
    // 0 from dividing by zero.
    return x / std::max(1.0, width) * 2.0;
}

// Half the thumb is taken off to centre it on the volume: 1.0 on 100 px gives 50 - 6 = 44. At
// volume 2 the right limit holds it at 88.
double CallParticipantsModel::thumbX(double volume, double width)
{
    // A slider narrower than its thumb puts the thumb at the left edge.
    return std::max(0.0, std::min(width - 12.0, volume / 2.0 * width - 6.0));
}

// Needs m_room to be set; refresh calls it only after checking that.
CallParticipantsModel::Row CallParticipantsModel::rowFor(rtc::Participant *p) const
{
    Row r;
    r.identity = p->identity();
    r.local = p->isLocal();
    r.name = r.local ? l10n::tr(QStringLiteral("Вы")) : p->name();
    // Filled in before displayFor, so a participant without a name gets initials and a gradient
    // from the identity.
    if (r.name.isEmpty())
        r.name = r.identity;
    const util::Identity look = util::displayFor(r.name);
    r.initials = look.initials;
    r.gradient = look.gradient;
    r.speaking = p->isSpeaking();
    r.micOff = !m_room->micEnabledOf(p);
    r.mutedForMe = !r.local && m_room->isParticipantMuted(r.identity);
    r.sharing = m_room->screenTrackOf(p) != nullptr;
    r.cameraOn = m_room->cameraTrackOf(p) != nullptr;
    r.volume = m_room->volumeOf(r.identity);
    r.videoHidden = m_room->hiddenVideos().contains(r.identity);
    r.subtitle = subtitleFor(r.sharing, r.micOff, r.speaking, r.cameraOn);
    return r;
}

// Searches from `from` on, which lets refresh pass over the rows it has already placed.
int CallParticipantsModel::indexOf(const QString &identity, int from) const
{
    for (int i = from; i < int(m_rows.size()); ++i) {
        if (m_rows[size_t(i)].identity == identity)
            return i;
    }
    return -1;
}

void CallParticipantsModel::refresh()
{
    std::vector<Row> next;
    if (m_room) {
        for (rtc::Participant *p : m_room->participants())
            next.push_back(rowFor(p));
    }
    // Taken before any edit, so countChanged comes at most once, after the rows are final. One
    // leaving while another joins leaves the count as it was and emits nothing.
    const int before = count();
    QSet<QString> present;
    for (const Row &r : next)
        present.insert(r.identity);
    // Those who left go first, taking their row state with them.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        // Going backwards, an erased row does not shift the indexes still to be visited.
        if (!present.contains(m_rows[size_t(i)].identity)) {
            beginRemoveRows({}, i, i);
            // Must come before the erase, as the identity is read from the row itself.
            m_expanded.remove(m_rows[size_t(i)].identity);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
    // After step i, rows 0 to i match the wanted ones. From A, B, C to A, C, B: at i = 1, C is
    // found at 2 and moved to 1, after which B is already in place.
    for (int i = 0; i < int(next.size()); ++i) {
        const Row &want = next[size_t(i)];
        const int at = indexOf(want.identity, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(m_rows.begin() + i, want);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The search started at i, so the row moves up here and i is the right destination. Qt
            // counts the destination before the move, so a downward move would need one more.
            beginMoveRows({}, at, at, {}, i);
            Row moved = std::move(m_rows[size_t(at)]);
            m_rows.erase(m_rows.begin() + at);
            m_rows.insert(m_rows.begin() + i, std::move(moved));
            endMoveRows();
        }
        // Rows that did not change emit nothing, which keeps frequent room signals cheap for the
        // views.
        if (!(m_rows[size_t(i)] == want)) {
            m_rows[size_t(i)] = want;
            emit dataChanged(index(i), index(i));
        }
    }
    if (count() != before)
        emit countChanged();
}

rtc::Participant *CallParticipantsModel::participant(const QString &identity) const
{
    if (!m_room)
        return nullptr;
    for (rtc::Participant *p : m_room->participants()) {
        if (p->identity() == identity)
            return p;
    }
    return nullptr;
}

void CallParticipantsModel::toggleExpanded(const QString &identity)
{
    const int i = indexOf(identity, 0);
    if (i < 0 || m_rows[size_t(i)].local)
        return;
    // remove returns false when the identity was not in the set, which makes these two lines a
    // toggle.
    if (!m_expanded.remove(identity))
        m_expanded.insert(identity);
    emit dataChanged(index(i), index(i), {ExpandedRole});
}

void CallParticipantsModel::setVolume(const QString &identity, double volume)
{
    rtc::Participant *p = participant(identity);
    if (!p || p->isLocal())
        return;
    const double v = std::max(0.0, std::min(2.0, volume));
    // Nothing here waits for the call to finish; the refresh below shows what the room reports at
    // that moment.
    auto running = m_room->setParticipantVolume(p, v);
    Q_UNUSED(running);
    emit volumeChosen(identity, v);
    refresh();
}

void CallParticipantsModel::scrollVolume(const QString &identity, bool downward)
{
    if (!m_room)
        return;
    // Limits and the check for the local user come from setVolume: 1.98 scrolled up asks for 2.03
    // and ends at 2.
    setVolume(identity, m_room->volumeOf(identity) + (downward ? -0.05 : 0.05));
}

void CallParticipantsModel::toggleMuted(const QString &identity)
{
    rtc::Participant *p = participant(identity);
    if (!p || p->isLocal())
        return;
    auto running = m_room->toggleParticipantMuted(p);
    Q_UNUSED(running);
    refresh();
}

void CallParticipantsModel::toggleVideoHidden(const QString &identity)
{
    rtc::Participant *p = participant(identity);
    if (!p || p->isLocal())
        return;
    // The new flag is the opposite of what the room holds now, so the room's set decides, not the
    // possibly older row.
    auto running = m_room->setVideoHidden(p, !m_room->hiddenVideos().contains(identity));
    Q_UNUSED(running);
    refresh();
}

} // namespace calls
