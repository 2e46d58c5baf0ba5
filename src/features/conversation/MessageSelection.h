#pragma once

#include "state/stores/HistoryMerge.h"
#include "util/Links.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration>

#include <utility>

namespace state {
class AppState;
}

namespace conversation {

class MessageRowView;
class MessageTextItem;

// The text a message row lets the reader select: its rendered text with spoilers' hidden words, or nothing
// for a row that shows no text.
QString messagePlainText(const model::Message &m);

// One end of a text selection: a message (by its row key) and a cursor position in its plain text. `row` is
// where the message was last seen; the key decides.
struct TextMark
{
    QString key;
    int offset = 0;
    int row = -1;
    bool operator==(const TextMark &) const = default;
};

// The selected text between two cursor points of the list (rows oldest first; the ends in either order):
// the first row from its offset, the rows between whole, the last row up to its offset; rows without text
// are left out, the rest joined by "\n".
QString selectionText(const state::MessageList &rows, int firstRow, int firstOffset, int lastRow, int lastOffset);

// The word around a position ([start, end) in UTF-16 units; an empty range on white space), and the
// paragraph (the line between line breaks) around it.
std::pair<int, int> wordAt(const QString &text, int position);
std::pair<int, int> paragraphAt(const QString &text, int position);

// The text-selection area over the message list: a press that moves selects text across the rows' message
// texts (shift-click extends, a double click takes a word, a triple click a paragraph), dragging past an edge
// scrolls, the copy key copies, and a click elsewhere, Escape or another chat clears it. The selection is kept
// by message key and offsets, so recycled rows show it right; its text goes to the state on every change.
// A press that does not move stays with the rows (links, spoilers, reactions).
class MessageSelection : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // Bands at the view's edges covered by the header and the composer: dragging into them scrolls.
    Q_PROPERTY(double topInset MEMBER m_topInset NOTIFY insetsChanged)
    Q_PROPERTY(double bottomInset MEMBER m_bottomInset NOTIFY insetsChanged)
    Q_PROPERTY(QString text READ text NOTIFY selectionChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    explicit MessageSelection(QQuickItem *parent = nullptr);
    ~MessageSelection() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QString text() const { return m_text; }
    bool dragging() const { return m_dragging; }
    bool hasSelection() const { return !m_anchor.key.isEmpty(); }

    Q_INVOKABLE void clear();
    // Puts the selected text on the clipboard as plain text; false when nothing is selected.
    Q_INVOKABLE bool copy();
    // Selects from one point to another, both in this item's coordinates (as a drag between them would).
    Q_INVOKABLE void selectBetween(QPointF from, QPointF to);

signals:
    void viewChanged();
    void appChanged();
    void insetsChanged();
    void selectionChanged();
    void draggingChanged();

private slots:
    void schedulePolish();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    struct Row
    {
        QQuickItem *item = nullptr;
        MessageRowView *view = nullptr;
        MessageTextItem *text = nullptr;
        double top = 0;
        double bottom = 0;
    };
    // The list's own rows in view order (oldest at the top), in this item's coordinates.
    QList<Row> rows() const;
    MessageTextItem *textOf(QQuickItem *row) const;
    // The cursor point under a position of this item; an empty key when the list shows no row.
    TextMark markAt(QPointF pos) const;
    // The row of a mark in the model now, -1 when its message is gone.
    int resolve(TextMark &mark) const;
    const state::MessageList *messages() const;

    bool press(QMouseEvent *event, QPointF pos);
    void dragTo(QPointF pos);
    void endDrag();
    void setMarks(const TextMark &anchor, const TextMark &focus);
    void selectUnit(QPointF pos, bool paragraph);
    void recompute(bool marksChanged = false);
    void updateAutoScroll();
    void setDragging(bool on);
    void watchWindow(QQuickWindow *window);
    void takeFocus();

    QPointer<QQuickItem> m_view;
    QPointer<state::AppState> m_app;
    util::Links m_viewLinks;
    util::Links m_appLinks;
    QPointer<QQuickWindow> m_window;
    // Where the keys went before a selection took them (the composer, mostly); they go back when it ends.
    QPointer<QQuickItem> m_returnFocus;
    double m_topInset = 0;
    double m_bottomInset = 0;

    TextMark m_anchor;
    TextMark m_focus;
    QString m_text;

    bool m_pressed = false;
    bool m_dragging = false;
    TextMark m_pressMark;
    QPointF m_pressPos;
    QPointF m_lastPos;
    // A press seen by the window that did not reach the list clears the selection.
    bool m_pressInside = false;
    QElapsedTimer m_lastDouble;
    QPointF m_lastDoublePos;
    QBasicTimer m_scrollTimer;
    double m_scrollSpeed = 0;
    // The text items showing a piece of the selection, cleared when it ends.
    QList<QPointer<MessageTextItem>> m_marked;
    mutable QHash<QQuickItem *, QPointer<MessageTextItem>> m_textOfRow;
};

} // namespace conversation
