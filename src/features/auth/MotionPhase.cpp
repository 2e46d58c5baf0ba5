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
    ms = qMax(MotionBeat::kIntervalMs, ms);
    if (ms == m_periodMs)
        return;
    m_periodMs = ms;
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
    const bool moving = m_beat && m_running;
    if (moving == m_moving)
        return;
    m_moving = moving;
    if (moving)
        m_beat->join(this, [this] { onBeat(); });
    else if (m_beat)
        m_beat->leave(this);
    emit movingChanged();
}

void MotionPhase::onBeat()
{
    m_atMs = (m_atMs + MotionBeat::kIntervalMs) % m_periodMs;
    emit progressChanged();
}

} // namespace auth
