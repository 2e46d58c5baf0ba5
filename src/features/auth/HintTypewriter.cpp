#include "HintTypewriter.h"

#include "features/auth/SignInSession.h"

#include <QQmlEngine>

namespace auth {

HintTypewriter::HintTypewriter(QObject *parent)
    : QObject(parent)
{ }

void HintTypewriter::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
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
}

void HintTypewriter::componentComplete()
{
    QQmlEngine *engine = qmlEngine(this);
    start(engine ? SignInSession::of(engine)->clock() : &util::Clock::system());
}

void HintTypewriter::start(util::Clock *clock)
{
    if (m_clock)
        return;
    m_clock = clock;
    after(kStartMs, &HintTypewriter::loop);
}

// Calls on this object end with it: the field left the screen.
void HintTypewriter::after(int ms, void (HintTypewriter::*next)())
{
    m_clock->after(ms, this, [this, next] { (this->*next)(); });
}

void HintTypewriter::loop()
{
    if (m_focused)
        after(kFocusedIdleMs, &HintTypewriter::loop);
    else if (m_typing)
        typeOne();
    else
        eraseOne();
}

void HintTypewriter::typeOne()
{
    if (m_typed < m_hint.size() && !m_focused) {
        setTyped(m_typed + 1);
        after(kTypeMs, &HintTypewriter::typeOne);
    } else if (!m_focused) {
        after(kRestMs, &HintTypewriter::rested);
    } else {
        loop();
    }
}

void HintTypewriter::rested()
{
    m_typing = false;
    loop();
}

void HintTypewriter::eraseOne()
{
    if (m_typed > 0 && !m_focused) {
        setTyped(m_typed - 1);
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

void HintTypewriter::setTyped(int typed)
{
    if (typed == m_typed)
        return;
    m_typed = typed;
    emit shownHintChanged();
}

} // namespace auth
