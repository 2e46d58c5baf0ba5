#pragma once

#include "util/Clock.h"

#include <QObject>
#include <QString>

#include <functional>

namespace sidebar {

// Holds back the sidebar search until typing pauses; blank text (and clearing) goes through at once.
class SearchDebounce
{
public:
    using Apply = std::function<void(const QString &)>;
    // `delayMs` < 0: the sidebar's own pause.
    SearchDebounce(util::Clock &clock, QObject *context, Apply apply, int delayMs = -1);
    ~SearchDebounce() { m_pending.cancel(); }
    SearchDebounce(const SearchDebounce &) = delete;
    SearchDebounce &operator=(const SearchDebounce &) = delete;

    // A user's edit of the field.
    void edit(const QString &text);
    // The clear button: nothing pending may arrive after it.
    void clear();
    bool pending() const { return m_pending.active(); }

private:
    util::Clock &m_clock;
    QObject *m_context;
    Apply m_apply;
    int m_delayMs;
    util::TimerHandle m_pending;
};

} // namespace sidebar
