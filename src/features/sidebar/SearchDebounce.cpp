/*
 * Delays a search callback with one timer handle: an edit cancels the waiting timer and a
 * non-blank one starts another, so a burst of typing applies its last text.
 */
#include "features/sidebar/SearchDebounce.h"

#include "features/sidebar/SidebarRules.h"

namespace sidebar {

SearchDebounce::SearchDebounce(util::Clock &clock, QObject *context, Apply apply, int delayMs)
    : m_clock(clock)
    , m_context(context)
    , m_apply(std::move(apply))
    , m_delayMs(delayMs < 0 ? rules::kSearchDelayMs : delayMs)
{ }

void SearchDebounce::edit(const QString &text)
{
    m_pending.cancel();
    if (text.trimmed().isEmpty()) {
        m_apply(text);
        return;
    }
    m_pending = m_clock.after(m_delayMs, m_context, [this, text] {
        // Reset before the callback, so an edit made inside it keeps its new timer.
        m_pending = {};
        m_apply(text);
    });
}

void SearchDebounce::clear()
{
    m_pending.cancel();
    m_apply(QString());
}

} // namespace sidebar
