/*
 * Derives the composer's state afresh from the record button controller on each read, so nothing
 * about the recording is stored here and the controller's one change signal is simply passed on.
 * Where both could apply, a round note is asked first and the voice recorder only when there is
 * none. Back checks the lock before it falls through to the discard.
 */
#include "features/mobilechat/MobileRecordingState.h"

namespace mobilechat {

using Phase = capture::VoiceRecorderController::Phase;

void MobileRecordingState::setController(capture::RecordButtonController *controller)
{
    if (m_controller == controller)
        return;
    // Only the current controller may drive the signals; otherwise a replaced one would keep
    // announcing changes.
    disconnect(m_link);
    m_controller = controller;
    if (m_controller)
        m_link = connect(m_controller, &capture::RecordButtonController::changed, this, &MobileRecordingState::changed);
    emit controllerChanged();
    emit changed();
}

MobileRecordingState::Row MobileRecordingState::row() const
{
    if (!m_controller)
        return Row::Idle;
    if (const capture::CircleHoldController *circle = m_controller->circle())
        return circle->holding() ? Row::CircleHeld : Row::CircleLocked;
    switch (m_controller->recorder()->phase()) {
    case Phase::Idle:
        return Row::Idle;
    case Phase::Recording:
        return m_controller->cancelHint() ? Row::CancelHint : Row::Holding;
    case Phase::Locked:
        return Row::Locked;
    }
    return Row::Idle;
}

bool MobileRecordingState::holding() const
{
    const Row r = row();
    return r == Row::Holding || r == Row::CancelHint || r == Row::CircleHeld;
}

bool MobileRecordingState::locked() const
{
    if (!m_controller)
        return false;
    // Stricter than row(): a round note already cancelled or finished no longer holds the chat
    // open, so back goes on to discard it.
    if (const capture::CircleHoldController *circle = m_controller->circle())
        return circle->locked() && !circle->cancelled() && !circle->finished();
    return m_controller->recorder()->phase() == Phase::Locked;
}

bool MobileRecordingState::active() const
{
    return row() != Row::Idle;
}

bool MobileRecordingState::handleBack()
{
    if (locked())
        return true;
    discard();
    return false;
}

void MobileRecordingState::discard()
{
    if (!m_controller)
        return;
    if (capture::CircleHoldController *circle = m_controller->circle())
        circle->cancelNow();
    if (m_controller->recorder()->phase() != Phase::Idle)
        m_controller->finishRecording(true, {});
}

} // namespace mobilechat
