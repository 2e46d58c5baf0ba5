#include "features/conversation/MessageListController.h"

#include "features/conversation/DayGrouping.h"
#include "features/conversation/MessageRules.h"
#include "state/messages/JumpState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessagePreview.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QScopedValueRollback>

#include <cmath>
#include <utility>
#include <vector>

namespace conversation {

namespace {

constexpr int kPositionAtBeginning = 0; // ListView.Beginning

// The lists of open chats, for the one shown in another's place at a layout switch.
std::vector<MessageListController *> &allLists()
{
    static std::vector<MessageListController *> lists;
    return lists;
}

} // namespace

bool newestRowAtBottom(std::optional<std::pair<double, double>> newestEdges, double bottomInset, double viewportHeight)
{
    if (viewportHeight <= 0 || !newestEdges)
        return false;
    const auto [leading, trailing] = *newestEdges;
    // Wholly below the view (a row kept in the view's cache): out of sight, so not at the bottom.
    if (trailing <= 0)
        return false;
    return leading < bottomInset / viewportHeight + 0.28;
}

MessageListController::MessageListController(QObject *parent)
    : QObject(parent)
{
    allLists().push_back(this);
    m_refill.setSingleShot(true);
    m_refill.setInterval(16);
    connect(&m_refill, &QTimer::timeout, this, &MessageListController::viewMoved);
    m_scroll.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_view)
            m_view->setProperty("contentY", v.toDouble());
    });
    // Rows made on the way may change where the end is.
    connect(&m_scroll, &QVariantAnimation::finished, this, [this] {
        if (std::exchange(m_scrollToEnd, false))
            toEnd();
    });
}

MessageListController::~MessageListController()
{
    std::erase(allLists(), this);
}

void MessageListController::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appChanged();
    QMetaObject::invokeMethod(this, &MessageListController::connectModel, Qt::QueuedConnection);
}

std::optional<MessageListController::ReadingPlace> &MessageListController::leftPlace()
{
    static std::optional<MessageListController::ReadingPlace> place;
    return place;
}

void MessageListController::setLive(bool on)
{
    if (m_live == on)
        return;
    if (auto place = on ? std::nullopt : readingPlace()) {
        leftPlace() = std::move(place);
        // Kept one turn longer than the change: a list made in it opens its chat on the next turn.
        static quint64 left = 0;
        const auto forget = [seen = ++left] {
            if (seen == left)
                leftPlace().reset();
        };
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [forget] { QMetaObject::invokeMethod(QCoreApplication::instance(), forget, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    }
    m_live = on;
    m_rebase = true;
    emit liveChanged();
    if (on) {
        takeOthersPlace();
        // A jump nobody could take yet is this list's now.
        maybeJump();
        viewMoved();
    }
}

std::optional<MessageListController::ReadingPlace> MessageListController::readingPlace()
{
    // A thread's list keeps its own rows; a list that has not placed the chat yet has no place in it.
    if (m_model || !m_app || !m_view || !m_view->window() || !m_openJumped || m_chatId.isEmpty()
        || rows()->count() == 0)
        return std::nullopt;
    ReadingPlace place{m_view->window(), m_chatId, {}, 0, m_atBottom && !shortOfNewest()};
    if (place.atBottom)
        return place;
    // The kept row of an older page on its way stays this list's.
    const int keptRow = std::exchange(m_anchorRow, -1);
    const double keptOffset = m_anchorOffset;
    takeAnchor();
    if (m_anchorRow >= 0 && m_anchorRow < rows()->count()) {
        const auto &message = rows()->messages()[size_t(m_anchorRow)];
        if (message && message->id) {
            place.messageId = *message->id;
            place.offset = m_anchorOffset - m_topPad;
        }
    }
    m_anchorRow = keptRow;
    m_anchorOffset = keptOffset;
    if (place.messageId.isEmpty())
        return std::nullopt;
    return place;
}

bool MessageListController::takeOthersPlace()
{
    if (m_model || !m_view || !m_view->window())
        return false;
    std::optional<ReadingPlace> &left = leftPlace();
    if (left && left->window == m_view->window() && left->chatId == m_chatId) {
        const ReadingPlace place = *std::exchange(left, std::nullopt);
        return takePlace(place);
    }
    // Shown before the other list of the window went: that one still stands where it is read.
    for (MessageListController *other : allLists()) {
        if (other == this || !other->m_live || other->m_app != m_app || !other->m_view
            || other->m_view->window() != m_view->window())
            continue;
        if (const auto place = other->readingPlace(); place && place->chatId == m_chatId)
            return takePlace(*place);
    }
    return false;
}

bool MessageListController::takePlace(const ReadingPlace &place)
{
    if (!m_app || !m_view || m_model || place.chatId != m_chatId || viewHeight() <= 0 || rows()->count() == 0)
        return false;
    const int row = place.atBottom ? rows()->count() - 1 : rowOfKey(place.messageId);
    if (row < 0)
        return false;
    m_scroll.stop();
    m_scrollToEnd = false;
    m_heldRow = -1;
    m_anchorRow = -1;
    m_openJumped = true;
    // Placed, not scrolled: the floating day stays as it was, and the list's own moves on the way (its layout
    // made again where it stood before) ask for no pages there.
    m_rebase = true;
    {
        const QScopedValueRollback placing(m_placing, true);
        if (place.atBottom) {
            setAtBottom(true);
            toEnd();
        } else {
            setAtBottom(false);
            m_anchorOffset = place.offset + m_topPad;
            restoreAnchor(row);
        }
    }
    m_rebase = true;
    return true;
}

void MessageListController::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view) {
        // Queued: the margin this sets changes the content height the list estimates, and answering that
        // within the same change is a binding loop.
        connect(m_view, SIGNAL(contentHeightChanged()), this, SLOT(updateExtraTop()), Qt::QueuedConnection);
        connect(m_view, SIGNAL(heightChanged()), this, SLOT(updateExtraTop()), Qt::QueuedConnection);
    }
    m_fullCache = -1;
    emit viewChanged();
    queueOnce(m_cacheQueued, [this] { fitCache(); });
    QMetaObject::invokeMethod(this, &MessageListController::connectModel, Qt::QueuedConnection);
}

void MessageListController::setModel(state::MessageListModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    // Other rows: the list opens afresh on them.
    m_chatId.clear();
    emit modelChanged();
    QMetaObject::invokeMethod(this, &MessageListController::connectModel, Qt::QueuedConnection);
}

state::MessageListModel *MessageListController::rows() const
{
    if (m_model)
        return m_model;
    return m_app ? m_app->history()->model() : nullptr;
}

bool MessageListController::shortOfNewest() const
{
    return !m_model && m_app && !m_chatId.isEmpty() && m_app->history()->hasNewerHistory(m_chatId);
}

void MessageListController::setTopPad(double pad)
{
    if (qFuzzyCompare(m_topPad, pad))
        return;
    m_topPad = pad;
    emit topPadChanged();
    updateExtraTop();
}

void MessageListController::setBottomPad(double pad)
{
    if (qFuzzyCompare(m_bottomPad, pad))
        return;
    m_bottomPad = pad;
    emit bottomPadChanged();
    updateExtraTop();
}

void MessageListController::updateExtraTop()
{
    if (!m_view)
        return;
    const double free = viewHeight() - m_topPad - m_bottomPad - m_view->property("contentHeight").toDouble();
    const double extra = std::max(0.0, free);
    if (std::abs(extra - m_extraTop) >= 0.5) {
        m_extraTop = extra;
        emit extraTopChanged();
        keepNewest();
        return;
    }
    holdAnchor();
    // A list resting on its newest row keeps it in sight when that row (or one above it) grows after it
    // was placed: its parts finish later, the service's answer changes its meta line.
    if (restingAboveNewest())
        toEnd();
}

void MessageListController::queueOnce(bool &queued, std::function<void()> then)
{
    if (std::exchange(queued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, &queued, then = std::move(then)] {
            queued = false;
            then();
        },
        Qt::QueuedConnection);
}

bool MessageListController::restingAboveNewest() const
{
    return m_view && m_atBottom && m_openJumped && m_anchorRow < 0 && m_scroll.state() != QAbstractAnimation::Running
        && !userMoving() && m_view->property("contentY").toDouble() < endY() - 0.5;
}

// Connected one turn of the loop after the view got its model, so the view has taken each change in before
// these handlers look at its rows.
void MessageListController::connectModel()
{
    m_links.clear();
    if (!m_app || !m_view)
        return;
    state::MessageListModel *model = rows();
    m_links << connect(model, &QAbstractItemModel::modelReset, this, &MessageListController::onReset);
    m_links << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex &, int first, int last) { onAboutToInsert(first, last); });
    m_links << connect(model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { onInserted(first, last); });
    // A long history's window gives rows back: the oldest ones, above the view, as newer pages come in.
    m_links << connect(
        model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int) {
            m_anchorRow = -1;
            if (first == 0)
                takeAnchor();
        });
    m_links << connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Rows given back below the kept one leave it where it is.
        if (first <= m_heldRow)
            m_heldRow = -1;
        const int row = m_anchorRow - (last - first + 1);
        if (m_anchorRow >= 0 && row >= 0 && rows()->count() > 0)
            restoreAnchor(row);
        m_anchorRow = -1;
        updateHighlightRow();
    });
    m_links << connect(m_app->jumps(), &state::JumpState::jumpChanged, this, [this] {
        maybeJump();
        jumpToDate();
        updateHighlightRow();
    });
    m_dateJumpSeen = m_app->jumps()->jumpDateSeq();
    if (m_chatId != model->chatId())
        onReset();
}

double MessageListController::viewHeight() const
{
    return m_view ? m_view->height() : 0;
}

void MessageListController::keepNewest()
{
    // A new margin (the composer or the bars above grew or shrank) can move the list back within its bounds:
    // no scroll either.
    m_rebase = true;
    if (m_view && m_atBottom && m_openJumped)
        toEnd();
}

// The content's end: the newest row's lower edge with the composer's margin below it.
double MessageListController::endY() const
{
    const double originY = m_view->property("originY").toDouble();
    const double minY = originY - m_view->property("topMargin").toDouble();
    return std::max(minY,
        originY + m_view->property("contentHeight").toDouble() + m_view->property("bottomMargin").toDouble()
            - viewHeight());
}

// positionViewAtEnd lines the newest row up with the view's own lower edge, behind the composer; it is used
// only to make the newest rows, and the margin is added here.
void MessageListController::toEnd()
{
    if (!m_view)
        return;
    m_scroll.stop();
    m_scrollToEnd = false;
    {
        // The list passes through places short of the end (the first one a margin's height above it), which
        // must not read as a scroll toward older: only where it comes to rest is looked at.
        const QScopedValueRollback placing(m_placing, true);
        layoutNow();
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
        // Placing the rows can refine the content's estimated height: settle in a few rounds.
        for (int round = 0; round < 4; ++round) {
            layoutNow();
            const double y = endY();
            if (std::abs(m_view->property("contentY").toDouble() - y) < 0.5)
                break;
            m_view->setProperty("contentY", y);
        }
    }
    // Brought to its end by the list itself (newest rows, a new size, shown again): never a scroll toward older,
    // even when a refined estimate of the content's height puts the end a little higher than the last time.
    m_rebase = true;
    viewMoved();
}

bool MessageListController::userMoving() const
{
    return m_view
        && (m_view->property("dragging").toBool() || m_view->property("flicking").toBool()
            || m_view->property("moving").toBool());
}

QQuickItem *MessageListController::itemAt(int row) const
{
    QQuickItem *item = nullptr;
    if (m_view)
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
    return item;
}

void MessageListController::layoutNow()
{
    if (m_view)
        QMetaObject::invokeMethod(m_view, "forceLayout");
}

int MessageListController::topVisibleRow() const
{
    if (!m_view)
        return -1;
    // The made rows (each knows its model index) whose lower edge is below the view's top edge: the highest.
    auto *content = m_view->property("contentItem").value<QQuickItem *>();
    if (!content)
        return -1;
    const double top = m_view->property("contentY").toDouble();
    int row = -1;
    double rowY = 0;
    for (QQuickItem *item : content->childItems()) {
        // Where it sits first: most children are rows made ahead or pooled, elsewhere, and asking a row for
        // its index goes through its QML properties.
        if (!item->isVisible() || item->y() + item->height() <= top || (row >= 0 && item->y() >= rowY))
            continue;
        const QVariant index = item->property("index");
        if (!index.isValid())
            continue;
        // Rows waiting in the reuse pool keep their old place: only the view's own item of that index counts.
        if (itemAt(index.toInt()) == item) {
            row = index.toInt();
            rowY = item->y();
        }
    }
    return row;
}

void MessageListController::setContentY(double y, int durationMs)
{
    if (!m_view)
        return;
    const double originY = m_view->property("originY").toDouble();
    const double minY = originY - m_view->property("topMargin").toDouble();
    const double maxY = std::max(minY,
        originY + m_view->property("contentHeight").toDouble() + m_view->property("bottomMargin").toDouble()
            - viewHeight());
    y = std::clamp(y, minY, maxY);
    m_scroll.stop();
    if (durationMs <= 0) {
        m_view->setProperty("contentY", y);
        return;
    }
    m_scroll.setStartValue(m_view->property("contentY").toDouble());
    m_scroll.setEndValue(y);
    m_scroll.setDuration(durationMs);
    m_scroll.start();
}

void MessageListController::scrollToRow(int row, double align, int durationMs)
{
    if (!m_view || !m_app || row < 0 || row >= rows()->count() || viewHeight() <= 0)
        return;
    layoutNow();
    QQuickItem *item = itemAt(row);
    if (!item) {
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, kPositionAtBeginning));
        item = itemAt(row);
    }
    if (!item)
        return;
    setContentY(item->y() + item->height() - (1.0 - align) * viewHeight(), durationMs);
}

void MessageListController::scrollToNewest()
{
    if (!m_app)
        return;
    if (shortOfNewest()) {
        // The newest messages are not shown: the list goes to them at once, as the history is taken there.
        m_endAfterDrop = true;
        m_app->history()->returnToNewest(m_chatId);
        return;
    }
    const int n = rows()->count();
    if (n <= 0 || !m_view)
        return;
    // Make the newest rows first when the view is far from them, then glide the rest of the way.
    layoutNow();
    if (!itemAt(n - 1)) {
        const double from = m_view->property("contentY").toDouble();
        toEnd();
        const double to = m_view->property("contentY").toDouble();
        m_view->setProperty("contentY", std::max(from, to - viewHeight()));
    }
    m_scrollToEnd = false;
    setContentY(endY(), kNewestMs);
    m_scrollToEnd = m_scroll.state() == QAbstractAnimation::Running;
}

void MessageListController::onReset()
{
    if (!m_app || !m_view)
        return;
    state::MessageListModel *model = rows();
    m_anchorRow = -1;
    m_heldRow = -1;
    if (model->chatId() != m_chatId) {
        m_chatId = model->chatId();
        m_openJumped = false;
        m_lastTopRow = -1;
        setAtBottom(m_app->nav()->unreadAtOpen() < 1);
        setPill({}, false);
    }
    layoutNow();
    if (m_app->jumps()->jumpTarget()) {
        maybeJump();
    } else if (!m_openJumped) {
        // A list made at a layout switch opens the chat where the other one was read.
        if (m_live && takeOthersPlace())
            viewMoved();
        else
            jumpOnOpen();
    } else if (m_atBottom)
        toEnd();
    updateHighlightRow();
}

void MessageListController::onAboutToInsert(int first, int)
{
    m_anchorRow = -1;
    m_heldRow = -1;
    if (first == 0)
        takeAnchor();
}

void MessageListController::takeAnchor()
{
    m_anchorRow = -1;
    if (!m_view || rows()->count() == 0)
        return;
    // The first row wholly below the header: the one the reader's eye is on. Its lower edge is kept, as its
    // own head (sender line, day gap) may change when older rows of the same run come in front.
    const double contentY = m_view->property("contentY").toDouble();
    const double top = contentY + m_topPad;
    auto *content = m_view->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    double bestY = 0;
    for (QQuickItem *item : content->childItems()) {
        const QVariant index = item->property("index");
        // A list out of sight reads every row as hidden: the row made for each index still counts.
        if (!index.isValid() || (!item->isVisible() && m_view->isVisible()) || item->y() < top - 0.5)
            continue;
        if ((m_anchorRow < 0 || item->y() < bestY) && itemAt(index.toInt()) == item) {
            m_anchorRow = index.toInt();
            bestY = item->y();
            m_anchorOffset = item->y() + item->height() - contentY;
        }
    }
    if (m_anchorRow < 0) {
        const int row = topVisibleRow();
        if (QQuickItem *item = row >= 0 ? itemAt(row) : nullptr) {
            m_anchorRow = row;
            m_anchorOffset = item->y() + item->height() - contentY;
        }
    }
}

void MessageListController::restoreAnchor(int row)
{
    m_anchorRow = -1;
    layoutNow();
    QQuickItem *item = itemAt(row);
    if (!item) {
        QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, kPositionAtBeginning));
        item = itemAt(row);
    }
    if (item) {
        m_view->setProperty("contentY", item->y() + item->height() - m_anchorOffset);
        m_heldRow = row;
        m_heldContentY = m_view->property("contentY").toDouble();
    }
}

// After an older page went in, rows around the kept one may still change height (their group heads follow
// the new neighbours, parts finish later): until the view is moved, the kept row stays where it was.
void MessageListController::holdAnchor()
{
    if (m_heldRow < 0 || !m_view || userMoving() || m_scroll.state() == QAbstractAnimation::Running)
        return;
    const double contentY = m_view->property("contentY").toDouble();
    if (std::abs(contentY - m_heldContentY) > 0.01) {
        m_heldRow = -1; // moved by someone else
        return;
    }
    QQuickItem *item = itemAt(m_heldRow);
    if (!item)
        return;
    const double y = item->y() + item->height() - m_anchorOffset;
    if (std::abs(y - contentY) < 0.5)
        return;
    m_heldContentY = y;
    m_view->setProperty("contentY", y);
}

void MessageListController::onInserted(int first, int last)
{
    if (!m_app || !m_view)
        return;
    state::MessageListModel *model = rows();
    const int added = last - first + 1;
    if (m_anchorRow >= 0) {
        // An older page went in front: the row that was in view stays where it was.
        restoreAnchor(m_anchorRow + added);
        maybeJump(); // a target paged in for a jump
        return;
    }
    updateHighlightRow();
    if (last != model->count() - 1)
        return;
    if (std::exchange(m_endAfterDrop, false) && m_openJumped && !m_app->jumps()->jumpTarget()) {
        // The newest rows in place of the window: the list rests on them.
        setAtBottom(true);
        toEnd();
        return;
    }
    if (!m_model && m_app->history()->isLoadingNewer(m_chatId)) {
        // A newer page below the rows in view: they stay where they are.
        maybeJump();
        return;
    }
    if (!m_openJumped && !m_app->jumps()->jumpTarget()) {
        jumpOnOpen();
        return;
    }
    const auto &newest = model->messages().back();
    // One message another wrote, come live into the shown chat: read out, wherever the focus is.
    if (newest && !newest->out && added == 1 && m_live)
        setArrival(spokenMessage(*newest, state::msgPreview(*newest)));
    if (!m_app->jumps()->jumpTarget() && (m_atBottom || (newest && newest->out))) {
        setAtBottom(true);
        toEndSoon();
    }
    maybeJump();
}

void MessageListController::setArrival(const QString &spoken)
{
    // The same words twice are still a new message: the change is what a screen reader hears.
    m_arrival = m_arrival == spoken ? spoken + QChar(0x200B) : spoken;
    emit arrivalChanged();
}

// Live messages come in bursts: the list is laid out and brought to its end once after the burst, before
// the frame that shows it, not once for each of its rows.
void MessageListController::toEndSoon()
{
    queueOnce(m_endQueued, [this] {
        // A jump or a glide that started since has the last word.
        if (m_app && !m_app->jumps()->jumpTarget() && m_scroll.state() != QAbstractAnimation::Running)
            toEnd();
    });
}

void MessageListController::jumpOnOpen()
{
    state::MessageListModel *model = rows();
    if (!m_view || model->count() == 0 || viewHeight() <= 0)
        return;
    m_openJumped = true;
    const int n = m_app->nav()->unreadAtOpen();
    // The rows are built only when there is an unread message to look for.
    const auto rows = n > 0 ? buildDayRows(model->messages(), m_app->nowDate()) : std::vector<ChatListRow>{};
    const int k = unreadOpenIndex(model->messages(), rows, n);
    if (n < 1 || k < 1) {
        toEnd();
        setAtBottom(true);
        return;
    }
    layoutNow();
    setAtBottom(false);
    scrollToRow(rows[rows.size() - 1 - size_t(k)].index, 0.85);
}

int MessageListController::rowOfKey(const QString &key) const
{
    const state::MessageList &messages = rows()->messages();
    if (key.startsWith(QStringLiteral("idx:"))) {
        // The index names a message of the open chat's whole list, whatever rows are shown.
        bool ok = false;
        const int i = key.mid(4).toInt(&ok);
        const state::MessageList *all = m_app->history()->list(m_app->nav()->active());
        if (!ok || !all || i < 0 || i >= int(all->size()))
            return -1;
        return rows()->rowOf((*all)[size_t(i)].get());
    }
    for (int i = int(messages.size()) - 1; i >= 0; --i)
        if (messages[size_t(i)] && messages[size_t(i)]->id == key)
            return i;
    return -1;
}

void MessageListController::maybeJump()
{
    if (!m_app || !m_view || !m_live)
        return;
    const auto target = m_app->jumps()->jumpTarget();
    if (!target)
        return;
    const int row = rowOfKey(*target);
    if (row < 0)
        return; // not loaded yet: the next change tries again
    const QString key = *target;
    m_openJumped = true;
    scrollToRow(row, 0.4, kJumpMs);
    // Consumed before the highlight goes up: both notify, and the target must be gone by then.
    m_app->jumps()->consumeJump(key);
    m_app->jumps()->setHighlight(key);
    QPointer<state::AppState> app = m_app;
    m_app->clock().after(kHighlightMs, this, [app, key] {
        if (app && !app->jumps()->inChatSearchOpen() && app->jumps()->highlightId() == key)
            app->jumps()->setHighlight(std::nullopt);
    });
}

void MessageListController::jumpToDate()
{
    const quint64 seq = m_app->jumps()->jumpDateSeq();
    if (seq == m_dateJumpSeen)
        return;
    m_dateJumpSeen = seq;
    if (!m_live)
        return; // the shown list's
    const QString day = m_app->jumps()->jumpDate();
    if (day.isEmpty())
        return;
    const auto days = buildDayRows(rows()->messages(), m_app->nowDate());
    const auto s = separatorRowIndex(days, day);
    if (!s)
        return;
    // The first message after that day row.
    const size_t next = size_t(*s) + 1;
    if (next < days.size() && !days[next].isDay())
        scrollToRow(days[next].index, 0.85, kJumpMs);
}

void MessageListController::updateHighlightRow()
{
    const int row = m_app && m_app->jumps()->highlightId() ? rowOfKey(*m_app->jumps()->highlightId()) : -1;
    if (row != m_highlightRow) {
        m_highlightRow = row;
        emit highlightRowChanged();
    }
}

void MessageListController::setAtBottom(bool on)
{
    if (m_atBottom != on) {
        m_atBottom = on;
        {
            const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
            emit atBottomChanged();
        }
        // Queued: this is often answered in the middle of the view's own layout, which must not be re-entered.
        queueOnce(m_cacheQueued, [this] { fitCache(); });
    }
}

// At rest on the newest row the list keeps no rows made ahead beyond its edges: new messages come in below
// it, where rows made ahead of the view are thrown away as soon as the list follows them to the end, and the
// older rows above are made ahead again once it is scrolled away from the end.
void MessageListController::fitCache()
{
    if (!m_view)
        return;
    if (m_fullCache < 0)
        m_fullCache = m_view->property("cacheBuffer").toInt();
    const int want = m_atBottom ? 0 : m_fullCache;
    if (m_view->property("cacheBuffer").toInt() != want)
        m_view->setProperty("cacheBuffer", want);
}

void MessageListController::setPill(const QString &date, bool visible)
{
    if (m_pillDate != date || m_pillVisible != visible) {
        m_pillDate = date;
        m_pillVisible = visible;
        const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
        emit pillChanged();
    }
}

void MessageListController::viewResized()
{
    // Before the move is looked at (toEnd looks at where it brings the list): a shrinking view would otherwise
    // leave the newest row below it.
    if (m_atBottom && m_openJumped && !userMoving())
        toEnd();
    else
        viewMoved();
}

void MessageListController::contentResized()
{
    if (!m_live || !restingAboveNewest()) {
        // The view keeps its rows where they were as its estimate of the content changes, which moves
        // contentY: that is no scroll, so the pill stays as it was.
        m_rebase = true;
        viewMoved();
        return;
    }
    // Judged once back at the end. Queued: this comes in the middle of the view's own layout, which must not be
    // re-entered; a scroll meanwhile is judged as it comes and keeps the list where it was moved.
    queueOnce(m_repinQueued, [this] {
        if (m_live && restingAboveNewest() && !m_app->jumps()->jumpTarget())
            toEnd();
        else
            viewMoved();
    });
}

void MessageListController::viewMoved()
{
    // A hidden list keeps what it showed last; the shown one answers for the chat.
    if (!m_app || !m_view || !m_live || m_placing)
        return;
    if (m_notifying > 0) {
        queueOnce(m_moveQueued, [this] { viewMoved(); });
        return;
    }
    state::MessageListModel *model = rows();
    const int count = model->count();
    const double h = viewHeight();
    if (count == 0 || h <= 0)
        return;
    holdAnchor();
    const double contentY = m_view->property("contentY").toDouble();
    const double viewBottom = contentY + h;

    std::optional<std::pair<double, double>> newest;
    if (QQuickItem *item = itemAt(count - 1))
        newest = std::pair{(viewBottom - (item->y() + item->height())) / h, (viewBottom - item->y()) / h};
    // A window short of the newest is never at the bottom: the jump button takes it there.
    const bool shortOfEnd = shortOfNewest();
    const bool atNewest = newestRowAtBottom(newest, m_bottomPad, h) && !shortOfEnd;
    // Resting on the newest row, the view estimated its content again around rows not made yet: it stayed put
    // while its origin moved, which leaves the newest row below it. That is no scroll away: back to the end, as
    // for a row that grew.
    if (!atNewest && m_atBottom && m_openJumped && !shortOfEnd && m_anchorRow < 0 && contentY == m_seenContentY
        && m_view->property("originY").toDouble() != m_seenOriginY && !userMoving()
        && m_scroll.state() != QAbstractAnimation::Running) {
        queueOnce(m_repinQueued, [this] {
            if (m_live && m_atBottom && !m_app->jumps()->jumpTarget())
                toEnd();
            else
                viewMoved();
        });
        return;
    }
    setAtBottom(atNewest);
    // Its last row within a screen below the view: the page after it.
    if (shortOfEnd && m_openJumped) {
        if (QQuickItem *item = itemAt(count - 1); item && item->y() < viewBottom + h)
            m_app->history()->loadNewer(m_chatId);
    }

    const int top = topVisibleRow();
    if (top < 0) {
        // Moved to where the view has not made rows yet: it does at its next layout.
        m_refill.start();
        return;
    }
    // Not before the chat is placed: a list that has just got its rows starts at its oldest.
    if (top <= 2 && m_openJumped && !m_chatId.isEmpty())
        m_app->history()->loadOlder(m_chatId);

    QQuickItem *topItem = itemAt(top);
    const double edge = topItem ? (viewBottom - (topItem->y() + topItem->height())) / h : 0;
    const QString day = model->dayOf(top);
    // A day's first row near the top shows its own day row: the floating pill would repeat it.
    const bool dayStart = top == 0 || model->dayOf(top - 1) != day;
    const bool hide = dayStart && topItem && (topItem->y() - contentY) / h < 0.18;
    bool visible = m_pillVisible;
    // Only a scroll moves the pill: a move the list makes itself (a new size, rows rewrapped or grown while the
    // view stays put, shown again after a layout switch, its origin estimated again as rows are made at its
    // top) only sets where the next scroll starts from.
    const QSizeF size(m_view->width(), h);
    const double originY = m_view->property("originY").toDouble();
    const bool relaid = std::exchange(m_rebase, false) || (!m_seenSize.isEmpty() && size != m_seenSize)
        || contentY == m_seenContentY || (originY != m_seenOriginY && !userMoving());
    m_seenSize = size;
    m_seenContentY = contentY;
    m_seenOriginY = originY;
    if (m_lastTopRow != -1 && !relaid) {
        const bool older = top < m_lastTopRow || (top == m_lastTopRow && edge < m_lastTopEdge);
        const bool newer = top > m_lastTopRow || (top == m_lastTopRow && edge > m_lastTopEdge);
        if (hide || newer)
            visible = false;
        else if (older)
            visible = true;
    }
    setPill(day, visible);
    if (m_lastTopRow != top) {
        m_lastTopRow = top;
        const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
        emit topRowChanged();
    }
    m_lastTopEdge = edge;
    m_idle.cancel();
    m_idle = m_app->clock().after(kPillIdleMs, this, [this] { setPill(m_pillDate, false); });
}

} // namespace conversation
