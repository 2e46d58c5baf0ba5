/*
 * Presents a call to the view as a list of participants plus properties read from the host's room
 * on demand. Room changes run rebuild, which takes a new set of rows and emits the one signal that
 * all properties share. A timer drives tick, which advances the duration and sends the host a
 * snapshot built from the rows and the current state. Video goes around the model: attachVideo
 * joins a sink directly to a camera track, and m_sinks remembers the pair so that it can be
 * undone.
 */
#include "features/calls/CallViewModel.h"

#include "features/calls/CallPalette.h"

#include <QDateTime>
#include <QVideoSink>

namespace calls {

CallViewModel::CallViewModel(CallWindowHost &host, QObject *parent)
    : QAbstractListModel(parent)
    , m_host(&host)
{
    connect(host.room(), &LiveKitRoom::changed, this, &CallViewModel::rebuild);
    // The host's own changes are passed on, since chatName comes from it.
    connect(&host, &CallWindowHost::changed, this, &CallViewModel::changed);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CallViewModel::tick);
    m_tick.start();
    // The room may already hold people, so the rows are filled without waiting for its first
    // change.
    rebuild();
}

CallViewModel::~CallViewModel()
{
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        // A track that has already been destroyed reads as null and is skipped.
        if (it.value())
            it.value()->removeSink(it.key());
    }
}

int CallViewModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CallViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case IdentityRole:
        return r.identity;
    case NameRole:
        return r.name;
    case MicRole:
        return r.mic;
    case SpeakingRole:
        return r.speaking;
    case HasVideoRole:
        return r.hasVideo;
    case LocalRole:
        return r.local;
    case InitialsRole:
        // One character, upper-cased: "anna" gives "A".
        return r.name.left(1).toUpper();
    }
    return {};
}

QHash<int, QByteArray> CallViewModel::roleNames() const
{
    return {{IdentityRole, "identity"}, {NameRole, "name"}, {MicRole, "mic"}, {SpeakingRole, "speaking"},
        {HasVideoRole, "hasVideo"}, {LocalRole, "isLocal"}, {InitialsRole, "initials"}};
}

void CallViewModel::rebuild()
{
    // Once the host is gone the new list stays empty and the rows are cleared.
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    QList<Row> rows;
    if (room) {
        for (rtc::Participant *p : room->participants()) {
            Row r;
            r.identity = p->identity();
            r.local = p->isLocal();
            // The own name comes from the room and not from the participant; either one falls back
            // to the identity when empty.
            r.name = r.local ? room->displayName() : p->name();
            if (r.name.isEmpty())
                r.name = r.identity;
            r.mic = room->micEnabledOf(p);
            r.speaking = p->isSpeaking();
            r.hasVideo = room->cameraTrackOf(p) != nullptr;
            rows << r;
        }
    }
    // Rows change in place when the same people stay; otherwise the list is laid out again.
    bool sameIds = rows.size() == m_rows.size();
    // Order counts too: A, B turning into B, A differs at the first row and leads to a reset.
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].identity == m_rows[i].identity;
    if (sameIds) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &a = rows[i];
            const Row &b = m_rows[i];
            m_rows[i] = a;
            if (a.name != b.name || a.mic != b.mic || a.speaking != b.speaking || a.hasVideo != b.hasVideo)
                emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // The start is taken once, so a later return to the connected phase doesn't restart the
    // duration.
    if (room && room->phase() == LkPhase::Connected && m_connectedAtMs == 0)
        m_connectedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Sent even when the rows are unchanged, because phase, errors and the microphone and camera
    // states come from the room as well.
    emit changed();
}

int CallViewModel::phase() const
{
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    // The number is passed through unmapped, so LkPhase and Phase must keep matching values.
    // Without a room the call counts as connecting.
    return room ? int(room->phase()) : int(Connecting);
}

QString CallViewModel::error() const
{
    return m_host && m_host->room() ? m_host->room()->error() : QString();
}

QString CallViewModel::mediaError() const
{
    return m_host && m_host->room() ? m_host->room()->mediaError() : QString();
}

bool CallViewModel::reconnecting() const
{
    return m_host && m_host->room() && m_host->room()->reconnecting();
}

bool CallViewModel::micOn() const
{
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    // Until there is a local participant, the wanted state stands in for the real one, so the
    // control already shows what was chosen.
    if (!room || !room->room() || !room->room()->localParticipant())
        return room ? room->micWanted() : false;
    return room->micEnabledOf(room->room()->localParticipant());
}

bool CallViewModel::cameraOn() const
{
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    return room && room->room() && room->room()->localParticipant()
        && room->cameraTrackOf(room->room()->localParticipant());
}

QString CallViewModel::durationText() const
{
    return CallPalette::fmtCallDuration(m_sec);
}

rtc::Participant *CallViewModel::participant(const QString &identity) const
{
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    if (!room)
        return nullptr;
    for (rtc::Participant *p : room->participants()) {
        if (p->identity() == identity)
            return p;
    }
    return nullptr;
}

void CallViewModel::toggleMic()
{
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    if (!room)
        return;
    QPointer<CallViewModel> self(this);
    // The values go in as parameters because a coroutine keeps copies of those in its frame, while
    // captures would die with the temporary lambda at the first suspension.
    [](QPointer<CallViewModel> self, LiveKitRoom *room, bool on) -> QCoro::Task<void> {
        QPointer<LiveKitRoom> guard(room);
        co_await room->setMicrophoneEnabled(on);
        // The model or the room may have been destroyed during the wait, so both are checked
        // before the new state is reported.
        if (self && guard)
            self->report();
    }(self, room, !micOn());
}

void CallViewModel::toggleCamera()
{
    if (LiveKitRoom *room = m_host ? m_host->room() : nullptr) {
        // Nothing is done when the task ends, so its handle is dropped.
        auto running = room->setCameraEnabled(!cameraOn());
        Q_UNUSED(running);
    }
}

void CallViewModel::hangUp()
{
    if (m_host)
        m_host->hangUp();
}

void CallViewModel::attachVideo(const QString &identity, QObject *videoSink)
{
    auto *sink = qobject_cast<QVideoSink *>(videoSink);
    if (!sink)
        return;
    // A sink is fed by one track at a time. Detaching comes before the lookup, so a participant
    // without a camera leaves the sink with no feed.
    detachVideo(sink);
    LiveKitRoom *room = m_host ? m_host->room() : nullptr;
    rtc::Participant *p = participant(identity);
    rtc::Track *track = room && p ? room->cameraTrackOf(p) : nullptr;
    if (!track)
        return;
    track->addSink(sink);
    m_sinks.insert(sink, track);
}

void CallViewModel::detachVideo(QObject *videoSink)
{
    auto *sink = qobject_cast<QVideoSink *>(videoSink);
    if (!sink)
        return;
    // take also forgets the pair; for a sink that was never attached it yields a null pointer and
    // nothing happens.
    if (QPointer<rtc::Track> track = m_sinks.take(sink))
        track->removeSink(sink);
}

CallSnapshot CallViewModel::snapshot() const
{
    CallSnapshot s;
    s.chatId = m_host ? m_host->args().chatId : QString();
    s.sec = m_sec;
    s.muted = !micOn();
    s.connected = phase() == Connected;
    for (const Row &r : m_rows)
        s.parts << CallPartInfo{r.identity, r.name, r.mic, r.speaking};
    return s;
}

void CallViewModel::tick()
{
    // Measured from the start time and not counted up, so late or missed ticks lose nothing:
    // 61,900 ms gives 61. Before the first connection it stays 0.
    if (m_connectedAtMs > 0)
        m_sec = (QDateTime::currentMSecsSinceEpoch() - m_connectedAtMs) / 1000;
    report();
    emit changed();
}

void CallViewModel::report()
{
    // Once the call has ended the timer still runs, but the host gets no more snapshots.
    if (m_host && !m_host->isEnded())
        m_host->reportState(snapshot());
}

} // namespace calls
