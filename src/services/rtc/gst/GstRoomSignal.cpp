// The room's signalling: what the service sends and what the local participant publishes.
#include "services/rtc/gst/GstRoom.h"

#include "services/rtc/gst/WebRtcPeer.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPromise>
#include <QWebSocket>

#include <qcorofuture.h>

#include "livekit_signal.pb.h"

// Protobuf messages from the service are decoded and applied to participants, publications and the
// two peers, and local requests are encoded and sent back. A publish crosses both directions: it
// sends a request under a client id, is suspended until the reply with that id resolves its
// promise, then waits for an answered offer before a publication appears. m_joins ties these waits
// to one connection: a coroutine notes the number, and after resuming stops if it has changed.
// After a reconnection the join message starts republishing from the stored choices. A join has to
// come first, since it creates the local participant that publishing needs.
Q_DECLARE_LOGGING_CATEGORY(lcRoomClient)

namespace rtc {
namespace {

// Limits only the wait for the service's reply to the add-track request. The later wait for an
// answered offer ends through the peer's own signals.
constexpr int kPublishTimeoutMs = 8000;

// Reads the bytes as UTF-8, which is the encoding of protobuf string fields.
QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// The result is binary and may contain zero bytes; both conversions go by length, so nothing is
// cut off at the first zero.
QByteArray encode(const livekit::SignalRequest &request)
{
    std::string bytes;
    request.SerializeToString(&bytes);
    return QByteArray::fromStdString(bytes);
}

// There is no default label, so a compiler that checks switches over enums can point out an
// enumerator added later. Unknown leaves the switch and shares the final return.
livekit::TrackSource wireSource(TrackSource source)
{
    switch (source) {
    case TrackSource::Camera:
        return livekit::CAMERA;
    case TrackSource::Microphone:
        return livekit::MICROPHONE;
    case TrackSource::ScreenShare:
        return livekit::SCREEN_SHARE;
    case TrackSource::ScreenShareAudio:
        return livekit::SCREEN_SHARE_AUDIO;
    case TrackSource::Unknown:
        break;
    }
    return livekit::UNKNOWN;
}

// The default also takes values this build has no name for, because protobuf passes on
// unrecognised enum numbers from a newer service.
TrackSource sourceOf(livekit::TrackSource source)
{
    switch (source) {
    case livekit::CAMERA:
        return TrackSource::Camera;
    case livekit::MICROPHONE:
        return TrackSource::Microphone;
    case livekit::SCREEN_SHARE:
        return TrackSource::ScreenShare;
    case livekit::SCREEN_SHARE_AUDIO:
        return TrackSource::ScreenShareAudio;
    default:
        return TrackSource::Unknown;
    }
}

ConnectionQuality qualityOf(livekit::ConnectionQuality quality)
{
    switch (quality) {
    case livekit::POOR:
        return ConnectionQuality::Poor;
    case livekit::GOOD:
        return ConnectionQuality::Good;
    case livekit::EXCELLENT:
        return ConnectionQuality::Excellent;
    case livekit::LOST:
        return ConnectionQuality::Lost;
    default:
        return ConnectionQuality::Unknown;
    }
}

// Overwrites the descriptive fields only. Speaking, level, quality and the publications keep their
// values, so the function can run again on a participant already in use.
void fillParticipant(ParticipantData &data, const livekit::ParticipantInfo &info)
{
    data.sid = fromStd(info.sid());
    data.identity = fromStd(info.identity());
    data.name = fromStd(info.name());
    data.metadata = fromStd(info.metadata());
    // An unset number reads as 0 in protobuf; in that case an earlier join time is kept instead of
    // becoming 1970. The value is in seconds.
    if (info.joined_at() > 0)
        data.joinedAt = QDateTime::fromSecsSinceEpoch(info.joined_at());
}

} // namespace

// Handles one complete message, dispatching on whichever member of the message is set. It calls
// itself while handling a join, so a case must leave the room's state consistent before it emits
// or recurses.
void GstRoom::onSocketMessage(const QByteArray &bytes)
{
    livekit::SignalResponse response;
    if (!response.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        qCWarning(lcRoomClient).noquote().nospace() << "[RoomClient] undecodable signal message";
        return;
    }
    // Set only after a successful parse, so undecodable bytes do not count as a sign of life from
    // the service.
    m_lastSignal = QDateTime::currentDateTimeUtc();
    switch (response.message_case()) {
    case livekit::SignalResponse::kJoin: {
        const auto &join = response.join();
        m_pending->joinTimer.stop();
        // Has to be read before m_state becomes Connected below; afterwards a first join and a
        // rejoin look the same.
        const bool again = m_state == State::Reconnecting;
        m_roomName = fromStd(join.room().name());
        if (!m_local)
            m_local = new GstLocalParticipant(this);
        // The local participant object outlives a reconnection, so pointers to it stay valid while
        // its sid and other details become those of the new session.
        fillParticipant(m_local->data, join.participant());
        // Speech was the old session's: the service tells this one's afresh.
        m_local->data.speaking = false;
        m_local->data.level = 0;
        startPeers();
        clearRemotes(false);
        // Must precede both the participant updates and republish(), since publish() refuses to
        // work in any state but Connected.
        m_state = State::Connected;
        // Both values arrive in seconds and 0 means not given. With an interval of 0 and a timeout
        // of 20, the timer fires every 5000 ms and the timeout is 20000 ms.
        const int interval = join.ping_interval() > 0 ? join.ping_interval() : 5;
        m_pingTimeoutMs = (join.ping_timeout() > 0 ? join.ping_timeout() : 15) * 1000;
        m_pingTimer.start(interval * 1000);
        // People already in the room take the same path as later arrivals: each is wrapped in an
        // update and fed back in. Their signals therefore come before reconnected() or the
        // completion of connect's promise.
        for (const auto &other : join.other_participants()) {
            livekit::ParticipantInfo info = other;
            livekit::SignalResponse update;
            *update.mutable_update()->add_participants() = info;
            onSocketMessage(QByteArray::fromStdString(update.SerializeAsString()));
        }
        if (again) {
            m_reconnectAttempts = 0;
            emit reconnected();
            auto republishing = republish();
            Q_UNUSED(republishing); // runs on by itself; a newer join or the room's end stops it
        } else if (m_pending->join) {
            // Moving the promise out leaves m_pending->join empty, so a later join cannot finish
            // it a second time.
            auto promise = std::move(m_pending->join);
            promise->addResult(Outcome::success({}));
            promise->finish();
        }
        emit changed();
        break;
    }
    case livekit::SignalResponse::kAnswer:
        if (m_publisher)
            m_publisher->setRemoteDescription(QStringLiteral("answer"), fromStd(response.answer().sdp()));
        break;
    // The roles are mirrored: this side offers on the publisher and gets answers, while the
    // service offers on the subscriber. Either peer can be null, and the description is then
    // dropped.
    case livekit::SignalResponse::kOffer:
        if (m_subscriber)
            m_subscriber->setRemoteDescription(QStringLiteral("offer"), fromStd(response.offer().sdp()));
        break;
    // The candidate is JSON text inside the protobuf message. The target decides which peer gets
    // it, as a candidate belongs to one connection only.
    case livekit::SignalResponse::kTrickle: {
        const auto &trickle = response.trickle();
        const QJsonObject init = QJsonDocument::fromJson(QByteArray::fromStdString(trickle.candidateinit())).object();
        WebRtcPeer *peer = trickle.target() == livekit::PUBLISHER ? m_publisher : m_subscriber;
        if (peer)
            peer->addIceCandidate(init.value(QStringLiteral("candidate")).toString(),
                init.value(QStringLiteral("sdpMLineIndex")).toInt());
        break;
    }
    case livekit::SignalResponse::kUpdate:
        // Each entry carries the participant's complete track list, which is compared with what is
        // known. Participants the update does not mention stay as they are.
        for (const auto &info : response.update().participants()) {
            const QString sid = fromStd(info.sid());
            // Only the details are taken for the local participant. Its publications are managed
            // by publish() and dropLocal(), so the track list in the entry is not applied.
            if (m_local && sid == m_local->data.sid) {
                fillParticipant(m_local->data, info);
                m_local->notifyChanged();
                continue;
            }
            GstRemoteParticipant *participant = nullptr;
            for (GstRemoteParticipant *known : m_remotes)
                if (known->data.sid == sid)
                    participant = known;
            if (info.state() == livekit::ParticipantInfo::DISCONNECTED) {
                if (!participant)
                    continue;
                // Taken out of both lists before the signals go out, so a listener that looks at
                // the room no longer finds the participant there.
                m_remotes.removeOne(participant);
                m_speakers.removeAll(sid);
                for (GstPublication *publication : participant->data.publications) {
                    if (GstTrack *track = publication->gstTrack())
                        emit trackUnsubscribed(track, publication, participant);
                    emit trackUnpublished(publication, participant);
                    // Branches are stored by track sid and may exist without a track having been
                    // attached, so they are detached here separately. take() gives a null pointer
                    // if there is none.
                    if (auto branch = m_remoteBranches.take(publication->sid()))
                        branch->detach();
                }
                emit participantDisconnected(participant);
                // Deferred, because listeners were just given pointers to the participant and its
                // publications. The publications are its children and go with it.
                participant->deleteLater();
                emit changed();
                continue;
            }
            const bool isNew = participant == nullptr;
            if (isNew) {
                participant = new GstRemoteParticipant(this);
                m_remotes.append(participant);
            }
            // Filled in before participantConnected, so listeners already see sid, identity and
            // name.
            fillParticipant(participant->data, info);
            if (isNew)
                emit participantConnected(participant);
            // Collects the publications the service still lists; whatever is missing from it is
            // removed below. With A and B known and B and C listed, B stays, C is created and A
            // goes.
            QList<GstPublication *> seen;
            for (const auto &trackInfo : info.tracks()) {
                const QString trackSid = fromStd(trackInfo.sid());
                GstPublication *publication = participant->publication(trackSid);
                if (!publication) {
                    publication = new GstPublication(this, false, trackSid,
                        trackInfo.type() == livekit::AUDIO ? TrackKind::Audio : TrackKind::Video,
                        sourceOf(trackInfo.source()), participant);
                    publication->name = fromStd(trackInfo.name());
                    // The initial mute state is set without a signal; trackMuted and trackUnmuted
                    // report only later changes.
                    publication->setMuted(trackInfo.muted());
                    participant->data.publications.push_back(publication);
                    emit trackPublished(publication, participant);
                    // Comes after the publication is registered and announced. The media may have
                    // arrived earlier, in which case its branch is already waiting under this sid.
                    attachRemoteTrack(participant, publication);
                } else if (publication->muted() != trackInfo.muted()) {
                    publication->setMuted(trackInfo.muted());
                    if (trackInfo.muted())
                        emit trackMuted(publication, participant);
                    else
                        emit trackUnmuted(publication, participant);
                }
                seen.append(publication);
            }
            auto &list = participant->data.publications;
            for (auto it = list.begin(); it != list.end();) {
                GstPublication *publication = *it;
                if (seen.contains(publication)) {
                    ++it;
                    continue;
                }
                // erase() returns the next position, so the loop does not advance here. The
                // publication leaves the list before its signals are emitted, and is deleted only
                // once control is back in the event loop.
                it = list.erase(it);
                if (GstTrack *track = publication->gstTrack())
                    emit trackUnsubscribed(track, publication, participant);
                emit trackUnpublished(publication, participant);
                if (auto branch = m_remoteBranches.take(publication->sid()))
                    branch->detach();
                publication->deleteLater();
            }
            participant->notifyChanged();
            emit changed();
        }
        break;
    case livekit::SignalResponse::kTrackPublished: {
        const QString cid = fromStd(response.track_published().cid());
        // take() makes the first of reply and timeout the one that settles the promise. A reply
        // after the timeout finds nothing and is ignored.
        if (auto promise = m_pending->published.take(cid)) {
            promise->addResult(fromStd(response.track_published().track().sid()));
            promise->finish();
        }
        break;
    }
    case livekit::SignalResponse::kTrackUnpublished:
        break;
    case livekit::SignalResponse::kLeave: {
        const auto &leave = response.leave();
        // Either hint is enough to try again; otherwise the room ends, and the reason's enum name
        // goes into the text.
        if (leave.can_reconnect() || leave.action() == livekit::LeaveRequest::RECONNECT) {
            beginReconnect(QStringLiteral("the service asked to reconnect"));
        } else {
            finish(QStringLiteral("the room service closed the connection (")
                + fromStd(livekit::DisconnectReason_Name(leave.reason())) + QLatin1Char(')'));
        }
        break;
    }
    case livekit::SignalResponse::kMute: {
        // The service muted one of our tracks.
        const QString sid = fromStd(response.mute().sid());
        // muteLocal() reports the change back to the service. If the service repeats a state
        // already held, muteLocal() returns before sending, so the two sides do not keep answering
        // each other.
        if (m_local)
            for (GstPublication *publication : m_local->data.publications)
                if (publication->sid() == sid)
                    muteLocal(publication->source(), response.mute().muted());
        break;
    }
    case livekit::SignalResponse::kSpeakersChanged: {
        // The message lists changes, so speakers it does not name keep their state.
        for (const auto &speaker : response.speakers_changed().speakers()) {
            const QString sid = fromStd(speaker.sid());
            ParticipantData *data = nullptr;
            Participant *participant = nullptr;
            if (m_local && m_local->data.sid == sid) {
                data = &m_local->data;
                participant = m_local;
            }
            for (GstRemoteParticipant *remote : m_remotes)
                if (remote->data.sid == sid) {
                    data = &remote->data;
                    participant = remote;
                }
            if (!data)
                continue;
            data->speaking = speaker.active();
            data->level = speaker.level();
            // Removing first prevents duplicates and moves a speaker reported again to the end:
            // with A, B stored, an active A gives B, A. An inactive one is just removed.
            m_speakers.removeAll(sid);
            if (speaker.active())
                m_speakers.append(sid);
            // Anything other than m_local was found in m_remotes, so the cast names the object's
            // real type.
            if (participant == m_local)
                m_local->notifyChanged();
            else
                static_cast<GstRemoteParticipant *>(participant)->notifyChanged();
        }
        emit activeSpeakersChanged();
        emit changed();
        break;
    }
    // Notifies only on a real change, so repeated reports of the same quality cause no updates.
    case livekit::SignalResponse::kConnectionQuality: {
        for (const auto &update : response.connection_quality().updates()) {
            const QString sid = fromStd(update.participant_sid());
            const ConnectionQuality quality = qualityOf(update.quality());
            if (m_local && m_local->data.sid == sid && m_local->data.quality != quality) {
                m_local->data.quality = quality;
                m_local->notifyChanged();
            }
            for (GstRemoteParticipant *remote : m_remotes)
                if (remote->data.sid == sid && remote->data.quality != quality) {
                    remote->data.quality = quality;
                    remote->notifyChanged();
                }
        }
        break;
    }
    case livekit::SignalResponse::kRefreshToken:
        // The service can renew the token during a session; the newest one replaces the one held.
        m_token = fromStd(response.refresh_token());
        break;
    default:
        break;
    }
}

QCoro::Task<void> GstRoom::republish()
{
    // What was published before goes out again on the new connection, one track after the other, each once the
    // service answered the offer carrying the one before: tracks attached together went out in one offer before
    // their media had started, the next offer named them again with other SSRCs, and the service forwarded
    // neither picture whole. A source turned off meanwhile leaves the list; one turned on again is out already.
    const QSet<TrackSource> muted = std::exchange(m_mutedSources, {});
    // Raising the number makes an older republish() stop when it resumes. If this run holds 5 and
    // a drop raises m_joins to 6, the comparison after the wait ends it.
    const quint64 join = ++m_joins;
    QPointer<GstRoom> self(this);
    for (const TrackSource source :
        {TrackSource::Microphone, TrackSource::Camera, TrackSource::ScreenShare, TrackSource::ScreenShareAudio}) {
        // Checked anew on each turn, because the user can switch sources on or off while the
        // previous one is being awaited.
        if (!m_published.contains(source) || localPublication(source) || m_publishing.contains(source))
            continue;
        // Taken off the list before the attempt; a successful publish() puts it back. A source
        // that fails on a live connection is therefore not retried at the next join.
        const LocalSourceChoice choice = m_published.take(source);
        const Outcome outcome = co_await publishOnce(choice, !muted.contains(source));
        // The room can be destroyed during the wait, so no member may be touched until this check
        // has passed.
        if (!self)
            co_return;
        if (m_joins != join) {
            // The connection dropped again: what did not go out waits for the next join (the one on its way was
            // put back by the drop), muted or not as before.
            for (const TrackSource left : muted)
                if (!localPublication(left))
                    m_mutedSources.insert(left);
            co_return;
        }
        // One source failing does not stop the others; the loop goes on after reporting it.
        if (!outcome.ok()) {
            qCWarning(lcRoomClient).noquote().nospace()
                << "[RoomClient] publish after reconnecting failed: " << outcome.message;
            emit localTrackLost(source, outcome.message);
        }
    }
}

// Finds finished publications only: one still on its way is not in the list, so this returns null
// for it, as it does before the first join.
GstPublication *GstRoom::localPublication(TrackSource source) const
{
    if (!m_local)
        return nullptr;
    for (GstPublication *publication : m_local->data.publications)
        if (publication->source() == source)
            return publication;
    return nullptr;
}

// Attaches the source to the publisher, announces it, waits for its sid, then waits for an
// answered offer. The publication and its signals come only after all of that, so a failure leaves
// nothing to withdraw from listeners.
QCoro::Task<Outcome> GstRoom::publish(LocalSourceChoice choice)
{
    if (m_state != State::Connected || !m_publisher || !m_local)
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    // The counter never restarts within a room, so ids run TR_local1, TR_local2 and so on, and a
    // late reply from an earlier connection cannot match a newer publish.
    const QString cid = QStringLiteral("TR_local%1").arg(m_nextCid++);
    auto attached = attachLocalSource(m_publisher->pipeline(), m_publisher->webrtc(), choice, cid);
    if (!attached.ok())
        co_return Outcome::failure(attached.status, attached.message);
    std::shared_ptr<MediaBranch> branch = *attached.value;
    const bool audio = branch->kind == TrackKind::Audio;
    // The peer connection this publish goes out on: a drop ends it, and a later join's is another.
    const quint64 join = m_joins;
    // Removed again on success and on refusal. The path for a dropped connection leaves it alone,
    // because the choice has to survive to go out again.
    m_inFlight.insert(choice.source, choice);
    // The captures by reference hold across the waits, since the lambda and the branch live in the
    // same coroutine frame. It also ends the branch with forget(), where the other failures use
    // detach().
    const auto dropped = [&] {
        branch->forget();
        return Outcome::failure(services::Status::Offline,
            QStringLiteral("the connection to the room dropped: the track goes out again once it is back"));
    };

    livekit::SignalRequest request;
    auto *add = request.mutable_add_track();
    add->set_cid(cid.toStdString());
    add->set_type(audio ? livekit::AUDIO : livekit::VIDEO);
    add->set_source(wireSource(choice.source));
    // Screen sound is named "screen" too; the source field set above tells it from the picture.
    add->set_name(choice.source == TrackSource::Microphone ? "microphone"
            : choice.source == TrackSource::Camera         ? "camera"
                                                           : "screen");
    if (!audio) {
        const bool screen = choice.source == TrackSource::ScreenShare;
        add->set_width(uint32_t(screen ? choice.screen.width : choice.video.width));
        add->set_height(uint32_t(screen ? choice.screen.height : choice.video.height));
    } else {
        // The wire field is the negation: a choice with dtx on sends disable_dtx false.
        add->set_disable_dtx(!choice.dtx);
        add->set_disable_red(true); // webrtcbin sends Opus with in-band FEC, not RED
    }
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    // Stored before the request is sent, so the reply finds its promise however soon it comes.
    m_pending->published.insert(cid, promise);
    QFuture<QString> future = promise->future();
    send(encode(request));
    QTimer::singleShot(kPublishTimeoutMs, this, [this, cid] {
        if (auto pending = m_pending->published.take(cid)) {
            // An empty sid stands for no reply and is handled as a refusal below. The room is the
            // timer's context, so the callback does not run once the room is gone.
            pending->addResult(QString());
            pending->finish();
        }
    });

    QPointer<GstRoom> self(this);
    co_await future;
    if (!self)
        co_return Outcome::closed();
    // Checked before m_publisher or m_inFlight is used: after a drop they belong to a different
    // connection from the one this branch was attached to.
    if (m_joins != join)
        co_return dropped();
    // A promise destroyed without a result still ends the wait. Counting first avoids reading a
    // result that does not exist, and gives the empty sid instead.
    const QString sid = future.resultCount() > 0 ? future.result() : QString();
    if (sid.isEmpty()) {
        m_inFlight.remove(choice.source);
        branch->detach();
        co_return Outcome::failure(
            services::Status::Offline, QStringLiteral("the room service did not accept the track"));
    }
    // The track is out once the service answered an offer that carries it; a service that takes the track but
    // leaves the offer unanswered would have it shown here as published while nobody receives it.
    const bool answered = co_await negotiated();
    if (!self)
        co_return Outcome::closed();
    if (m_joins != join)
        co_return dropped();
    m_inFlight.remove(choice.source);
    if (!answered) {
        branch->detach();
        // By now the branch may have been part of an offer, so the peer must also stop sending on
        // its pad, if it got one.
        if (branch->webrtcPad)
            m_publisher->stopSending(branch->webrtcPad);
        co_return Outcome::failure(
            services::Status::Offline, QStringLiteral("the room service did not accept the track: no answer"));
    }
    m_localBranches.push_back(branch);
    // Remembered for republish(), which repeats the publish from this choice after a reconnection.
    m_published.insert(choice.source, choice);
    // The publication is a child of the local participant and the track a child of the
    // publication, so deleting the publication removes both.
    auto *publication = new GstPublication(this, true, sid, branch->kind, choice.source, m_local);
    publication->cid = cid;
    auto *track = new GstTrack(sid, branch->kind, choice.source, false, branch, publication);
    publication->setTrack(track);
    m_local->data.publications.push_back(publication);
    emit localTrackPublished(publication);
    m_local->notifyChanged();
    emit changed();
    if (branch->windowWatch) {
        // Told on the capture's thread, under the watch's lock: only a queued call goes from there. A window
        // that closed before this point is told at once.
        std::weak_ptr<bool> alive = m_alive;
        // Weak, because the callback is stored in the branch's own watch; a strong pointer there
        // would let the branch keep itself alive.
        std::weak_ptr<MediaBranch> watched = branch;
        branch->windowWatch->setOnLost([this, alive, watched] {
            QMetaObject::invokeMethod(
                this,
                [this, alive, watched] {
                    if (auto a = alive.lock(); a && *a)
                        onCaptureLost(watched);
                },
                Qt::QueuedConnection);
        });
    }
    co_return Outcome::success({});
}

// Succeeds once an offer made from now on is answered. It fails if the peer reports the answer
// missing, is destroyed, or is not usable to begin with. After the wait it touches neither room
// nor peer, as both may be gone.
QCoro::Task<bool> GstRoom::negotiated()
{
    WebRtcPeer *peer = m_publisher;
    if (!peer || !peer->ok())
        co_return false;
    // Read before negotiate(), so it is the number of the offer about to be made. If it is 7, an
    // answer to 6 is ignored, while 7 or 8 settles the wait, as a later offer still carries the
    // tracks.
    const quint64 offer = peer->nextOffer();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // Several signals can arrive for one wait; the first decides and the rest return here, since a
    // promise must not be finished twice.
    const auto settle = [promise](bool ok) {
        if (promise->future().isFinished())
            return;
        promise->addResult(ok);
        promise->finish();
    };
    // The peer goes with a reconnection: its offers are answered no more.
    QObject guard;
    QObject::connect(peer, &WebRtcPeer::answered, &guard, [settle, offer](quint64 serial) {
        if (serial >= offer)
            settle(true);
    });
    QObject::connect(peer, &WebRtcPeer::answerMissing, &guard, [settle, offer](quint64 serial) {
        if (serial >= offer)
            settle(false);
    });
    QObject::connect(peer, &QObject::destroyed, &guard, [settle] { settle(false); });
    // Called after the connections are made, so an answer cannot slip by unheard.
    peer->negotiate();
    co_await future;
    co_return future.resultCount() > 0 && future.result();
}

// Nothing is awaited: the track is out by the time the task is returned. A source that was not
// published also counts as success.
QCoro::Task<Outcome> GstRoom::unpublish(TrackSource source)
{
    dropLocal(source);
    co_return Outcome::success({});
}

void GstRoom::dropLocal(TrackSource source)
{
    GstPublication *publication = localPublication(source);
    // Done even if there is no publication, so a source switched off while waiting to be
    // republished does not come back.
    m_published.remove(source);
    if (!publication)
        return;
    auto &list = m_local->data.publications;
    list.erase(std::remove(list.begin(), list.end(), publication), list.end());
    if (GstTrack *track = publication->gstTrack()) {
        MediaBranch *branch = track->branch();
        for (auto it = m_localBranches.begin(); it != m_localBranches.end(); ++it) {
            if (it->get() != branch)
                continue;
            // Copied before erase(), which makes the iterator invalid; the break afterwards keeps
            // the loop from using it again.
            std::shared_ptr<MediaBranch> owned = *it;
            m_localBranches.erase(it);
            owned->detach();
            if (m_publisher && owned->webrtcPad)
                m_publisher->stopSending(owned->webrtcPad);
            break;
        }
    }
    emit localTrackUnpublished(publication);
    // The deletion is deferred so that pointers handed out by the signal stay valid while its
    // listeners run.
    publication->deleteLater();
    m_local->notifyChanged();
    emit changed();
}

// Runs later than the event it reports, because the call was queued. If window A closed but window
// B is being shared by now, the branches differ and B stays.
void GstRoom::onCaptureLost(const std::weak_ptr<MediaBranch> &lost)
{
    const std::shared_ptr<MediaBranch> branch = lost.lock();
    GstPublication *publication = localPublication(TrackSource::ScreenShare);
    GstTrack *track = publication ? publication->gstTrack() : nullptr;
    // A share already ended or replaced by another source keeps what it has now.
    if (!branch || !track || track->branch() != branch.get())
        return;
    qCWarning(lcRoomClient).noquote() << QStringLiteral("[RoomClient] screen share ended: the shared window closed");
    // Dropped before the loss is announced, so a listener that starts a new share finds the old
    // one gone.
    dropLocal(TrackSource::ScreenShare);
    emit localTrackLost(TrackSource::ScreenShare, QString::fromLatin1(kSharedWindowClosed));
}

Outcome GstRoom::muteLocal(TrackSource source, bool muted)
{
    GstPublication *publication = localPublication(source);
    if (!publication)
        return Outcome::failure(services::Status::NotFound, QStringLiteral("no such track"));
    // Done before the comparison, so the media follows the request even if the flag already
    // matches. When muting, the flow is switched off before the service hears of it.
    if (GstTrack *track = publication->gstTrack(); track && track->branch())
        track->branch()->setFlowing(!muted);
    if (publication->muted() == muted)
        return Outcome::success({});
    publication->setMuted(muted);
    livekit::SignalRequest request;
    request.mutable_mute()->set_sid(publication->sid().toStdString());
    request.mutable_mute()->set_muted(muted);
    send(encode(request));
    if (muted)
        emit trackMuted(publication, m_local);
    else
        emit trackUnmuted(publication, m_local);
    m_local->notifyChanged();
    emit changed();
    return Outcome::success({});
}

// Only sends the wish; the publication's own subscribed flag is not changed here.
void GstRoom::sendSubscription(const QString &trackSid, bool on)
{
    livekit::SignalRequest request;
    request.mutable_subscription()->add_track_sids(trackSid.toStdString());
    request.mutable_subscription()->set_subscribe(on);
    send(encode(request));
}

void GstRoom::sendTrackSettings(const QString &trackSid, bool disabled, VideoQuality quality)
{
    livekit::SignalRequest request;
    auto *settings = request.mutable_track_setting();
    settings->add_track_sids(trackSid.toStdString());
    settings->set_disabled(disabled);
    // Anything but Low and Medium is sent as HIGH. Quality goes along even when disabled is true,
    // as the two are separate fields.
    settings->set_quality(quality == VideoQuality::Low ? livekit::LOW
            : quality == VideoQuality::Medium          ? livekit::MEDIUM
                                                       : livekit::HIGH);
    send(encode(request));
}

} // namespace rtc
