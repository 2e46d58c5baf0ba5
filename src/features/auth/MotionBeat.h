#pragma once

#include "util/Clock.h"

#include <QHash>
#include <QObject>

#include <functional>

namespace auth {

// The one beat every periodic change of the sign-in card moves on (the title's wave, the typed hint and its
// caret). Each change stepping at its own rate and phase made the window draw a frame for each of them; on one
// beat the window draws once for all. It beats while any member has joined: members leave while they stand
// still (hidden, or their window away or without the focus), so an idle card costs no timer at all.
class MotionBeat : public QObject
{
    Q_OBJECT
public:
    // About ten frames a second: what the wave needs to look smooth.
    static constexpr int kIntervalMs = 100;

    explicit MotionBeat(util::Clock *clock, QObject *parent = nullptr);
    // The beat of the item's window (its engine's sign-in session); one of the process when it has no engine.
    static MotionBeat *of(QObject *item);

    void setClock(util::Clock *clock) { m_clock = clock; }
    // `onBeat` runs on every beat until the member leaves or is destroyed; joining again replaces it.
    void join(QObject *member, std::function<void()> onBeat);
    void leave(QObject *member);
    // Joins (`moving`) or leaves `beat` and keeps `current` in step; false when `current` was already `moving`.
    static bool follow(MotionBeat *beat, QObject *member, bool &current, bool moving, std::function<void()> onBeat);
    bool joined(QObject *member) const { return m_members.contains(member); }
    bool beating() const { return m_timer.active(); }

private:
    struct Member
    {
        std::function<void()> onBeat;
        QMetaObject::Connection gone;
    };
    void arm();
    void beat();

    util::Clock *m_clock;
    QHash<QObject *, Member> m_members;
    util::TimerHandle m_timer;
};

} // namespace auth
