#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace rtc {

// One WebRTC peer connection on webrtcbin in a pipeline of its own. The publisher offers, the subscriber
// answers. webrtcbin calls back on its own threads; every signal of this object arrives on the thread
// of its owner.
class WebRtcPeer : public QObject
{
    Q_OBJECT
public:
    enum class Role { Publisher, Subscriber };
    // Builds the branch for a remote stream on a streaming thread, as soon as its pad appears.
    using PadHandler = std::function<void(GstElement *pipeline, GstPad *pad, const QString &streamId)>;

    WebRtcPeer(Role role, PadHandler onPad, QObject *parent = nullptr);
    ~WebRtcPeer() override;

    bool ok() const { return m_pipeline != nullptr; }
    GstElement *pipeline() const { return m_pipeline; }
    GstElement *webrtc() const { return m_webrtc; }

    // Publisher: a new offer for the current transceivers (several requests while one is out fold into one).
    void negotiate();
    // Publisher: offers are numbered; the number of the offer the next negotiate() leads to. An offer the
    // service leaves unanswered for kAnswerTimeoutMs is given up, so the next one can go out.
    static constexpr int kAnswerTimeoutMs = 8000;
    quint64 nextOffer() const { return m_offerSerial + 1; }
    void setRemoteDescription(const QString &type, const QString &sdp);
    void addIceCandidate(const QString &candidate, int mlineIndex);
    // Releases the sending pad of a track so the next offer shows its m-section inactive.
    void stopSending(GstPad *sinkPad);

signals:
    void localDescription(const QString &type, const QString &sdp);
    void iceCandidate(const QString &candidate, const QString &mid, int mlineIndex);
    void connectedChanged(bool connected);
    void failed(const QString &reason);
    // Publisher: the service's answer to offer `serial` is applied, or it never came.
    void answered(quint64 serial);
    void answerMissing(quint64 serial);

private:
    static void onIceCandidateThunk(GstElement *, unsigned mline, char *candidate, void *self);
    static void onPadAddedThunk(GstElement *, GstPad *pad, void *self);
    static void onIceStateThunk(GstElement *, void *, void *self);
    void post(std::function<void()> fn);
    void createOffer();
    void createAnswer();
    void sendLocal(void *description, bool offer);
    // Subscriber: the answer to the offer being answered is out; a waiting offer goes next.
    void answeredOffer();
    void onBusMessage(GstMessage *message);

    Role m_role;
    PadHandler m_onPad;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    bool m_offering = false;
    // Subscriber: an offer is being answered; a newer one waits for that answer (only the newest counts).
    bool m_answering = false;
    QString m_waitingOffer;
    bool m_offerAgain = false;
    bool m_connected = false;
    quint64 m_offerSerial = 0; // the last offer made
    QTimer m_answerTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rtc
