#pragma once

#include "features/capture/VoiceRecorder.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {
class AppState;
}

namespace capture {

// The composer's record button: a short tap switches between voice and round notes; a hold past 260 ms
// records. While a voice note is held, 70 px up locks it and 95 px left discards it; a release sends it
// unless it was shorter than 500 ms or the release-to-cancel hint shows. A round note's hold locks upwards
// and is sent by a release inside the composer, dropped by one outside.
class RecordButtonController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *appState READ appStateObject WRITE setAppStateObject NOTIFY changed)
    Q_PROPERTY(capture::VoiceRecorderController *recorder READ recorder CONSTANT)
    Q_PROPERTY(capture::CircleHoldController *circle READ circle NOTIFY changed)
    Q_PROPERTY(bool circleMode READ circleMode NOTIFY changed)
    Q_PROPERTY(bool pressing READ pressing NOTIFY changed)
    Q_PROPERTY(double lockFrac READ lockFrac NOTIFY changed)
    Q_PROPERTY(double cancelFrac READ cancelFrac NOTIFY changed)
    Q_PROPERTY(bool cancelHint READ cancelHint NOTIFY changed)
    Q_PROPERTY(bool lockRailShown READ lockRailShown NOTIFY changed)
    Q_PROPERTY(double lockRailProgress READ lockRailProgress NOTIFY changed)
public:
    explicit RecordButtonController(QObject *parent = nullptr);
    RecordButtonController(
        std::unique_ptr<VoiceRecorderController> recorder, util::Clock *clock, QObject *parent = nullptr);
    ~RecordButtonController() override;

    QObject *appStateObject() const;
    void setAppStateObject(QObject *state);
    void setAppState(state::AppState *state);

    VoiceRecorderController *recorder() const { return m_rec.get(); }
    CircleHoldController *circle() const { return m_circle; }
    bool circleMode() const { return m_circleMode; }
    bool pressing() const { return m_pressing; }
    double lockFrac() const { return m_lockFrac; }
    double cancelFrac() const { return m_cancelFrac; }
    bool cancelHint() const { return m_cancelFrac > kCancelHintFrac; }
    bool lockRailShown() const;
    double lockRailProgress() const;

    // Pointer events in global coordinates.
    Q_INVOKABLE void press(QPointF global);
    Q_INVOKABLE void move(QPointF global);
    Q_INVOKABLE void release(bool insideComposer);
    Q_INVOKABLE void pointerCancel();
    // The locked row's delete and send buttons.
    Q_INVOKABLE void discardLocked() { finishRecording(true, {}); }
    Q_INVOKABLE void sendLocked() { finishRecording(false, {}); }
    // The round recorder closed (sent or cancelled).
    Q_INVOKABLE void circleClosed();
    // Whether a point lies in the composer's box; a box not laid out yet counts as inside.
    Q_INVOKABLE static bool insideComposer(QPointF point, QRectF composer);

    void finishRecording(bool cancel, QString hint);

    static constexpr int kHoldMs = 260;
    static constexpr double kLockPx = 70;
    static constexpr double kCancelPx = 95;
    static constexpr double kCancelHintFrac = 0.45;
    static constexpr qint64 kMinRecordMs = 500;

signals:
    void changed();
    // A round-note hold began: the view opens the round recorder for it.
    void circleHoldStarted(capture::CircleHoldController *controller);

private:
    QCoro::Task<> startRecording();
    QCoro::Task<> finishTask(bool cancel, QString hint);
    void startCircleHold();
    void onRecorder();
    void toast(const QString &text);

    std::unique_ptr<VoiceRecorderController> m_rec;
    util::Clock *m_clock;
    QPointer<state::AppState> m_app;
    bool m_pressing = false;
    QPointF m_pressOrigin;
    double m_lockFrac = 0;
    double m_cancelFrac = 0;
    bool m_circleMode = false;
    util::TimerHandle m_holdTimer;
    bool m_holdStarted = false;
    QPointer<CircleHoldController> m_circle;
    VoiceRecorderController::Phase m_lastPhase = VoiceRecorderController::Phase::Idle;
};

} // namespace capture
