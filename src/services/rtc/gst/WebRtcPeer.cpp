/*
 * Runs one webrtcbin pipeline with its SDP and ICE exchange. GStreamer calls back on its own
 * threads, and post() moves the results to the owner's thread, where signals are emitted. The
 * offering path runs from negotiate() through createOffer() and sendLocal() to the answer given to
 * setRemoteDescription(). The answering path starts with an offer given to setRemoteDescription()
 * and runs through createAnswer() and sendLocal() to answeredOffer(). Each path handles one
 * exchange at a time: further local changes collapse into one repeat flag, and a further remote
 * offer waits in a single slot.
 */
#include "services/rtc/gst/WebRtcPeer.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

Q_LOGGING_CATEGORY(lcWebRtcPeer, "app.services.rtc.peer")

namespace rtc {

WebRtcPeer::WebRtcPeer(Role role, PadHandler onPad, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_onPad(std::move(onPad))
{
    m_pipeline = gst_pipeline_new(role == Role::Publisher ? "publisher" : "subscriber");
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // Nothing has been added to the pipeline yet, so whichever element was made is released on its
    // own. Both pointers end up null, and the destructor then has nothing to tear down.
    if (!m_pipeline || !m_webrtc) {
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        if (m_webrtc)
            gst_object_unref(m_webrtc);
        m_pipeline = nullptr;
        m_webrtc = nullptr;
        return;
    }
    // Balanced, as browsers offer: under max-bundle every m-section after the first goes out with port 0 and
    // bundle-only, which a service may read as rejected, and a track added mid-call never reaches the others.
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_BALANCED, "latency", 60, nullptr);
    // The pipeline takes over the element's floating reference; from here on, releasing the
    // pipeline releases webrtcbin too.
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);

    // Loopback stays usable: libnice skips it unless it is named.
    GstWebRTCICE *ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // Emitting a signal the agent's type lacks would only draw a GLib warning, so it is looked
        // up first.
        if (g_signal_lookup("add-local-ip-address", G_OBJECT_TYPE(ice)) != 0) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        // Reading an object property hands out a reference of its own, which has to be given back.
        gst_object_unref(ice);
    }

    m_answerTimer.setSingleShot(true);
    // Runs on the owner's thread when an offer stays unanswered. Clearing m_offering matters most:
    // left set, it would make later negotiate() calls only raise the repeat flag. The serial is
    // reported before negotiate() raises it, so offer 3 is named missing before offer 4 is made.
    m_answerTimer.callOnTimeout(this, [this] {
        qCWarning(lcWebRtcPeer).noquote().nospace() << "[RoomClient] no answer to offer " << m_offerSerial;
        m_offering = false;
        emit answerMissing(m_offerSerial);
        if (m_offerAgain) {
            m_offerAgain = false;
            negotiate();
        }
    });
    // The callbacks and the bus handler are in place before the pipeline starts playing, so early
    // candidates, pads and messages are not missed.
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcPeer::onIceCandidateThunk), this);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&WebRtcPeer::onPadAddedThunk), this);
    g_signal_connect(m_webrtc, "notify::ice-connection-state", G_CALLBACK(&WebRtcPeer::onIceStateThunk), this);

    GstBus *bus = gst_element_get_bus(m_pipeline);
    // A sync handler runs on the thread that posts the message, so onBusMessage() must not touch
    // state that belongs to the owner's thread.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer self) -> GstBusSyncReply {
            static_cast<WebRtcPeer *>(self)->onBusMessage(message);
            // A dropped message is the handler's to free: each holds its element, and one kept would keep the
            // whole pipeline (its sockets, threads and descriptors) after the call.
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

// The alive flag falls first, so callbacks already queued or waiting on a promise skip the peer.
// Signals are disconnected before the state change, because shutting down can itself raise them.
// The bus handler stays until the pipeline has stopped, then is removed because it holds a raw
// pointer to this object.
WebRtcPeer::~WebRtcPeer()
{
    *m_alive = false;
    if (!m_pipeline)
        return;
    g_signal_handlers_disconnect_by_data(m_webrtc, this);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

// Runs `fn` on the owner's thread unless this peer is gone by then.
void WebRtcPeer::post(std::function<void()> fn)
{
    // A weak reference, so a queued call does not keep the flag alive; a flag that is gone counts
    // the same as one set to false.
    std::weak_ptr<bool> alive = m_alive;
    QMetaObject::invokeMethod(
        this,
        [alive, fn = std::move(fn)] {
            if (auto a = alive.lock(); a && *a)
                fn();
        },
        Qt::QueuedConnection);
}

// Logs errors and warnings only, on the posting thread. A pipeline error does not raise failed();
// that signal comes from ICE and from the handling of descriptions.
void WebRtcPeer::onBusMessage(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR && GST_MESSAGE_TYPE(message) != GST_MESSAGE_WARNING)
        return;
    GError *error = nullptr;
    gchar *debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else
        gst_message_parse_warning(message, &error, &debug);
    const QString text = QString::fromUtf8(error ? error->message : "unknown");
    const QString source = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
    qCWarning(lcWebRtcPeer).noquote().nospace() << "[RoomClient] media " << source << ": " << text;
    // Both parse calls allocate the error and the debug text for the caller, so they are freed
    // here even though the debug text is not logged.
    g_clear_error(&error);
    g_free(debug);
}

// The spaces around the address make it match as a whole field of the candidate line, so a longer
// address that merely starts with the same digits does not pass. The m-line index goes out twice,
// as text and as a number: "1" and 1.
void WebRtcPeer::onIceCandidateThunk(GstElement *, unsigned mline, char *candidate, gpointer self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    const QString text = QString::fromUtf8(candidate);
    // Loopback only: this client never offers other addresses.
    if (!text.contains(QLatin1String(" 127.0.0.1 ")))
        return;
    peer->post([peer, text, mline] { emit peer->iceCandidate(text, QString::number(mline), int(mline)); });
}

void WebRtcPeer::onPadAddedThunk(GstElement *, GstPad *pad, gpointer self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    // Sink pads made for sending raise this signal too, and only source pads carry received media.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || !peer->m_onPad)
        return;
    gchar *msid = nullptr;
    // The property is looked up first because not each webrtcbin pad class has it; without it the
    // stream id is empty.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid"))
        g_object_get(pad, "msid", &msid, nullptr);
    const QString streamId = QString::fromUtf8(msid ? msid : "");
    g_free(msid);
    // Called directly and not through post(), so the handler can link the pad while it is being
    // added, before data reaches an unlinked pad. It must therefore expect to run on a GStreamer
    // thread.
    peer->m_onPad(peer->m_pipeline, pad, streamId);
}

// The state is read on the signalling thread and judged on the owner's. Connected and completed
// both count as connected, so going from one to the other emits nothing.
void WebRtcPeer::onIceStateThunk(GstElement *webrtc, void *, gpointer self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    peer->post([peer, state] {
        const bool connected
            = state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED || state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED;
        if (state == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) {
            emit peer->failed(QStringLiteral("ICE failed"));
            return;
        }
        if (connected != peer->m_connected) {
            peer->m_connected = connected;
            emit peer->connectedChanged(connected);
        }
    });
}

// Allows one offer in flight. Three calls made while an offer is open set the same flag and lead
// to a single further offer, which covers the changes of all three. The serial goes up once for
// each offer started, and answered() and answerMissing() name an offer by it.
void WebRtcPeer::negotiate()
{
    if (!ok())
        return;
    if (m_offering) {
        m_offerAgain = true;
        return;
    }
    m_offering = true;
    ++m_offerSerial;
    createOffer();
}

namespace {

// Travels through a GstPromise as its user data. It is allocated by the call that starts the
// request and deleted at the end of the promise's callback.
struct PromiseContext
{
    WebRtcPeer *peer;
    // Has to be checked before peer is used, since the promise can be settled after the peer is
    // gone.
    std::weak_ptr<bool> alive;
    // Read when a remote description has been applied: true means it was an offer and an answer
    // must be made next.
    bool offer;
    std::function<void(GstWebRTCSessionDescription *)> done;
};

} // namespace

// The promise callback may run on a webrtcbin thread. A promise that was interrupted, or a reply
// without an offer in it, leaves the pointer null, and sendLocal() treats null as a failure.
void WebRtcPeer::createOffer()
{
    auto *context = new PromiseContext{this, m_alive, true, {}};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *ctx = static_cast<PromiseContext *>(data);
            GstWebRTCSessionDescription *offer = nullptr;
            if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(promise);
                if (reply)
                    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
            }
            // The reply belongs to the promise, so it must be read before this. The description
            // taken from it is a separate copy, owned by sendLocal() from here or freed below when
            // the peer is gone.
            gst_promise_unref(promise);
            if (auto a = ctx->alive.lock(); a && *a)
                ctx->peer->sendLocal(offer, true);
            else if (offer)
                gst_webrtc_session_description_free(offer);
            delete ctx;
        },
        context, nullptr);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
}

// Follows the same steps as createOffer(). It is started from the promise callback of
// setRemoteDescription(), since webrtcbin needs the remote offer before it can answer it.
void WebRtcPeer::createAnswer()
{
    auto *context = new PromiseContext{this, m_alive, false, {}};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *ctx = static_cast<PromiseContext *>(data);
            GstWebRTCSessionDescription *answer = nullptr;
            if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
                const GstStructure *reply = gst_promise_get_reply(promise);
                if (reply)
                    gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
            }
            gst_promise_unref(promise);
            if (auto a = ctx->alive.lock(); a && *a)
                ctx->peer->sendLocal(answer, false);
            else if (answer)
                gst_webrtc_session_description_free(answer);
            delete ctx;
        },
        context, nullptr);
    g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
}

// On a webrtcbin thread: applies the description locally and hands its text to the loop.
void WebRtcPeer::sendLocal(void *description, bool offer)
{
    auto *desc = static_cast<GstWebRTCSessionDescription *>(description);
    if (!desc) {
        post([this, offer] {
            m_offering = false;
            emit failed(QStringLiteral("could not create a session description"));
            if (!offer) {
                // A failed answer must still release the answering slot, or an offer waiting there
                // would never be applied.
                answeredOffer();
                return;
            }
            // An offer never made gets no answer: whoever waits on it hears so at once instead of never, and a
            // change asked for meanwhile is offered anew.
            emit answerMissing(m_offerSerial);
            if (m_offerAgain) {
                m_offerAgain = false;
                negotiate();
            }
        });
        return;
    }
    if (!offer) {
        // As the answerer this side waits for the service's DTLS hello instead of sending its own: a hello
        // sent before the service's ICE settles is dropped and costs a second of retransmission.
        for (guint i = 0; i < gst_sdp_message_medias_len(desc->sdp); ++i) {
            GstSDPMedia *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(desc->sdp, i));
            for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
                const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
                // Only "active" is rewritten; other values stay. The edit comes before the
                // description is applied and turned into text, so webrtcbin and the service get
                // the same role.
                if (g_strcmp0(attribute->key, "setup") == 0 && g_strcmp0(attribute->value, "active") == 0) {
                    GstSDPAttribute passive;
                    gst_sdp_attribute_set(&passive, "setup", "passive");
                    gst_sdp_media_replace_attribute(media, a, &passive);
                }
            }
        }
    }
    // Requested before the text leaves this thread, so a quick answer from the service cannot be
    // applied ahead of the local offer it belongs to.
    g_signal_emit_by_name(m_webrtc, "set-local-description", desc, nullptr);
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(desc);
    // The timer belongs to the owner's thread and must be started there. For an answer, the text
    // is emitted before answeredOffer() lets the next offer in, which keeps answers in the order
    // of their offers.
    post([this, sdp, offer] {
        if (offer)
            m_answerTimer.start(kAnswerTimeoutMs);
        emit localDescription(offer ? QStringLiteral("offer") : QStringLiteral("answer"), sdp);
        if (!offer)
            answeredOffer();
    });
}

void WebRtcPeer::setRemoteDescription(const QString &type, const QString &sdp)
{
    if (!ok())
        return;
    const bool isOffer = type == QLatin1String("offer");
    // One offer at a time: a second applied before the first one's answer was made got that answer made
    // against it, and a second answer to the same offer, so the service forwarded what neither described.
    if (isOffer && m_answering) {
        // There is one slot, and the newest offer wins: if B and C arrive while A is being
        // answered, only C is applied afterwards.
        m_waitingOffer = sdp;
        return;
    }
    const QByteArray bytes = sdp.toUtf8();
    // GStreamer's reader asserts on an empty text (found by the signalling fuzz target): it is unreadable too.
    if (bytes.isEmpty()) {
        emit failed(QStringLiteral("unreadable session description"));
        return;
    }
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()), guint(bytes.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        emit failed(QStringLiteral("unreadable session description"));
        return;
    }
    // Set only once the text has been parsed, so an unreadable offer does not block those after
    // it.
    if (isOffer)
        m_answering = true;
    // The new description takes over the parsed message, so freeing the description at the end
    // frees both. The parse failure above has to free the message itself.
    GstWebRTCSessionDescription *desc
        = gst_webrtc_session_description_new(isOffer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    auto *context = new PromiseContext{this, m_alive, isOffer, {}};
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            auto *ctx = static_cast<PromiseContext *>(data);
            gst_promise_unref(promise);
            if (auto a = ctx->alive.lock(); a && *a) {
                WebRtcPeer *peer = ctx->peer;
                // An offer leads straight on to the answer on this thread. An answer closes the
                // exchange on the owner's thread: the timer stops and the serial is reported
                // before a pending repeat can raise it.
                if (ctx->offer) {
                    peer->createAnswer();
                } else {
                    peer->post([peer] {
                        peer->m_offering = false;
                        peer->m_answerTimer.stop();
                        emit peer->answered(peer->m_offerSerial);
                        if (peer->m_offerAgain) {
                            peer->m_offerAgain = false;
                            peer->negotiate();
                        }
                    });
                }
            }
            delete ctx;
        },
        context, nullptr);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
}

// The flag is cleared first, because setRemoteDescription() would otherwise put the offer back
// into the slot. The exchange empties the slot in the same step, so the offer is applied once.
void WebRtcPeer::answeredOffer()
{
    m_answering = false;
    if (m_waitingOffer.isEmpty())
        return;
    setRemoteDescription(QStringLiteral("offer"), std::exchange(m_waitingOffer, QString()));
}

void WebRtcPeer::addIceCandidate(const QString &candidate, int mlineIndex)
{
    if (!ok() || candidate.isEmpty())
        return;
    const QByteArray text = candidate.startsWith(QLatin1String("candidate:")) ? candidate.toUtf8() : candidate.toUtf8();
    // The signal takes an unsigned index, so a negative one is raised to 0 instead of wrapping: -1
    // becomes 0.
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(std::max(0, mlineIndex)), text.constData());
}

// Takes the pad's transceiver out of use and makes a new offer, since the other side learns of the
// changed direction only through renegotiation. With an offer already open, the change goes out in
// the one that follows.
void WebRtcPeer::stopSending(GstPad *sinkPad)
{
    if (!ok() || !sinkPad)
        return;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
        gst_object_unref(transceiver);
    }
    negotiate();
}

} // namespace rtc
