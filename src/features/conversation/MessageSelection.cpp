/*
 * Turns mouse input over the message list into a text selection that can span several rows. Events
 * bound for child items pass through childMouseEventFilter first; once a drag begins, this item
 * grabs the mouse and its own handlers carry on. Pointer positions become marks through markAt,
 * setMarks stores them, and recompute derives the text, hands it to the overlay state and
 * schedules updatePolish, which sets the highlighted range on each text item. The two marks are
 * the shared state: model changes just resolve them again, and clear empties both together.
 */
#include "features/conversation/MessageSelection.h"

#include "features/conversation/MessageRowView.h"
#include "features/conversation/MessageRules.h"
#include "features/conversation/MessageText.h"
#include "features/conversation/MessageTextItem.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/OverlayState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace conversation {

namespace {

// With the step limit below, the top speed is 24 pixels every 16 ms, about 1500 pixels a second.
constexpr int kScrollTickMs = 16;
// How deep into the header's or the composer's band the pointer goes before the list scrolls at full speed.
constexpr double kScrollZone = 28;
constexpr double kMaxScrollStep = 24;

// Mice and touchpads select; a finger on a touch screen scrolls the list as before.
bool fromMouse(const QMouseEvent *event)
{
    // An event without a device counts as a mouse, and so does a pen: only a touch screen is
    // turned away.
    return event->device() == nullptr || event->device()->type() != QInputDevice::DeviceType::TouchScreen;
}

} // namespace

// Mark offsets index into this string as well as into the row's text item, so the two texts must
// agree or the copied text drifts from the highlighted one.
QString messagePlainText(const model::Message &m)
{
    if (contentRule(m).content != BubbleContent::Text)
        return {};
    // Turning both options off skips the mention and hashtag searches only. Invite links are still
    // found and come out in their short form, as they do on screen.
    QString plain;
    // Recognised pieces only change how the text looks, never the text itself.
    for (const TextRun &run : buildRuns(m.text.value_or(QString()), TextOptions{false, false}))
        plain += run.text;
    return plain;
}

// With rows "hello", "" and "world", the ends (0, 3) and (2, 2) give "lo" and "wo" on two lines;
// the empty row adds no blank line.
QString selectionText(const state::MessageList &rows, int firstRow, int firstOffset, int lastRow, int lastOffset)
{
    // Pairs compare by row first and by offset second, so a drag from (5, 2) up to (3, 7) becomes
    // (3, 7) to (5, 2).
    if (std::pair(lastRow, lastOffset) < std::pair(firstRow, firstOffset)) {
        std::swap(firstRow, lastRow);
        std::swap(firstOffset, lastOffset);
    }
    const int count = int(rows.size());
    // This test relies on the ends being ordered: a last row below zero or a first row past the
    // end means the whole range misses the list.
    if (count == 0 || lastRow < 0 || firstRow >= count)
        return {};
    if (firstRow < 0) {
        firstRow = 0;
        firstOffset = 0;
    }
    // INT_MAX stands for the end of the row; the clamp in the loop cuts it to the real length.
    if (lastRow >= count) {
        lastRow = count - 1;
        lastOffset = INT_MAX;
    }
    QStringList parts;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (!rows[size_t(r)])
            continue;
        const QString plain = messagePlainText(*rows[size_t(r)]);
        const int size = int(plain.size());
        // Offsets may be older than the text, for instance after an edit made it shorter, so they
        // are clamped. When one row holds both ends, both limits apply to it.
        const int from = r == firstRow ? std::clamp(firstOffset, 0, size) : 0;
        const int to = r == lastRow ? std::clamp(lastOffset, 0, size) : size;
        if (to > from)
            parts << plain.mid(from, to - from);
    }
    return parts.join(u'\n');
}

// In "one two", position 5 gives [4, 7), the word "two", while position 3 is the space and gives
// the empty range [3, 3).
std::pair<int, int> wordAt(const QString &text, int position)
{
    const int size = int(text.size());
    if (position < 0 || position >= size || text.at(position).isSpace())
        return {position, position};
    // A position that already starts a word must be kept as the start, because toPreviousBoundary
    // would step back into the item before it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(position);
    int start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
        ? position
        : int(finder.toPreviousBoundary());
    // The search backwards moved the finder, so it is put back before looking for the end.
    finder.setPosition(position);
    int end = int(finder.toNextBoundary());
    if (start < 0)
        start = 0;
    if (end < 0)
        end = size;
    return {start, end};
}

// In "ab\ncd", position 4 finds the break at 2 and gives [3, 5), the line "cd". A position on the
// break itself belongs to the line it ends. The position after the last character is valid here,
// unlike in wordAt.
std::pair<int, int> paragraphAt(const QString &text, int position)
{
    const int size = int(text.size());
    if (position < 0 || position > size)
        return {0, 0};
    // Position 0 is handled apart because lastIndexOf reads a start of -1 as the last character
    // and would find a later break. With no break before the position, -1 + 1 gives 0.
    const int start = position == 0 ? 0 : int(text.lastIndexOf(u'\n', position - 1)) + 1;
    const qsizetype end = text.indexOf(u'\n', position);
    return {start, end < 0 ? size : int(end)};
}

MessageSelection::MessageSelection(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // Lets this item see the mouse events of the list and rows inside it before they do; without
    // it a press on a row could never become a selection.
    setFiltersChildMouseEvents(true);
}

MessageSelection::~MessageSelection()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void MessageSelection::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_viewLinks.clear();
    m_view = view;
    if (view) {
        // The signals are connected by name because QQuickItem declares no contentY or count; they
        // are looked up on the actual view at run time. This form needs schedulePolish to be
        // declared as a slot.
        for (const char *signal : {SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(countChanged()),
                 SIGNAL(widthChanged()), SIGNAL(heightChanged())})
            m_viewLinks << connect(view, signal, this, SLOT(schedulePolish()));
    }
    clear();
    emit viewChanged();
}

void MessageSelection::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_appLinks.clear();
    m_app = app;
    if (app) {
        // A switch of chat or a model reset drops the selection, while the finer model changes
        // below keep it and only look its messages up again.
        m_appLinks << connect(app->nav(), &state::NavigationState::activeChanged, this, &MessageSelection::clear);
        state::MessageListModel *model = app->history()->model();
        m_appLinks << connect(model, &QAbstractItemModel::modelReset, this, &MessageSelection::clear);
        // The lambda drops the signals' arguments and leaves marksChanged false, so listeners hear
        // of a model change only if the selected text differs.
        const auto changed = [this] { recompute(); };
        m_appLinks << connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        m_appLinks << connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        m_appLinks << connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        m_appLinks << connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        m_appLinks << connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    clear();
    emit appChanged();
}

const state::MessageList *MessageSelection::messages() const
{
    return m_app ? &m_app->history()->model()->messages() : nullptr;
}

QList<MessageSelection::Row> MessageSelection::rows() const
{
    QList<Row> out;
    if (!m_view)
        return out;
    // The view is known only as a QQuickItem, so its content item and the rows' parts are reached
    // through properties.
    auto *content = m_view->property("contentItem").value<QQuickItem *>();
    if (!content)
        return out;
    for (QQuickItem *child : content->childItems()) {
        if (!child->isVisible())
            continue;
        auto *view = qobject_cast<MessageRowView *>(child->property("view").value<QObject *>());
        if (!view)
            continue;
        // Rows waiting in the reuse pool keep their last index; only the list's own row of an index counts. The
        // list's index of a row is its own (in a thread it is not its message's index in the chat).
        QQuickItem *own = nullptr;
        const QVariant listIndex = child->property("index");
        QMetaObject::invokeMethod(m_view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, own),
            Q_ARG(int, listIndex.isValid() ? listIndex.toInt() : view->index()));
        if (own != child)
            continue;
        const QRectF box = mapRectFromItem(child, QRectF(0, 0, child->width(), child->height()));
        out.append({child, view, textOf(child), box.top(), box.bottom()});
    }
    // Rows the list threw away leave their entries behind (their text items gone with them): a list that makes
    // new rows as it scrolls would otherwise keep one for every row it ever made.
    if (m_textOfRow.size() > 2 * content->childItems().size() + 16)
        m_textOfRow.removeIf([](decltype(m_textOfRow)::iterator it) { return it.value().isNull(); });
    // Child items come in no promised visual order, and markAt needs the rows from top to bottom
    // to find the first one that ends below the pointer.
    std::sort(out.begin(), out.end(), [](const Row &a, const Row &b) { return a.top < b.top; });
    return out;
}

MessageTextItem *MessageSelection::textOf(QQuickItem *row) const
{
    // A row keeps its text item for its whole life, recycled or not.
    QPointer<MessageTextItem> &known = m_textOfRow[row];
    // The hash is keyed by address, and a new row may get the address of a deleted one, so a
    // remembered item counts only while it still sits beneath this row.
    if (known && known->parentItem() && row->isAncestorOf(known))
        return known;
    // Searches level by level, so the text item nearest to the row wins. A row without one is
    // searched again on the next call, since no result is stored.
    QList<QQuickItem *> todo{row};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (auto *text = qobject_cast<MessageTextItem *>(item))
            return known = text;
        todo << item->childItems();
    }
    return nullptr;
}

// For rows at 0 to 40 and 50 to 90, y = 45 falls in the gap and gives the start of the second row,
// while y = 120 gives the end of its text. A drag beyond the rows therefore still has an end to
// select to.
TextMark MessageSelection::markAt(QPointF pos) const
{
    const QList<Row> all = rows();
    if (all.isEmpty())
        return {};
    auto hit = std::find_if(all.begin(), all.end(), [&](const Row &r) { return pos.y() < r.bottom; });
    const bool past = hit == all.end();
    if (past)
        hit = all.end() - 1;
    TextMark mark{hit->view->property("key").toString(), 0, hit->view->index()};
    const MessageTextItem *text = hit->text;
    // A row without text still yields its key with offset 0, so a selection can begin or end on
    // it.
    if (!text || text->plainText().isEmpty())
        return mark;
    if (past)
        mark.offset = int(text->plainText().size());
    else if (pos.y() >= hit->top)
        mark.offset = text->positionAt(text->mapFromItem(this, pos));
    return mark;
}

// The remembered row is tried first and the whole list is walked only if the key is no longer
// there. After 50 older messages are put in front, a mark at row 3 is found at 53 and stores that
// for the next call.
int MessageSelection::resolve(TextMark &mark) const
{
    const state::MessageList *list = messages();
    if (!list || mark.key.isEmpty())
        return -1;
    const int count = int(list->size());
    if (mark.row >= 0 && mark.row < count && messageKey(*(*list)[size_t(mark.row)], mark.row) == mark.key)
        return mark.row;
    for (int i = 0; i < count; ++i) {
        if (messageKey(*(*list)[size_t(i)], i) == mark.key) {
            mark.row = i;
            return i;
        }
    }
    return -1;
}

void MessageSelection::clear()
{
    // The marks go first, because recompute takes the anchor's key as the sign that a selection
    // exists.
    m_anchor = {};
    m_focus = {};
    recompute(true);
    // The cache can go before the pending polish: that pass removes the highlight through m_marked
    // and does not need it.
    m_textOfRow.clear();
    // Focus is handed back only if this item still has it; otherwise it has moved elsewhere and
    // must not be pulled away.
    if (hasActiveFocus() && m_returnFocus)
        m_returnFocus->forceActiveFocus(Qt::OtherFocusReason);
    m_returnFocus = nullptr;
}

void MessageSelection::takeFocus()
{
    // The copy key and Escape come here while text is selected.
    if (hasActiveFocus())
        return;
    // The focused item has to be remembered before forceActiveFocus replaces it.
    if (window() && window()->activeFocusItem() != this)
        m_returnFocus = window()->activeFocusItem();
    forceActiveFocus(Qt::MouseFocusReason);
}

bool MessageSelection::copy()
{
    // The clipboard keeps its content when there is no text, and keyPressEvent then lets the key
    // go on.
    if (m_text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(m_text);
    return true;
}

void MessageSelection::selectBetween(QPointF from, QPointF to)
{
    const TextMark a = markAt(from);
    const TextMark f = markAt(to);
    if (a.key.isEmpty() || f.key.isEmpty())
        return clear();
    setMarks(a, f);
}

void MessageSelection::setMarks(const TextMark &anchor, const TextMark &focus)
{
    // Pointer moves within one character end here, so they cause no new text, no signal and no
    // write to the state.
    if (anchor == m_anchor && focus == m_focus)
        return;
    m_anchor = anchor;
    m_focus = focus;
    recompute(true);
}

// marksChanged forces the state update and the signal even when the text stays the same, as when a
// mark moves between two rows without text.
void MessageSelection::recompute(bool marksChanged)
{
    QString text;
    if (hasSelection()) {
        const int a = resolve(m_anchor);
        const int f = resolve(m_focus);
        // Losing either end drops the whole selection, as there is no position left to measure
        // from.
        if (a < 0 || f < 0) {
            // A message the selection ends in is gone.
            m_anchor = {};
            m_focus = {};
            marksChanged = true;
        } else {
            text = selectionText(*messages(), a, m_anchor.offset, f, m_focus.offset);
        }
    }
    const bool textChanged = text != m_text;
    m_text = text;
    if ((marksChanged || textChanged) && m_app)
        m_app->overlays()->setSelectedText(m_text);
    if (textChanged || marksChanged)
        emit selectionChanged();
    // Rows may have shifted or been reused although the text is the same, so the highlight is laid
    // out again in any case.
    schedulePolish();
}

void MessageSelection::schedulePolish()
{
    // Without a selection, scrolling costs nothing here.
    if (hasSelection() || !m_marked.isEmpty())
        polish();
}

void MessageSelection::updatePolish()
{
    // These are copies, so putting them in order below leaves the real anchor and focus as the
    // user set them, which shift-click depends on.
    TextMark first = m_anchor;
    TextMark last = m_focus;
    int firstRow = resolve(first);
    int lastRow = resolve(last);
    const state::MessageList *list = messages();
    auto *content = m_view ? m_view->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!hasSelection() || firstRow < 0 || lastRow < 0 || !content) {
        for (const QPointer<MessageTextItem> &text : std::as_const(m_marked)) {
            if (text) {
                text->setSelectionStart(-1);
                text->setSelectionEnd(-1);
            }
        }
        m_marked.clear();
        return;
    }
    if (std::pair(lastRow, last.offset) < std::pair(firstRow, first.offset)) {
        std::swap(first, last);
        std::swap(firstRow, lastRow);
    }
    m_marked.clear();
    // All children are visited, including reused or hidden ones that rows() skips, so a row that
    // left the selection gets -1 and loses its old highlight.
    for (QQuickItem *child : content->childItems()) {
        auto *view = qobject_cast<MessageRowView *>(child->property("view").value<QObject *>());
        MessageTextItem *text = view ? textOf(child) : nullptr;
        if (!text)
            continue;
        // A recycled row shows another message: look again when it changes or lays out anew.
        connect(view, &MessageRowView::changed, this, &MessageSelection::schedulePolish, Qt::UniqueConnection);
        // Each pass meets the same rows again; the unique connections keep repeated passes from
        // adding more calls per signal.
        connect(text, &MessageTextItem::laidOut, this, &MessageSelection::schedulePolish, Qt::UniqueConnection);
        const int row = view->index();
        int start = -1;
        int end = -1;
        // The index must be in range and the key must match, because a row's index can differ from
        // the position its message has in the model now.
        if (row >= firstRow && row <= lastRow && row < int(list->size())
            && view->property("key").toString() == messageKey(*(*list)[size_t(row)], row)) {
            const int size = int(text->plainText().size());
            start = row == firstRow ? std::clamp(first.offset, 0, size) : 0;
            end = row == lastRow ? std::clamp(last.offset, 0, size) : size;
            if (end <= start)
                start = end = -1;
        }
        text->setSelectionStart(start);
        text->setSelectionEnd(end);
        if (end > start)
            m_marked << text;
    }
}

// Returns true to keep the press from the rows. A plain press returns false, so links and buttons
// still get it.
bool MessageSelection::press(QMouseEvent *event, QPointF pos)
{
    if (event->button() != Qt::LeftButton || !fromMouse(event))
        return false;
    // Tells the check queued by eventFilter that this press landed in the list.
    m_pressInside = true;
    const QStyleHints *hints = QGuiApplication::styleHints();
    // A press soon after a double click and close to it is the third click. The timer is then made
    // invalid, so a fourth press starts afresh.
    if (m_lastDouble.isValid() && m_lastDouble.elapsed() < hints->mouseDoubleClickInterval()
        && (pos - m_lastDoublePos).manhattanLength() < hints->startDragDistance()) {
        m_lastDouble.invalidate();
        selectUnit(pos, true);
        return hasSelection();
    }
    // The anchor stays and only the focus moves, then the press goes on as a drag without waiting
    // for the movement threshold.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && hasSelection()) {
        const TextMark focus = markAt(pos);
        if (!focus.key.isEmpty()) {
            setMarks(m_anchor, focus);
            m_pressed = true;
            setDragging(true);
            grabMouse();
            // Keeps the list from taking the grab back to flick while text is being selected.
            setKeepMouseGrab(true);
            takeFocus();
            return true;
        }
    }
    // Only the starting point is noted here; childMouseEventFilter starts the selection once the
    // pointer has moved far enough.
    m_pressed = true;
    m_pressPos = pos;
    m_pressMark = markAt(pos);
    clear();
    return false;
}

void MessageSelection::selectUnit(QPointF pos, bool paragraph)
{
    for (const Row &row : rows()) {
        if (pos.y() < row.top || pos.y() >= row.bottom || !row.text)
            continue;
        // Only on the text itself: a quick second tap on a chip, a link card or a button stays theirs.
        const QPointF local = row.text->mapFromItem(this, pos);
        if (!row.text->contains(local))
            return;
        const int c = row.text->charAt(local);
        if (c < 0)
            return;
        const QString plain = row.text->plainText();
        const auto [from, to] = paragraph ? paragraphAt(plain, c) : wordAt(plain, c);
        // White space or a blank line gives an empty range, which sets no marks and takes no
        // focus.
        if (to <= from)
            return;
        const QString key = row.view->property("key").toString();
        // Both marks sit in one row, and the end is exclusive: the word [4, 7) becomes an anchor
        // at 4 and a focus at 7.
        setMarks({key, from, row.view->index()}, {key, to, row.view->index()});
        takeFocus();
        return;
    }
}

bool MessageSelection::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item)
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *ev = static_cast<QMouseEvent *>(event);
        // The event's own position is relative to the child it was meant for, so the scene
        // position is mapped instead.
        return press(ev, mapFromScene(ev->scenePosition()));
    }
    case QEvent::MouseMove: {
        auto *ev = static_cast<QMouseEvent *>(event);
        if (!m_pressed || m_dragging || !fromMouse(ev))
            return false;
        const QPointF pos = mapFromScene(ev->scenePosition());
        if ((pos - m_pressPos).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return false;
        // The press found no row to start from, so the rest of this gesture is left to the
        // children.
        if (m_pressMark.key.isEmpty()) {
            m_pressed = false;
            return false;
        }
        // The press moved: from here on it selects, not taps, flicks or opens a menu.
        setDragging(true);
        grabMouse();
        setKeepMouseGrab(true);
        takeFocus();
        // The anchor is where the button went down, not where the threshold was crossed, so the
        // characters passed on the way are selected too.
        m_anchor = m_pressMark;
        m_focus = m_pressMark;
        dragTo(pos);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release without a drag goes through, which lets the row finish its tap.
        if (!m_dragging)
            m_pressed = false;
        return false;
    case QEvent::MouseButtonDblClick: {
        auto *ev = static_cast<QMouseEvent *>(event);
        if (ev->button() != Qt::LeftButton || !fromMouse(ev))
            return false;
        const QPointF pos = mapFromScene(ev->scenePosition());
        selectUnit(pos, false);
        if (!hasSelection())
            return false;
        // Forgetting the press keeps a small movement during the double click from starting a drag
        // that would replace the word.
        m_pressed = false;
        m_lastDouble.start();
        m_lastDoublePos = pos;
        return true;
    }
    default:
        return false;
    }
}

void MessageSelection::mousePressEvent(QMouseEvent *event)
{
    if (!press(event, event->position()))
        event->ignore();
}

void MessageSelection::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        dragTo(event->position());
}

void MessageSelection::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging)
        dragTo(event->position());
    endDrag();
}

void MessageSelection::mouseUngrabEvent()
{
    endDrag();
}

void MessageSelection::dragTo(QPointF pos)
{
    // Kept for the scroll timer, which goes on extending the selection while the pointer rests
    // near an edge.
    m_lastPos = pos;
    const TextMark focus = markAt(pos);
    if (!focus.key.isEmpty())
        setMarks(m_anchor, focus);
    updateAutoScroll();
}

// Both a release and a lost grab come here, possibly one after the other, so each step can be
// repeated. The marks stay.
void MessageSelection::endDrag()
{
    m_pressed = false;
    m_scrollTimer.stop();
    setKeepMouseGrab(false);
    setDragging(false);
}

void MessageSelection::setDragging(bool on)
{
    if (on == m_dragging)
        return;
    m_dragging = on;
    emit draggingChanged();
}

void MessageSelection::updateAutoScroll()
{
    const double top = m_topInset + kScrollZone;
    const double bottom = height() - m_bottomInset - kScrollZone;
    double speed = 0;
    if (m_dragging && m_lastPos.y() < top)
        speed = -std::min(kMaxScrollStep, (top - m_lastPos.y()) / 2 + 2);
    else if (m_dragging && m_lastPos.y() > bottom)
        speed = std::min(kMaxScrollStep, (m_lastPos.y() - bottom) / 2 + 2);
    m_scrollSpeed = speed;
    // A running timer is left alone, since starting it again on each mouse move would keep putting
    // off the next tick.
    if (speed == 0)
        m_scrollTimer.stop();
    else if (!m_scrollTimer.isActive())
        m_scrollTimer.start(kScrollTickMs, this);
}

void MessageSelection::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_scrollTimer.timerId())
        return QQuickItem::timerEvent(event);
    if (!m_view || !m_dragging) {
        m_scrollTimer.stop();
        return;
    }
    const auto num = [this](const char *name) { return m_view->property(name).toDouble(); };
    const double minY = num("originY") - num("topMargin");
    // Content shorter than the view would put the upper limit below the lower one, which
    // std::clamp does not allow; max then pins both to minY.
    const double maxY = std::max(minY, num("originY") + num("contentHeight") + num("bottomMargin") - m_view->height());
    const double y = num("contentY");
    const double next = std::clamp(y + m_scrollSpeed, minY, maxY);
    if (next != y)
        m_view->setProperty("contentY", next);
    // The pointer may not have moved, but other text now lies under it, so the focus is worked out
    // again.
    const TextMark focus = markAt(m_lastPos);
    if (!focus.key.isEmpty())
        setMarks(m_anchor, focus);
}

bool MessageSelection::event(QEvent *event)
{
    // Accepting the override makes the key arrive as a normal key press in keyPressEvent instead
    // of setting off a shortcut elsewhere.
    if (event->type() == QEvent::ShortcutOverride && !m_text.isEmpty()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QQuickItem::event(event);
}

void MessageSelection::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && copy())
        return event->accept();
    if (event->key() == Qt::Key_Escape && !m_text.isEmpty()) {
        clear();
        return event->accept();
    }
    event->ignore();
}

void MessageSelection::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // The window is null when the item leaves a scene, and watchWindow then only removes the old
    // filter.
    if (change == ItemSceneChange)
        watchWindow(data.window);
}

void MessageSelection::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool MessageSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::MouseButtonPress && hasSelection()
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Seen before the press reaches any item: when the list never sees it, it landed elsewhere. A click
        // in the open context menu keeps the selection its actions work on.
        m_pressInside = false;
        // Read now, because the press itself may close the menu before the queued check runs.
        const bool menuOpen = m_app && m_app->overlays()->ctxOpen();
        // The zero delay lets the press be delivered first, so press() has had its chance to set
        // m_pressInside. Passing this as context drops the call if the item is destroyed
        // meanwhile.
        QTimer::singleShot(0, this, [this, menuOpen] {
            if (!m_pressInside && !menuOpen)
                clear();
        });
    }
    return QQuickItem::eventFilter(watched, event);
}

} // namespace conversation
