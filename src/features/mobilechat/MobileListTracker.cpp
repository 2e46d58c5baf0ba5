/*
 * Follows a message list's scrolling and growth to drive three outputs: the scroll-down button,
 * the count of new messages below, and the header's shrink. The controller, rows and view arrive
 * separately and in any order; each setter calls relink(), which rebuilds all connections for
 * whatever is present. The controller's bottom state governs the button and clears the count, row
 * insertions raise the count, and the view's geometry feeds updateShrink().
 */
#include "features/mobilechat/MobileListTracker.h"

#include "features/guilds/GuildViewRules.h"
#include "features/mobilechat/MobileChatRules.h"

#include <cmath>

namespace mobilechat {

MobileListTracker::MobileListTracker(QObject *parent)
    : QObject(parent)
{ }

void MobileListTracker::setController(conversation::MessageListController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    relink();
    emit inputChanged();
}

void MobileListTracker::setRows(state::MessageListModel *rows)
{
    if (m_rows == rows)
        return;
    m_rows = rows;
    relink();
    emit inputChanged();
}

void MobileListTracker::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    relink();
    emit inputChanged();
}

void MobileListTracker::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit inputChanged();
    // The same distance gives another shrink in the other mode, and no scroll signal would come to
    // recompute it.
    updateShrink();
}

void MobileListTracker::relink()
{
    m_links.clear();
    if (m_controller) {
        m_links << connect(m_controller, &conversation::MessageListController::atBottomChanged, this, [this] {
            const bool bottom = m_controller->atBottom();
            setScrollDownShown(!bottom);
            if (bottom)
                setNewCount(0);
        });
        // atBottomChanged reports only later changes, so the current position is read once here.
        setScrollDownShown(!m_controller->atBottom());
    }
    if (m_rows) {
        m_links << connect(m_rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onInserted(first, last); });
        m_links << connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { setNewCount(0); });
    }
    if (m_view) {
        // The view is held as a plain QQuickItem, which doesn't declare the content signals, so
        // they are connected by name. This needs updateShrink() and syncShown() to be slots with
        // exactly these signatures.
        for (const char *signal : {SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(heightChanged())})
            m_links << connect(m_view, signal, this, SLOT(updateShrink()));
        m_links << connect(m_view, SIGNAL(movementEnded()), this, SLOT(syncShown()));
    }
}

void MobileListTracker::onInserted(int first, int last)
{
    // rowsInserted comes after the rows are in, so count() includes them: rows 40 to 41 appended
    // to a list of 40 pass, since 41 is 42 - 1.
    if (!m_rows || !m_controller || first == 0 || last != m_rows->count() - 1)
        return; // an older page in front, or a whole new list
    if (m_controller->atBottom() || !m_controller->openJumped())
        return;
    int incoming = 0;
    for (int row = first; row <= last; ++row) {
        // One own message anywhere in the batch drops the whole batch from the count, including
        // rows already tallied. A null entry counts as incoming.
        const state::MessagePtr &m = m_rows->messages()[size_t(row)];
        // An own message brings the list down to it instead.
        if (m && m->out)
            return;
        ++incoming;
    }
    setNewCount(m_newCount + incoming);
}

void MobileListTracker::updateShrink()
{
    if (!m_view || m_view->height() <= 0)
        return;
    // With origin 0, content 2000, margin 60 and height 800 the end lies at 1260; a contentY of
    // 1204 is then 56 pixels away and shrinks the header by half. Overscroll past the end would be
    // negative and is held at 0.
    const double originY = m_view->property("originY").toDouble();
    const double end = originY + m_view->property("contentHeight").toDouble()
        + m_view->property("bottomMargin").toDouble() - m_view->height();
    const double distance = std::max(0.0, end - m_view->property("contentY").toDouble());
    const double shrink = mobilechat::headerShrink(distance, m_reduceMotion);
    // Steps of up to 0.002 are dropped to spare needless updates, but reaching exactly 0 or 1 gets
    // through, or the header could come to rest at 0.999.
    if (std::abs(shrink - m_headerShrink) <= 0.002 && !(shrink == 0 && m_headerShrink != 0)
        && !(shrink == 1 && m_headerShrink != 1))
        return;
    m_headerShrink = shrink;
    emit headerShrinkChanged();
}

QString MobileListTracker::newBadge() const
{
    return guilds::badgeText(m_newCount);
}

void MobileListTracker::syncShown()
{
    // dragStarted() shows the button even at the bottom. If the drag ends where it began,
    // atBottomChanged doesn't fire, so the end of the movement has to restore the true state.
    if (m_controller)
        setScrollDownShown(!m_controller->atBottom());
}

void MobileListTracker::dragStarted()
{
    setScrollDownShown(true);
}

void MobileListTracker::scrollDown()
{
    setNewCount(0);
    if (m_controller)
        m_controller->scrollToNewest();
}

void MobileListTracker::setNewCount(int n)
{
    if (n == m_newCount)
        return;
    m_newCount = n;
    emit newCountChanged();
}

void MobileListTracker::setScrollDownShown(bool on)
{
    if (on == m_scrollDownShown)
        return;
    m_scrollDownShown = on;
    emit scrollDownShownChanged();
}

} // namespace mobilechat
