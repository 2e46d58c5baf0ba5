/*
 * Runs the callbacks of joined members from one timer that each beat arms again. join() starts the
 * timer when it is not running, beat() arms the next one and then calls the members, and leave()
 * cancels it once the last member is gone.
 */
#include "MotionBeat.h"

#include "features/auth/SignInSession.h"

#include <QQmlEngine>

namespace auth {

MotionBeat::MotionBeat(util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

MotionBeat *MotionBeat::of(QObject *item)
{
    if (QQmlEngine *engine = qmlEngine(item))
        return SignInSession::of(engine)->beat();
    static auto *process = new MotionBeat(&util::Clock::system()); // lives for the process, like its clock
    return process;
}

void MotionBeat::join(QObject *member, std::function<void()> onBeat)
{
    auto it = m_members.find(member);
    if (it == m_members.end()) {
        it = m_members.insert(member, {});
        // The connection is kept so that leave() can cut it; otherwise a member that leaves and
        // joins again would gather one more each time.
        it->gone = connect(member, &QObject::destroyed, this, [this, member] { leave(member); });
    }
    it->onBeat = std::move(onBeat);
    if (!m_timer.active())
        arm();
}

void MotionBeat::leave(QObject *member)
{
    const auto it = m_members.find(member);
    if (it == m_members.end())
        return;
    disconnect(it->gone);
    m_members.erase(it);
    if (m_members.isEmpty())
        m_timer.cancel();
}

void MotionBeat::arm()
{
    m_timer = m_clock->after(kIntervalMs, this, [this] { beat(); });
}

void MotionBeat::beat()
{
    if (m_members.isEmpty())
        return;
    // Armed before the steps, so a step that removes the last member cancels this new timer
    // through leave().
    arm();
    // A member may leave, or make another leave, from its own step.
    const QList<QObject *> members = m_members.keys();
    for (QObject *member : members) {
        const auto it = m_members.constFind(member);
        if (it != m_members.cend()) {
            // A copy, because the step may leave or join again, which destroys or replaces the
            // stored function while it runs.
            const std::function<void()> step = it->onBeat;
            step();
        }
    }
}

bool MotionBeat::follow(MotionBeat *beat, QObject *member, bool &current, bool moving, std::function<void()> onBeat)
{
    if (moving == current)
        return false;
    // Set before the call, so code reached from join() or leave() already sees the new state.
    current = moving;
    if (moving)
        beat->join(member, std::move(onBeat));
    else if (beat)
        beat->leave(member);
    return true;
}

} // namespace auth
