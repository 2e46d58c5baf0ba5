/*
 * Keeps one subscription to the service's live stream up and hands its envelopes to the
 * LivePipeline. connect opens the call, after which watchReady polls until the channel counts as
 * ready; an envelope can settle that sooner. While online, a timer asks the service now and then
 * whether it still answers. An ended call, an exception from subscribing and an unanswered probe
 * all meet in scheduleReconnect, which drops the call and either arms one retry or stays closed.
 * The call serial ties a probe's answer to the call it was asked under.
 */
#include "services/LiveStream.h"

#include "gen/ServiceClients.h"
#include "gen/StreamCall.h"
#include "services/LiveLog.h"
#include "services/LivePipeline.h"
#include "services/ServiceErrors.h"
#include "services/WireMapping.h"

#include <QPointer>

namespace services {

// Only the address of chat is kept, so the client must outlive the stream.
LiveStream::LiveStream(gen::ChatServiceClient &chat, TokenProvider tokenProvider, QString clientId,
    LivePipeline &pipeline, util::Clock &clock)
    : LiveStream([stub = &chat]() -> gen::ChatServiceClient & { return *stub; }, std::move(tokenProvider),
        std::move(clientId), pipeline, clock)
{ }

// chat is called on each connect, not once here, so it may return a different client for a later
// call.
LiveStream::LiveStream(std::function<gen::ChatServiceClient &()> chat, TokenProvider tokenProvider, QString clientId,
    LivePipeline &pipeline, util::Clock &clock)
    : m_chat(std::move(chat))
    , m_tokenProvider(std::move(tokenProvider))
    , m_clientId(std::move(clientId))
    , m_pipeline(pipeline)
    , m_clock(clock)
{ }

LiveStream::~LiveStream()
{
    m_reconnectTimer.cancel();
    dropCall(); // cancels the call; the guard below keeps its last callbacks out
}

QString LiveStream::token() const
{
    return m_tokenProvider ? m_tokenProvider() : QString();
}

bool LiveStream::isSubscribed() const
{
    return m_call != nullptr;
}

bool LiveStream::reconnectPending() const
{
    return m_reconnectTimer.active();
}

void LiveStream::connect()
{
    if (m_connecting || isSubscribed())
        return;
    const QString callToken = token();
    if (callToken.isEmpty())
        return;
    m_connecting = true;
    try {
        wire::SubscribeRequest request;
        request.set_client_id(m_clientId.toStdString());
        // The guard turns null when m_context is destroyed, so a callback arriving later returns
        // before touching this.
        const QPointer<QObject> guard(&m_context);
        m_call = m_chat().subscribe(
            request,
            [this, guard](const wire::Envelope &envelope) {
                if (!guard)
                    return;
                m_unanswered = false; // an envelope is an answer
                setOnline(true);
                m_pipeline.push(envelope);
            },
            [this, guard](const grpc::Status &status) {
                if (!guard)
                    return;
                if (status.ok())
                    scheduleReconnect(QStringLiteral("stream closed"));
                else
                    scheduleReconnect(ServiceError::fromStatus(status).text(), static_cast<int>(status.error_code()),
                        wireText(status.error_message()));
            });
        // renew compares this with the current token to see whether the call still runs under it.
        m_callToken = callToken;
        ++m_callSerial;
        liveLogLine(QStringLiteral("[TalvikService] subscribed (gRPC) as ") + m_clientId);
        const bool again = m_subscribedBefore;
        m_subscribedBefore = true;
        if (again)
            m_pipeline.post(ReconnectedEvent{});
    } catch (const std::exception &error) {
        // Cleared on this path too, or the retry's connect would return at its first check.
        m_connecting = false;
        scheduleReconnect(errorText(error));
        return;
    }
    m_connecting = false;
    watchReady();
}

void LiveStream::setOnline(bool on)
{
    if (on) {
        m_readyTimer.cancel(); // an envelope said it before the channel check did
        // A running probe timer is left alone, so a steady flow of envelopes does not postpone the
        // probe.
        armProbe();
    } else {
        m_probeTimer.cancel();
    }
    if (m_online == on)
        return;
    m_online = on;
    if (m_onOnline)
        m_onOnline(on);
}

void LiveStream::watchReady()
{
    m_readyTimer.cancel();
    if (!isSubscribed() || m_online)
        return;
    if (m_unanswered && m_probe) {
        // The channel stayed connected to a service that did not answer: only an answer counts.
        if (!m_probing)
            ask();
        else
            m_readyTimer = m_clock.after(kReadyCheckMs, &m_context, [this] { watchReady(); });
        return;
    }
    if (!m_channelReady || m_channelReady()) {
        setOnline(true);
        return;
    }
    m_readyTimer = m_clock.after(kReadyCheckMs, &m_context, [this] { watchReady(); });
}

void LiveStream::dropCall()
{
    m_readyTimer.cancel();
    m_probeTimer.cancel();
    if (m_call) {
        m_call.reset();
        ++m_callSerial;
    }
}

void LiveStream::armProbe()
{
    if (!m_probe || m_probing || m_probeTimer.active() || !isSubscribed())
        return;
    m_probeTimer = m_clock.after(kProbeEveryMs, &m_context, [this] {
        // Cleared first, since armProbe declines while the timer is active.
        m_probeTimer = {};
        if (m_online)
            ask();
    });
}

void LiveStream::ask()
{
    if (!m_probe || m_probing || !isSubscribed() || token().isEmpty())
        return;
    m_probing = true;
    const QPointer<QObject> guard(&m_context);
    const quint64 serial = m_callSerial;
    m_probe(kProbeDeadlineMs, [this, guard, serial](int code) {
        if (!guard)
            return;
        m_probing = false;
        // Dropping a call and opening one each raise the serial: a probe sent at 5 comes back to 7
        // after one reconnect, so its code says nothing about the current call.
        if (serial != m_callSerial) {
            // Asked under a call that has ended: the current one, if up, asks for itself.
            if (m_online)
                armProbe();
            else
                watchReady();
            return;
        }
        onAnswer(code);
    });
}

void LiveStream::onAnswer(int code)
{
    constexpr int kDeadlineExceeded = 4;
    constexpr int kUnavailable = 14;
    if (code == kDeadlineExceeded || code == kUnavailable) {
        // Set before the reconnect and kept across it, so the next watchReady wants an answer
        // rather than a ready channel.
        m_unanswered = true;
        scheduleReconnect(
            QStringLiteral("no answer within ") + QString::number(kProbeDeadlineMs / 1000) + QStringLiteral(" s"));
        return;
    }
    // Any other answer, even a refusal, means the service is there; the stream's own call says the rest.
    m_unanswered = false;
    setOnline(true);
}

void LiveStream::reconnect()
{
    m_reconnectTimer.cancel();
    dropCall();
    connect();
}

void LiveStream::renew()
{
    if (isSubscribed() && m_callToken == token())
        return;
    // With an empty token this only closes the call, as connect returns without one.
    reconnect();
}

void LiveStream::close()
{
    m_reconnectTimer.cancel();
    dropCall(); // no callback of the call runs after this
    m_unanswered = false;
}

void LiveStream::scheduleReconnect(const QString &error, int code, const QString &message)
{
    dropCall();
    setOnline(false);
    // A retry is already pending; a second failure neither restarts its wait nor posts another
    // event.
    if (m_reconnectTimer.active())
        return;
    if (code == 16 && token().isEmpty())
        return; // signed out: stays closed until something connects again
    if (isPermanentBanError(code, message)) {
        m_pipeline.post(PermanentBanEvent{});
        return;
    }
    if (code == 16)
        m_pipeline.post(SessionRefusedEvent{}); // the state asks whether the session still stands
    liveLogLine(QStringLiteral("[TalvikService] offline (") + error + QStringLiteral(") \u2014 retrying in 3s"));
    // The wait has two parts that add up to kReconnectDelayMs; m_freshConnect runs between them,
    // kFreshConnectLeadMs before the connect. Both parts use m_reconnectTimer, so cancelling it
    // works during either one.
    m_reconnectTimer = m_clock.after(kReconnectDelayMs - kFreshConnectLeadMs, &m_context, [this] {
        if (m_freshConnect)
            m_freshConnect();
        m_reconnectTimer = m_clock.after(kFreshConnectLeadMs, &m_context, [this] {
            // Cleared before connect, because a failure there calls scheduleReconnect, which
            // returns early on an active timer.
            m_reconnectTimer = {};
            connect();
        });
    });
}

} // namespace services
