/*
 * Runs one room connection: a WebSocket carries protobuf signalling, and two WebRTC peers, a
 * publisher and a subscriber, carry the media. connect opens the socket and waits on a promise
 * that refusal, timeout, disconnect or destruction settles. A lost socket, an ICE failure or a
 * silent service leads to beginReconnect, which tears down peers and tracks, remembers what was
 * published and retries on a timer until finish gives up. Remote pads arrive on streaming threads
 * and are queued to the room's own thread, where tracks are matched to publications by sid.
 */
#include "services/rtc/gst/GstRoom.h"

#include "services/rtc/gst/WebRtcPeer.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <qcorofuture.h>
#include <qcoronetworkreply.h>

#include "livekit_signal.pb.h"

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcRoomClient, "app.services.rtc.room")

namespace rtc {
namespace {

// The limits of one join try and of a reconnect. Twenty tries, each after a pause of 750 ms, make
// 15 seconds of pauses; if each try also ran into its ten-second limit, giving up would take about
// 215 seconds.
constexpr int kJoinTimeoutMs = 10000;
constexpr int kReconnectAttempts = 20;
constexpr int kReconnectDelayMs = 750;

QByteArray encode(const livekit::SignalRequest &request)
{
    std::string bytes;
    request.SerializeToString(&bytes);
    return QByteArray::fromStdString(bytes);
}

// "PA_x|TR_y" or "TR_y": the track sid the service put in the stream id.
QString trackSidOf(const QString &streamId)
{
    // Without a bar the whole id is the sid. An empty id stays empty, which onRemotePad takes as
    // the sign to go by the mid instead.
    const qsizetype bar = streamId.indexOf(QLatin1Char('|'));
    return bar < 0 ? streamId : streamId.mid(bar + 1);
}

} // namespace

GstRoom::GstRoom(RoomOptions options)
    : m_options(std::move(options))
    , m_pending(std::make_unique<Pending>())
{
    m_pingTimer.callOnTimeout(this, &GstRoom::sendPing);
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.callOnTimeout(this, [this] { openSocket(); });
    m_pending->joinTimer.setSingleShot(true);
    m_pending->joinTimer.callOnTimeout(this, [this] {
        // A retry that times out is handled like a closed socket, so it counts as a failed try and
        // the next one is scheduled.
        if (m_state == State::Reconnecting) {
            onSocketClosed(QStringLiteral("join timed out"));
            return;
        }
        if (m_pending->join) {
            // The promise is taken out before the socket is aborted. The close that follows then
            // finds no join pending, and onSocketClosed does not start its validation request.
            auto promise = std::move(m_pending->join);
            promise->addResult(
                Outcome::failure(services::Status::Offline, QStringLiteral("could not join the room: timed out")));
            promise->finish();
            if (m_socket)
                m_socket->abort();
        }
    });
}

// The alive flag goes down first, so calls queued by onRemotePad find it false. The socket's
// signals are cut before the abort, since its closing would otherwise call onSocketClosed on a
// room being destroyed.
GstRoom::~GstRoom()
{
    *m_alive = false;
    m_state = State::Closed;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    stopPeers();
    // Promises still open are settled so that the coroutines waiting on them end. connect then
    // finds its weak pointer expired and touches no member; a waiting publish gets an empty sid.
    if (m_pending->join) {
        m_pending->join->addResult(Outcome::closed());
        m_pending->join->finish();
    }
    for (auto &promise : m_pending->published) {
        promise->addResult(QString());
        promise->finish();
    }
}

QList<Participant *> GstRoom::remoteParticipants() const
{
    QList<Participant *> list;
    for (GstRemoteParticipant *participant : m_remotes)
        list.append(participant);
    return list;
}

// The list keeps the order of m_speakers. A sid that belongs to no known participant is left out.
QList<Participant *> GstRoom::activeSpeakers() const
{
    QList<Participant *> list;
    for (const QString &sid : m_speakers) {
        if (m_local && m_local->data.sid == sid)
            list.append(m_local);
        for (GstRemoteParticipant *participant : m_remotes)
            if (participant->data.sid == sid)
                list.append(participant);
    }
    return list;
}

// The lock is needed because onRemotePad reads the name on a streaming thread. Only sinks named
// "output" are moved, which are the pulsesink ones; other playback chains stay as they are.
Outcome GstRoom::setAudioOutput(QString deviceId)
{
    {
        std::lock_guard lock(m_outputMutex);
        m_audioOutput = deviceId;
    }
    // Tracks already playing move to the device; new ones start there.
    for (auto it = m_remoteBranches.cbegin(); it != m_remoteBranches.cend(); ++it) {
        MediaBranch *branch = it.value().get();
        if (branch->kind != TrackKind::Audio || !branch->bin)
            continue;
        GstElement *sink = gst_bin_get_by_name(GST_BIN(branch->bin), "output");
        if (sink) {
            // An empty id becomes null, which selects the default device. The UTF-8 temporary
            // lives until the end of the call, long enough for the property to copy it.
            g_object_set(sink, "device", deviceId.isEmpty() ? nullptr : deviceId.toUtf8().constData(), nullptr);
            gst_object_unref(sink);
        }
    }
    return Outcome::success({});
}

// The strings are taken by value because a coroutine's reference parameters could dangle once it
// is suspended. A room can be connected from Idle and again after Closed; in the states between,
// the call is refused.
QCoro::Task<Outcome> GstRoom::connect(QString url, QString token)
{
    if (!gstReady())
        co_return Outcome::failure(
            services::Status::Internal, QStringLiteral("room client unavailable: media stack missing"));
    if (m_state == State::Connected || m_state == State::Connecting || m_state == State::Reconnecting)
        co_return Outcome::failure(services::Status::Refused, QStringLiteral("already connected"));
    QUrl parsed(url);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("ws") && parsed.scheme() != QLatin1String("wss")))
        co_return Outcome::failure(services::Status::InvalidInput, QStringLiteral("invalid room URL"));
    m_url = url;
    m_token = token;
    m_state = State::Connecting;
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    m_pending->join = promise;
    // The future is held locally, since whoever settles the join moves the promise out of
    // m_pending first.
    QFuture<Outcome> future = promise->future();
    m_pending->joinTimer.start(kJoinTimeoutMs);
    openSocket();
    // The room may be destroyed while this waits. The weak pointer is a local of the coroutine and
    // can still be asked afterwards, so no member may be used between the wait and the check.
    std::weak_ptr<bool> alive = m_alive;
    co_await future;
    if (alive.expired())
        co_return Outcome::closed();
    // A promise destroyed without an answer cancels its future, which then holds no result to
    // read; that counts as closed.
    const Outcome outcome = future.resultCount() > 0 ? future.result() : Outcome::closed();
    // Only a join that failed on its own goes back to Idle. After disconnect the state is already
    // Closed by way of finish, and it stays so.
    if (!outcome.ok() && m_state == State::Connecting) {
        m_state = State::Idle;
        stopPeers();
    }
    co_return outcome;
}

// Serves the first join and each retry. The previous socket is cut off before it is aborted, so
// its closing is not taken for a failure of the new one.
void GstRoom::openSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this, &GstRoom::onSocketMessage);
    // The handler remembers which socket it was made for, and a signal from one that has since
    // been replaced is ignored.
    QObject::connect(m_socket, &QWebSocket::disconnected, this, [this, socket = m_socket] {
        if (socket == m_socket)
            onSocketClosed(socket->errorString());
    });
    QUrl url(m_url);
    // A trailing slash is cut so that the path does not get a double one: "/base/" and "/base"
    // both become "/base/rtc", and "/" becomes "/rtc".
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/rtc"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("access_token"), m_token);
    query.addQueryItem(QStringLiteral("auto_subscribe"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("sdk"), QStringLiteral("cpp"));
    query.addQueryItem(QStringLiteral("protocol"), QStringLiteral("9"));
    query.addQueryItem(
        QStringLiteral("reconnect"), m_state == State::Reconnecting ? QStringLiteral("1") : QStringLiteral("0"));
    url.setQuery(query);
    // Each retry gets its own time limit here; the first join's limit was started in connect.
    if (m_state == State::Reconnecting)
        m_pending->joinTimer.start(kJoinTimeoutMs);
    m_socket->open(url);
}

// What a closed socket means depends on the state: while connecting the join has failed, while
// connected a reconnect begins, while reconnecting one more try has failed. In the other states it
// is ignored.
void GstRoom::onSocketClosed(const QString &reason)
{
    if (m_state == State::Connecting && m_pending->join) {
        // The service says why it refused the token on its validation path.
        m_pending->joinTimer.stop();
        // Moved into the reply's handler, so neither the timer nor disconnect can settle the same
        // promise a second time.
        auto promise = std::move(m_pending->join);
        QUrl validate(m_url);
        // The validation path is asked over plain HTTP requests, so ws becomes http and wss
        // becomes https.
        validate.setScheme(
            validate.scheme() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
        QString path = validate.path();
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        validate.setPath(path + QStringLiteral("/rtc/validate"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("access_token"), m_token);
        validate.setQuery(query);
        auto *network = new QNetworkAccessManager(this);
        QNetworkReply *reply = network->get(QNetworkRequest(validate));
        QObject::connect(reply, &QNetworkReply::finished, this, [reply, network, promise, reason] {
            // Without an HTTP answer the status is 0 and the join counts as Offline. Only 401 and
            // 403 blame the token, and then the service's own text, cut to 512 bytes, replaces the
            // socket's reason unless it is empty.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString body = QString::fromUtf8(reply->readAll().left(512)).trimmed();
            Outcome outcome;
            if (status == 401 || status == 403)
                outcome = Outcome::failure(services::Status::Unauthenticated,
                    QStringLiteral("could not join the room: ") + (body.isEmpty() ? reason : body));
            else
                outcome
                    = Outcome::failure(services::Status::Offline, QStringLiteral("could not join the room: ") + reason);
            promise->addResult(outcome);
            promise->finish();
            reply->deleteLater();
            network->deleteLater();
        });
        return;
    }
    if (m_state == State::Connected) {
        beginReconnect(reason);
        return;
    }
    if (m_state == State::Reconnecting) {
        m_pending->joinTimer.stop();
        // The count goes up before it is compared, so the twentieth failure ends the room and the
        // nineteen before it each schedule another try.
        if (++m_reconnectAttempts >= kReconnectAttempts) {
            finish(QStringLiteral("could not reconnect: ") + reason);
            return;
        }
        m_reconnectTimer.start(kReconnectDelayMs);
    }
}

// Socket, ping and ICE can all report the same loss. The first report changes the state and the
// rest stop at this check, so one drop starts one reconnect.
void GstRoom::beginReconnect(const QString &why)
{
    if (m_state != State::Connected)
        return;
    qCInfo(lcRoomClient).noquote().nospace() << "[RoomClient] reconnecting: " << why;
    m_state = State::Reconnecting;
    m_reconnectAttempts = 0;
    ++m_joins;
    // Told before the remotes go: their leaving is the drop's, not theirs (a one-to-one call would hang up).
    emit reconnecting();
    m_pingTimer.stop();
    if (m_socket) {
        // Cut off before the abort; otherwise the room's own closing of the socket would come back
        // as a failed try.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The peers go while the branches are still listed, so that stopPeers can make each of them
    // forget its elements before the tracks are announced as gone.
    stopPeers();
    clearRemotes(true);
    // Local tracks go with the peer connection; they are published again after the join, muted ones muted.
    m_mutedSources.clear();
    if (m_local) {
        for (GstPublication *publication : m_local->data.publications) {
            if (publication->muted())
                m_mutedSources.insert(publication->source());
            emit localTrackUnpublished(publication);
            publication->deleteLater();
        }
        m_local->data.publications.clear();
    }
    m_localBranches.clear();
    // Publishes on their way went with the peer connection too: they go out again after the join, as wished
    // then. Their coroutines end on their own without touching what went.
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        // A source already in m_published keeps that entry; the one in flight is added only where
        // there is none.
        if (!m_published.contains(it.key()))
            m_published.insert(it.key(), it.value());
        // The shared flag holds the latest wish for a publish under way: false means it was muted
        // before it finished, so the source has to come back muted. A source without a flag is
        // left as it is.
        if (const std::shared_ptr<bool> wish = m_publishing.value(it.key()); wish && !*wish)
            m_mutedSources.insert(it.key());
    }
    m_inFlight.clear();
    m_publishing.clear();
    emit changed();
    m_reconnectTimer.start(kReconnectDelayMs);
}

// The final end, unlike beginReconnect: the published and muted sources are forgotten too, so
// nothing is sent again. The timers are stopped because a pending retry would reopen the socket of
// a closed room.
void GstRoom::finish(const QString &reason)
{
    // Read before the state changes, so a second call does not emit disconnected again.
    const bool wasLive = m_state != State::Idle && m_state != State::Closed;
    m_state = State::Closed;
    ++m_joins;
    m_pingTimer.stop();
    m_reconnectTimer.stop();
    m_pending->joinTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    stopPeers();
    clearRemotes(false);
    if (m_local) {
        for (GstPublication *publication : m_local->data.publications)
            publication->deleteLater();
        m_local->data.publications.clear();
    }
    m_localBranches.clear();
    m_published.clear();
    m_inFlight.clear();
    m_publishing.clear();
    m_mutedSources.clear();
    if (wasLive)
        emit disconnected(DisconnectReason{reason});
    emit changed();
}

QCoro::Task<void> GstRoom::disconnect()
{
    if (m_state == State::Idle || m_state == State::Closed)
        co_return;
    // The leave message is flushed at once because finish aborts the socket, and an abort discards
    // what has not been written yet.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        livekit::SignalRequest request;
        request.mutable_leave()->set_reason(livekit::CLIENT_INITIATED);
        m_socket->sendBinaryMessage(encode(request));
        m_socket->flush();
    }
    if (m_pending->join) {
        // Taken out and settled before finish, so that a connect still waiting ends with
        // Cancelled.
        auto promise = std::move(m_pending->join);
        promise->addResult(Outcome::failure(services::Status::Cancelled, QStringLiteral("disconnected")));
        promise->finish();
    }
    finish(QString());
    co_return;
}

// A request made while the socket is not open is dropped, not queued.
void GstRoom::send(const QByteArray &request)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendBinaryMessage(request);
}

// The silence is measured from m_lastSignal and checked only when that is set. After starting a
// reconnect it returns at once, because the socket is gone by then and there is nothing to ping.
void GstRoom::sendPing()
{
    // A service that stopped answering is gone even while its socket stays open.
    if (m_state == State::Connected && m_lastSignal.isValid()
        && m_lastSignal.msecsTo(QDateTime::currentDateTimeUtc()) > m_pingTimeoutMs) {
        beginReconnect(QStringLiteral("the room service stopped answering"));
        return;
    }
    livekit::SignalRequest request;
    request.mutable_ping_req()->set_timestamp(QDateTime::currentMSecsSinceEpoch());
    send(encode(request));
}

// Old peers are stopped first, which also moves m_joins on, so a publish begun on the old
// publisher can tell that its peer is gone.
void GstRoom::startPeers()
{
    stopPeers();
    std::weak_ptr<bool> alive = m_alive;
    m_publisher = new WebRtcPeer(WebRtcPeer::Role::Publisher, {}, this);
    // The callback comes on a streaming thread and holds the room as a bare pointer. The
    // subscriber therefore has to be deleted before the room goes, which the destructor does
    // through stopPeers.
    m_subscriber = new WebRtcPeer(
        WebRtcPeer::Role::Subscriber,
        [this](GstElement *pipeline, GstPad *pad, const QString &streamId) { onRemotePad(pipeline, pad, streamId); },
        this);
    // Both peers get the same wiring. The target goes along with each candidate, so the service
    // can tell which of the two connections it belongs to.
    for (auto [peer, target] :
        {std::pair{m_publisher, livekit::PUBLISHER}, std::pair{m_subscriber, livekit::SUBSCRIBER}}) {
        QObject::connect(peer, &WebRtcPeer::iceCandidate, this,
            [this, target](const QString &candidate, const QString &, int mline) {
                QJsonObject init{{QStringLiteral("candidate"), candidate}, {QStringLiteral("sdpMLineIndex"), mline}};
                livekit::SignalRequest request;
                auto *trickle = request.mutable_trickle();
                trickle->set_candidateinit(QJsonDocument(init).toJson(QJsonDocument::Compact).toStdString());
                trickle->set_target(target);
                send(encode(request));
            });
        QObject::connect(peer, &WebRtcPeer::localDescription, this, [this](const QString &type, const QString &sdp) {
            livekit::SignalRequest request;
            // The type given with the description picks the field of the request: "offer" fills
            // the offer, anything else the answer.
            auto *desc = type == QLatin1String("offer") ? request.mutable_offer() : request.mutable_answer();
            desc->set_type(type.toStdString());
            desc->set_sdp(sdp.toStdString());
            send(encode(request));
        });
        QObject::connect(peer, &WebRtcPeer::failed, this, [this](const QString &reason) {
            qCWarning(lcRoomClient).noquote().nospace() << "[RoomClient] peer failed: " << reason;
            // Only an ICE failure means that the connection is lost. Other failures are logged and
            // the room stays up.
            if (reason.startsWith(QLatin1String("ICE")))
                beginReconnect(reason);
        });
    }
}

// The peers are deleted at once, not later, because the steps below rely on their pipelines being
// gone. Without peers only the branches are dealt with, so repeated calls are allowed.
void GstRoom::stopPeers()
{
    // A publish on its way went out on these peers: it stops at this mark.
    if (m_publisher)
        ++m_joins;
    // Pipelines stop before the branches they feed go away.
    delete m_publisher;
    m_publisher = nullptr;
    delete m_subscriber;
    m_subscriber = nullptr;
    // Their elements went with the pipelines: tracks still holding them until they go touch nothing.
    for (auto &branch : m_localBranches)
        branch->forget();
    for (auto &branch : m_remoteBranches)
        branch->forget();
    m_remoteBranches.clear();
}

// Streaming thread: the decode branch is linked at once, the loop learns of it afterwards.
void GstRoom::onRemotePad(GstElement *pipeline, GstPad *pad, const QString &streamId)
{
    QString trackSid = trackSidOf(streamId);
    if (trackSid.isEmpty()) {
        // No stream id on the pad: the transceiver's mid leads to the offer's msid line.
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_object_get(pad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            gchar *mid = nullptr;
            g_object_get(transceiver, "mid", &mid, nullptr);
            // Such a placeholder, for example "mid:1", is resolved in onRemoteBranch, because the
            // subscriber may only be used on the room's own thread.
            trackSid = QStringLiteral("mid:") + QString::fromUtf8(mid ? mid : "");
            g_free(mid);
            gst_object_unref(transceiver);
        }
    }
    QString output;
    {
        std::lock_guard lock(m_outputMutex);
        output = m_audioOutput;
    }
    // Linking cannot wait for the loop: data may follow as soon as this callback returns, and a
    // pad without a peer answers it with a not-linked error.
    auto branch = attachRemoteSink(pipeline, pad, trackSid, output);
    if (!branch)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // The lambda shares ownership of the branch, which keeps it alive until the loop gets to it.
    // The flag is checked at that time, not when the call is queued.
    QMetaObject::invokeMethod(
        this,
        [this, alive, branch] {
            if (auto a = alive.lock(); a && *a)
                onRemoteBranch(branch);
        },
        Qt::QueuedConnection);
}

void GstRoom::onRemoteBranch(std::shared_ptr<MediaBranch> branch)
{
    QString sid = branch->trackSid;
    if (sid.startsWith(QLatin1String("mid:"))) {
        // Resolve the mid through the current remote description of the subscriber.
        const QString mid = sid.mid(4);
        sid.clear();
        GstWebRTCSessionDescription *remote = nullptr;
        if (m_subscriber)
            g_object_get(m_subscriber->webrtc(), "remote-description", &remote, nullptr);
        if (remote) {
            // Finds the media section with the same mid and takes the first word of its msid. For
            // "PA_x|TR_y audio" that is "PA_x|TR_y", from which trackSidOf leaves "TR_y".
            for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
                const GstSDPMedia *media = gst_sdp_message_get_media(remote->sdp, i);
                const gchar *m = gst_sdp_media_get_attribute_val(media, "mid");
                const gchar *msid = gst_sdp_media_get_attribute_val(media, "msid");
                if (m && msid && mid == QString::fromUtf8(m))
                    sid = trackSidOf(QString::fromUtf8(msid).section(QLatin1Char(' '), 0, 0));
            }
            // Reading the property returns a copy of the description, which the caller has to
            // free.
            gst_webrtc_session_description_free(remote);
        }
        branch->trackSid = sid;
    }
    if (sid.isEmpty())
        return;
    // Stored before the search, since attachRemoteTrack looks the branch up by its sid. If no
    // participant has the publication yet, the branch waits in the map.
    m_remoteBranches.insert(sid, branch);
    for (GstRemoteParticipant *participant : m_remotes)
        if (GstPublication *publication = participant->publication(sid))
            attachRemoteTrack(participant, publication);
}

// Does nothing while the branch is missing or when the publication already plays it, so it can be
// called again for the same track.
void GstRoom::attachRemoteTrack(GstRemoteParticipant *participant, GstPublication *publication)
{
    const auto branch = m_remoteBranches.value(publication->sid());
    if (!branch)
        return;
    if (publication->gstTrack() && publication->gstTrack()->branch() == branch.get())
        return;
    // A new branch under the same sid replaces the old track. The publication lets go of it before
    // the signal, and it is deleted later because the listeners still receive the pointer.
    if (GstTrack *old = publication->gstTrack()) {
        publication->setTrack(nullptr);
        emit trackUnsubscribed(old, publication, participant);
        old->deleteLater();
    }
    auto *track
        = new GstTrack(publication->sid(), publication->kind(), publication->source(), true, branch, publication);
    publication->setTrack(track);
    // The track is set even when it is not wanted; only the signal is held back.
    if (publication->wanted())
        emit trackSubscribed(track, publication, participant);
    participant->notifyChanged();
    emit changed();
}

void GstRoom::clearRemotes(bool announce)
{
    // The members are emptied before the first signal, so a listener asking for the participants
    // no longer sees those that are leaving. It iterates over the copy, which a change of
    // m_remotes in a listener does not disturb.
    const auto remotes = m_remotes;
    m_remotes.clear();
    m_speakers.clear();
    for (GstRemoteParticipant *participant : remotes) {
        // Each participant's tracks are reported gone first, then its publications, then itself,
        // so that a listener still has the owner of what it is told about. Without announce, as in
        // finish, the participants go silently.
        if (announce) {
            for (GstPublication *publication : participant->data.publications) {
                if (GstTrack *track = publication->gstTrack())
                    emit trackUnsubscribed(track, publication, participant);
                emit trackUnpublished(publication, participant);
            }
            emit participantDisconnected(participant);
        }
        // Deleted later because listeners of the signals above may still hold the pointer.
        participant->deleteLater();
    }
}

} // namespace rtc
