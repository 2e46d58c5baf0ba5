/*
 * Opens and closes the attachment menu with the pointer and collects recently attached files. Both
 * hover and close cancel the pending timer before they act, and setOpen signals real changes only.
 */
#include "state/composer/AttachMenuState.h"

#include "state/StateContext.h"

namespace state {

AttachMenuState::AttachMenuState(StateContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{ }

void AttachMenuState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

void AttachMenuState::hover(bool hovering)
{
    // Cancelled on entering and leaving alike: a returning pointer keeps the menu open, and
    // leaving again restarts the full delay.
    m_closeTimer.cancel();
    if (hovering) {
        setOpen(true);
        return;
    }
    if (!m_open)
        return;
    m_closeTimer = m_ctx.clock().after(kHoverCloseMs, this, [this] { setOpen(false); });
}

void AttachMenuState::close()
{
    m_closeTimer.cancel();
    setOpen(false);
}

void AttachMenuState::remember(const QList<model::MediaFile> &files)
{
    bool changed = false;
    for (const model::MediaFile &file : files) {
        if (!file.bytes || file.bytes->isEmpty() || file.size > kRecentMaxBytes || file.bytes->size() > kRecentMaxBytes)
            continue;
        // The path identifies a file, or its name when it has none, so files without a path that
        // share a name replace one another.
        const QString key = file.path && !file.path->isEmpty() ? *file.path : file.name;
        m_recent.removeIf(
            [&key](const model::MediaFile &f) { return (f.path && !f.path->isEmpty() ? *f.path : f.name) == key; });
        m_recent.prepend(file);
        changed = true;
    }
    if (m_recent.size() > kRecentMax)
        m_recent.resize(kRecentMax);
    if (changed)
        emit recentChanged();
}

void AttachMenuState::clearSession()
{
    close();
}

} // namespace state
