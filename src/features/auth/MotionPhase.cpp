/*
 * Counts time into a turn in steps of the shared beat, joining it once a beat is given and the
 * phase is running, and leaving it when stopped.
 */
#include "MotionPhase.h"

#include "features/auth/MotionBeat.h"

namespace auth {

MotionPhase::MotionPhase(QObject *parent)
    : QObject(parent)
{ }

MotionPhase::~MotionPhase()
{
    if (m_beat)
        m_beat->leave(this);
}

void MotionPhase::setPeriodMs(int ms)
{
    // The floor of one beat also keeps the modulo and the division in progress() away from zero.
    ms = qMax(MotionBeat::kIntervalMs, ms);
    if (ms == m_periodMs)
        return;
    m_periodMs = ms;
    // Keeps the position inside the new turn: at 800 ms, a change to 300 ms goes on from 200.
    m_atMs %= ms;
    emit periodMsChanged();
    emit progressChanged();
}

void MotionPhase::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
    updateMoving();
}

void MotionPhase::restart()
{
    if (m_atMs == 0)
        return;
    m_atMs = 0;
    emit progressChanged();
}

void MotionPhase::componentComplete()
{
    start(MotionBeat::of(this));
}

void MotionPhase::start(MotionBeat *beat)
{
    if (m_beat)
        return;
    m_beat = beat;
    updateMoving();
}

void MotionPhase::updateMoving()
{
    // Before start() there is no beat, so running is only remembered and takes effect there.
    if (MotionBeat::follow(m_beat, this, m_moving, m_beat && m_running, [this] { onBeat(); }))
        emit movingChanged();
}

void MotionPhase::onBeat()
{
    m_atMs = (m_atMs + MotionBeat::kIntervalMs) % m_periodMs;
    emit progressChanged();
}

} // namespace auth
