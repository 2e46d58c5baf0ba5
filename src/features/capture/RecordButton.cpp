/*
 * Turns pointer events on the record button into voice or round recordings. press() arms a hold
 * timer; when it fires, the mode picks either the owned voice recorder or a new
 * CircleHoldController, and move() and release() steer whichever is active. A voice note ends
 * through finishRecording(), whose coroutine stops the recorder and passes the result to the app.
 * A round note is announced to the view by signal and stays in m_circle until circleClosed().
 */
#include "features/capture/RecordButton.h"

#include "l10n/L10n.h"
#include "services/capture/NoteEncoder.h"
#include "state/AppState.h"
#include "state/Detach.h"

#include <algorithm>

namespace capture {

RecordButtonController::RecordButtonController(QObject *parent)
    : RecordButtonController(std::make_unique<VoiceRecorderController>(), nullptr, parent)
{ }

// A null clock selects the system one. The clock is borrowed, so one passed in has to outlive the
// button.
RecordButtonController::RecordButtonController(
    std::unique_ptr<VoiceRecorderController> recorder, util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_rec(std::move(recorder))
    , m_clock(clock ? clock : &util::Clock::system())
{
    connect(m_rec.get(), &VoiceRecorderController::changed, this, &RecordButtonController::onRecorder);
}

RecordButtonController::~RecordButtonController()
{
    m_holdTimer.cancel();
    // The chat action would otherwise stay on when the button goes away in the middle of a note.
    if (m_app && (m_rec->phase() != VoiceRecorderController::Phase::Idle || m_circle))
        m_app->composer()->stopChatAction();
}

QObject *RecordButtonController::appStateObject() const
{
    return m_app.data();
}

void RecordButtonController::setAppStateObject(QObject *state)
{
    setAppState(qobject_cast<state::AppState *>(state));
}

void RecordButtonController::setAppState(state::AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    emit changed();
}

bool RecordButtonController::lockRailShown() const
{
    if (m_circle)
        return m_circle->holding();
    return m_pressing && m_rec->phase() == VoiceRecorderController::Phase::Recording;
}

double RecordButtonController::lockRailProgress() const
{
    return m_circle ? m_circle->progress() : m_lockFrac;
}

void RecordButtonController::toast(const QString &text)
{
    if (m_app)
        m_app->showToast(l10n::tr(text));
}

void RecordButtonController::press(QPointF global)
{
    // The hold gives the encoder's libraries time to open before the note starts.
    services::NoteEncoder::prepare();
    m_pressing = true;
    m_pressOrigin = global;
    m_holdStarted = false;
    m_holdTimer.cancel();
    // Only this callback sets m_holdStarted, which is how release() tells a hold from a tap.
    m_holdTimer = m_clock->after(kHoldMs, this, [this] {
        if (!m_pressing)
            return;
        m_holdStarted = true;
        if (m_circleMode)
            startCircleHold();
        else
            state::detach(startRecording(), QStringLiteral("RecordButton"));
    });
    emit changed();
}

void RecordButtonController::move(QPointF global)
{
    // Travel counts from the press point, and movement down or right clamps to 0: 35 px up is 0.5,
    // 38 px left is 0.4.
    const double up = std::clamp((m_pressOrigin.y() - global.y()) / kLockPx, 0.0, 1.0);
    const double left = std::clamp((m_pressOrigin.x() - global.x()) / kCancelPx, 0.0, 1.0);
    if (!m_circle && m_rec->phase() == VoiceRecorderController::Phase::Recording) {
        if (up != m_lockFrac || left != m_cancelFrac) {
            m_lockFrac = up;
            m_cancelFrac = left;
            emit changed();
        }
        // Locking is tested first: a move that reaches both limits locks.
        if (up >= 1)
            m_rec->lock();
        else if (left >= 1)
            finishRecording(true, {});
        return;
    }
    if (m_circle && !m_circle->locked())
        m_circle->update(up);
}

void RecordButtonController::release(bool insideComposer)
{
    // If the recorder has not reached Recording yet, the branches below skip it; startRecording()
    // then finds this flag cleared once the start completes and discards the note.
    m_pressing = false;
    m_holdTimer.cancel();
    if (!m_holdStarted) {
        // A short tap switches the kind of note; nothing is recorded.
        m_circleMode = !m_circleMode;
        emit changed();
        return;
    }
    if (!m_circle && m_rec->phase() == VoiceRecorderController::Phase::Recording) {
        // At 50 px left (0.53) the note is dropped without a message. At 30 px (0.32) a 300 ms
        // note is dropped with the hint, and a 500 ms one is sent.
        if (m_cancelFrac > kCancelHintFrac)
            finishRecording(true, {});
        else if (m_rec->elapsedMs() >= kMinRecordMs)
            finishRecording(false, {});
        else
            finishRecording(true, QStringLiteral("Удерживайте, чтобы записать"));
    } else if (m_circle && !m_circle->locked()) {
        if (insideComposer)
            m_circle->finish();
        else
            m_circle->cancelNow();
    }
    emit changed();
}

void RecordButtonController::pointerCancel()
{
    m_pressing = false;
    m_holdTimer.cancel();
    if (m_circle && !m_circle->locked())
        m_circle->update(1); // goes on hands-free instead of being lost
    else if (m_rec->phase() == VoiceRecorderController::Phase::Recording)
        finishRecording(true, {});
    emit changed();
}

bool RecordButtonController::insideComposer(QPointF point, QRectF composer)
{
    if (composer.width() <= 0 || composer.height() <= 0)
        return true;
    return composer.contains(point);
}

QCoro::Task<> RecordButtonController::startRecording()
{
    if (m_rec->phase() != VoiceRecorderController::Phase::Idle)
        co_return;
    // The button may be destroyed while the start is awaited, so this guard is tested before any
    // member is touched again.
    QPointer self(this);
    m_lockFrac = 0;
    m_cancelFrac = 0;
    const bool started = co_await m_rec->start();
    if (!self)
        co_return;
    if (!started) {
        toast(l10n::tr(QStringLiteral("Нет доступа к микрофону")));
        co_return;
    }
    // The button was let go while the microphone was still starting.
    if (!m_pressing && m_rec->phase() == VoiceRecorderController::Phase::Recording)
        finishRecording(true, QStringLiteral("Удерживайте, чтобы записать"));
}

void RecordButtonController::finishRecording(bool cancel, QString hint)
{
    state::detach(finishTask(cancel, std::move(hint)), QStringLiteral("RecordButton"));
}

// The hint is taken by value, since the coroutine can outlive the caller's string. It shows only
// when stop() returns nothing, so a note that is sent never brings it up.
QCoro::Task<> RecordButtonController::finishTask(bool cancel, QString hint)
{
    QPointer self(this);
    const auto result = co_await m_rec->stop(cancel);
    if (!self)
        co_return;
    if (result) {
        if (m_app) {
            model::VoiceData voice;
            voice.dur = result->dur;
            voice.path = result->path;
            voice.wave = result->wave;
            m_app->notes()->sendVoice(voice);
        }
    } else if (!hint.isEmpty()) {
        toast(hint);
    }
}

void RecordButtonController::onRecorder()
{
    const auto phase = m_rec->phase();
    // The signal does not say what changed; comparing with the last phase keeps the chat action
    // from being restarted on other updates.
    if (phase != m_lastPhase) {
        m_lastPhase = phase;
        if (phase == VoiceRecorderController::Phase::Idle) {
            m_lockFrac = 0;
            m_cancelFrac = 0;
            if (m_app)
                m_app->composer()->stopChatAction();
        } else if (m_app) {
            m_app->composer()->startChatAction(QStringLiteral("record_voice"));
        }
    }
    emit changed();
}

void RecordButtonController::startCircleHold()
{
    auto *controller = new CircleHoldController(this);
    // Set before the signals below, so that a handler finds circle() already filled.
    m_circle = controller;
    connect(controller, &CircleHoldController::changed, this, &RecordButtonController::changed);
    if (m_app)
        m_app->composer()->startChatAction(QStringLiteral("record_video"));
    emit changed();
    emit circleHoldStarted(controller);
}

void RecordButtonController::circleClosed()
{
    if (m_app)
        m_app->composer()->stopChatAction();
    // Deletion is left to the event loop, so the controller outlives a call made from its own
    // signal handler. Clearing m_circle lets move() and release() steer voice notes again.
    if (m_circle)
        m_circle->deleteLater();
    m_circle = nullptr;
    emit changed();
}

} // namespace capture
