/*
 * Runs the typing loop as a chain of timed steps: m_next holds the pending step and m_dueMs the
 * moment it is due. Each beat advances m_nowMs and runs what is due, and each step books its
 * successor through after. Off the beat m_nowMs stands still, so the loop later resumes with the
 * same wait left.
 */
#include "HintTypewriter.h"

#include "features/auth/MotionBeat.h"

#include <utility>

namespace auth {

HintTypewriter::HintTypewriter(QObject *parent)
    : QObject(parent)
{ }

HintTypewriter::~HintTypewriter()
{
    // The callback handed over in updateMoving captures this, so the beat must drop it before the
    // object goes.
    if (m_beat)
        m_beat->leave(this);
}

void HintTypewriter::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    // The pending step stays booked: if the old hint was being erased, eraseOne finds no letters
    // and waits kPauseMs before typing begins.
    m_hint = hint;
    m_typing = true;
    m_typed = 0;
    emit hintChanged();
    emit shownHintChanged();
}

void HintTypewriter::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusedChanged();
    updateMoving();
}

void HintTypewriter::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
    updateMoving();
}

void HintTypewriter::componentComplete()
{
    start(MotionBeat::of(this));
}

void HintTypewriter::start(MotionBeat *beat)
{
    // Only the first beat counts; a later call would otherwise book the loop again.
    if (m_beat)
        return;
    m_beat = beat;
    after(kStartMs, &HintTypewriter::loop);
    updateMoving();
}

void HintTypewriter::updateMoving()
{
    if (MotionBeat::follow(m_beat, this, m_moving, m_beat && m_running && !m_focused, [this] { onBeat(); }))
        emit movingChanged();
}

// The next step, `ms` after the one running now, so the letters keep their pace whatever the beat.
void HintTypewriter::after(int ms, Step next)
{
    m_dueMs = m_stepAtMs + ms;
    m_next = next;
}

void HintTypewriter::onBeat()
{
    m_nowMs += MotionBeat::kIntervalMs;
    const int typed = m_typed;
    // One beat can run several steps: with steps due at 400 and 465, a beat reaching 470 types two
    // letters and leaves the next due at 530.
    while (m_next && m_dueMs <= m_nowMs) {
        // Cleared before the step runs, because the step books its successor in m_next.
        const Step step = std::exchange(m_next, nullptr);
        m_stepAtMs = m_dueMs;
        (this->*step)();
    }
    if (m_typed != typed)
        emit shownHintChanged();
    // The caret blinks while it shows (from the beat its first letter came), and comes back lit with it.
    m_caretMs = typed > 0 ? m_caretMs + MotionBeat::kIntervalMs : 0;
    const bool lit = m_typed == 0 || (m_caretMs >= kBlinkMs ? !m_caretLit : m_caretLit);
    if (m_caretMs >= kBlinkMs)
        m_caretMs = 0;
    if (lit != m_caretLit) {
        m_caretLit = lit;
        emit caretLitChanged();
    }
}

void HintTypewriter::loop()
{
    if (m_typing)
        typeOne();
    else
        eraseOne();
}

void HintTypewriter::typeOne()
{
    if (m_typed < m_hint.size()) {
        ++m_typed;
        after(kTypeMs, &HintTypewriter::typeOne);
    } else {
        after(kRestMs, &HintTypewriter::rested);
    }
}

void HintTypewriter::rested()
{
    m_typing = false;
    loop();
}

void HintTypewriter::eraseOne()
{
    if (m_typed > 0) {
        --m_typed;
        after(kEraseMs, &HintTypewriter::eraseOne);
    } else {
        after(kPauseMs, &HintTypewriter::paused);
    }
}

void HintTypewriter::paused()
{
    m_typing = true;
    loop();
}

} // namespace auth
