#pragma once

#include "services/AuthInterceptor.h"
#include "util/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace gen {
class ChatServiceClient;
class StreamCall;
} // namespace gen

namespace services {

class LivePipeline;

// The live event stream of one account: the Subscribe call, its reconnect policy and the hand-over of
// every envelope to the pipeline. Closed (no call, no timer) → open on connect() with a token; a failure
// or end arms one reconnect after 3 s on the clock, except unauthenticated without a token (stays
// closed) and the permanent ban (a PermanentBanEvent, stays closed); unauthenticated with a token also
// posts a SessionRefusedEvent. A second before each reconnect the
// fresh-connect hook lets the channel connect anew (gRPC's own back-off would otherwise keep a service that
// is back unreached for many retries), so the retry finds the connection made. Every subscription after the
// first posts a ReconnectedEvent. While it counts as up, the probe asks the service every kProbeEveryMs,
// one question at a time, each bounded by kProbeDeadlineMs: a stopped service keeps its connections open, so
// only a missed answer (deadline exceeded, unavailable) tells it is away; the stream then counts as down and
// reconnects, and the next subscription counts as up only once the service answers again (an envelope or an
// answered probe), not on the channel's word. A slow answer within the deadline changes nothing. Destroying
// it cancels the call and the timers: nothing is delivered afterwards.
class LiveStream
{
public:
    static constexpr qint64 kReconnectDelayMs = 3000;
    static constexpr qint64 kFreshConnectLeadMs = 1000;
    // How often a subscription not yet seen up asks whether its channel is connected.
    static constexpr qint64 kReadyCheckMs = 200;
    static constexpr qint64 kProbeEveryMs = 10000;
    static constexpr qint64 kProbeDeadlineMs = 5000;

    // Asks the service one cheap question bounded by `deadlineMs`; `done` gets the gRPC status code (0: answered).
    using Probe = std::function<void(qint64 deadlineMs, std::function<void(int code)> done)>;

    // `chat` gives the stub each subscription goes through (a renewed channel has a new one); it, `pipeline`
    // and `clock` must outlive the stream.
    LiveStream(std::function<gen::ChatServiceClient &()> chat, TokenProvider tokenProvider, QString clientId,
        LivePipeline &pipeline, util::Clock &clock = util::Clock::system());
    LiveStream(gen::ChatServiceClient &chat, TokenProvider tokenProvider, QString clientId, LivePipeline &pipeline,
        util::Clock &clock = util::Clock::system());
    ~LiveStream();
    LiveStream(const LiveStream &) = delete;
    LiveStream &operator=(const LiveStream &) = delete;

    // Called kFreshConnectLeadMs before each reconnect (the channel's fresh connect).
    void setFreshConnect(std::function<void()> freshConnect) { m_freshConnect = std::move(freshConnect); }
    // Whether the channel under the stream is connected; none: an open subscription counts as up at once.
    void setChannelReady(std::function<bool()> ready) { m_channelReady = std::move(ready); }
    // Told when the stream is seen up (its channel connected under an open subscription, or an envelope came)
    // and when it is seen down (it failed or ended), each once per change.
    void setOnOnline(std::function<void(bool)> onOnline) { m_onOnline = std::move(onOnline); }
    // None: nothing asks, the stream counts as up until its call fails.
    void setProbe(Probe probe) { m_probe = std::move(probe); }
    bool online() const { return m_online; }
    bool probing() const { return m_probing; }

    // Opens the stream when it is not open and a token is held.
    void connect();
    // Drops a pending reconnect, closes the stream and connects again.
    void reconnect();
    // The stream for the current token: one open with it stays (no second Subscribe, no resync);
    // otherwise as reconnect().
    void renew();
    // Drops a pending reconnect and closes the stream; it stays closed until connect() (sign-out).
    void close();

    bool isSubscribed() const;
    bool reconnectPending() const;

private:
    // `code` is the gRPC status code, -1 when the failure is not a gRPC status.
    void scheduleReconnect(const QString &error, int code = -1, const QString &message = {});
    QString token() const;
    void setOnline(bool on);
    // Until the channel is connected under the open subscription, asks every kReadyCheckMs.
    void watchReady();
    // Ends the open call (if any) and its timers; answers to questions asked under it are ignored.
    void dropCall();
    void armProbe();
    void ask();
    void onAnswer(int code);

    std::function<gen::ChatServiceClient &()> m_chat;
    TokenProvider m_tokenProvider;
    QString m_clientId;
    LivePipeline &m_pipeline;
    util::Clock &m_clock;
    QObject m_context; // the call's callbacks and the timer end with it
    std::unique_ptr<gen::StreamCall> m_call;
    QString m_callToken; // the token m_call was opened with
    std::function<void()> m_freshConnect;
    std::function<bool()> m_channelReady;
    std::function<void(bool)> m_onOnline;
    Probe m_probe;
    util::TimerHandle m_reconnectTimer;
    util::TimerHandle m_readyTimer;
    util::TimerHandle m_probeTimer;
    bool m_online = false;
    bool m_connecting = false;
    bool m_subscribedBefore = false;
    bool m_probing = false;
    bool m_unanswered = false; // a question went unanswered: the channel's word does not count as up
    quint64 m_callSerial = 0; // grows with every call opened or dropped
};

} // namespace services
