#pragma once

#include "state/AppState.h"
#include "util/Clock.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSizeF>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

namespace conversation {

// Whether the newest row counts as at the bottom: its lower edge within 28 % of the view height above the
// bottom inset. Edges (lower, upper) are fractions of the viewport height measured upward from its bottom edge;
// no newest row, one wholly below the view, or no viewport yet is not at the bottom.
bool newestRowAtBottom(std::optional<std::pair<double, double>> newestEdges, double bottomInset, double viewportHeight);

// The scrolling logic of the open chat's list view (a ListView over the history model, oldest first): keeps to
// the newest message, opens a chat at its first unread message, keeps the rows in view still while an older
// page comes in, asks for older pages near the top, jumps to targets and days, and drives the floating day pill.
class MessageListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // The rows the view shows when they are not the open chat's whole list (a comment thread's own rows).
    Q_PROPERTY(state::MessageListModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double topPad READ topPad WRITE setTopPad NOTIFY topPadChanged)
    Q_PROPERTY(double bottomPad READ bottomPad WRITE setBottomPad NOTIFY bottomPadChanged)
    // Room above a history shorter than the view, so it sits at the bottom as a bottom-up list would.
    Q_PROPERTY(double extraTop READ extraTop NOTIFY extraTopChanged)
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY atBottomChanged)
    Q_PROPERTY(QString pillDate READ pillDate NOTIFY pillChanged)
    Q_PROPERTY(bool pillVisible READ pillVisible NOTIFY pillChanged)
    Q_PROPERTY(int highlightRow READ highlightRow NOTIFY highlightRowChanged)
    Q_PROPERTY(int topRow READ topRow NOTIFY topRowChanged)
    // False while the list is not shown (a window keeps its hidden layout): it keeps its scroll state, leaves
    // jumps to the shown list and asks for no older pages.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    // The newest message another wrote that came into the shown chat, as a screen reader reads it.
    Q_PROPERTY(QString arrival READ arrival NOTIFY arrivalChanged)
public:
    explicit MessageListController(QObject *parent = nullptr);
    ~MessageListController() override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    state::MessageListModel *model() const { return m_model; }
    void setModel(state::MessageListModel *model);
    double topPad() const { return m_topPad; }
    void setTopPad(double pad);
    double bottomPad() const { return m_bottomPad; }
    double extraTop() const { return m_extraTop; }
    void setBottomPad(double pad);
    QString arrival() const { return m_arrival; }
    bool atBottom() const { return m_atBottom; }
    const QString &pillDate() const { return m_pillDate; }
    bool pillVisible() const { return m_pillVisible; }
    int highlightRow() const { return m_highlightRow; }
    int topRow() const { return m_lastTopRow; }
    bool live() const { return m_live; }
    void setLive(bool on);

    // Called by the view on every scroll and layout change.
    Q_INVOKABLE void viewMoved();
    // The view's height changed: a list resting on its newest row keeps it there.
    Q_INVOKABLE void viewResized();
    // The content's height changed under a view that stayed put (rows made, grown or wrapped anew at another
    // width): a list resting on its newest row goes back to it.
    Q_INVOKABLE void contentResized();
    // The jump button: an animated scroll to the newest row.
    Q_INVOKABLE void scrollToNewest();
    // The view's insets changed: a list at its newest row stays there.
    Q_INVOKABLE void keepNewest();
    // Scrolls so the row's lower edge rests at `align` of the view height above the view's bottom edge.
    Q_INVOKABLE void scrollToRow(int row, double align, int durationMs = 0);
    bool openJumped() const { return m_openJumped; }

    static constexpr int kJumpMs = 250;
    static constexpr int kNewestMs = 300;
    static constexpr int kHighlightMs = 1600;
    static constexpr int kPillIdleMs = 1000;

signals:
    void appChanged();
    void viewChanged();
    void modelChanged();
    void topPadChanged();
    void bottomPadChanged();
    void extraTopChanged();
    void atBottomChanged();
    void pillChanged();
    void highlightRowChanged();
    void topRowChanged();
    void liveChanged();
    void arrivalChanged();

private slots:
    void updateExtraTop();

private:
    // Where the open chat's list is read: at its newest, or a message with its lower edge below the header.
    struct ReadingPlace
    {
        QPointer<QQuickWindow> window;
        QString chatId;
        QString messageId;
        double offset = 0;
        bool atBottom = false;
    };
    std::optional<ReadingPlace> readingPlace();
    // The place the last list to go out of sight was read at, kept for the rest of that turn of the loop: the
    // list shown in its place in the same change takes it up.
    static std::optional<ReadingPlace> &leftPlace();
    // A layout switch: the list shown in the other's place takes up where that one was read, so the chat stays
    // at the same message (and pages nothing in for a place it does not show).
    bool takePlace(const ReadingPlace &place);
    bool takeOthersPlace();
    // On its newest row by the user's last look, but the view now sits above it (the content grew under it).
    bool restingAboveNewest() const;
    // Runs `then` on the next turn of the loop, once however often it is asked before then; `queued` marks it.
    void queueOnce(bool &queued, std::function<void()> then);
    void connectModel();
    // The rows followed: the given model, else the open chat's list.
    state::MessageListModel *rows() const;
    // The open chat's list stands in its older history, its newest messages not shown (a long history's window).
    bool shortOfNewest() const;
    void onReset();
    void onAboutToInsert(int first, int last);
    void onInserted(int first, int last);
    void setArrival(const QString &spoken);
    // The row the reader's eye is on, kept across a change of the rows in front of it.
    void takeAnchor();
    // After that change: the kept row, now at `row`, back where it was.
    void restoreAnchor(int row);
    void jumpOnOpen();
    void maybeJump();
    void jumpToDate();
    void setAtBottom(bool on);
    void fitCache();
    void setPill(const QString &date, bool visible);
    void updateHighlightRow();
    int rowOfKey(const QString &key) const;
    int topVisibleRow() const;
    QQuickItem *itemAt(int row) const;
    void layoutNow();
    void setContentY(double y, int durationMs);
    double viewHeight() const;
    double endY() const;
    void toEnd();
    void toEndSoon();
    bool userMoving() const;
    void holdAnchor();

    QPointer<state::AppState> m_app;
    QPointer<QQuickItem> m_view;
    QPointer<state::MessageListModel> m_model;
    util::Links m_links;
    double m_topPad = 66;
    double m_bottomPad = 94;
    double m_extraTop = 0;
    bool m_atBottom = true;
    bool m_repinQueued = false;
    bool m_openJumped = false;
    bool m_live = true;
    QString m_chatId;
    QString m_arrival;
    quint64 m_dateJumpSeen = 0;
    QString m_pillDate;
    bool m_pillVisible = false;
    int m_lastTopRow = -1;
    double m_lastTopEdge = 0;
    QSizeF m_seenSize;
    bool m_rebase = false;
    bool m_placing = false; // toEnd is moving the list
    double m_seenContentY = 0;
    double m_seenOriginY = 0;
    int m_highlightRow = -1;
    // An older page in front: the row in view and its distance from the view's top, kept across the insert.
    int m_anchorRow = -1;
    double m_anchorOffset = 0; // the row's lower edge below the view's top
    int m_heldRow = -1; // the kept row after the insert, until the view is moved
    double m_heldContentY = 0;
    util::TimerHandle m_idle; // on the state's clock
    QTimer m_refill;
    QVariantAnimation m_scroll;
    bool m_scrollToEnd = false; // the running scroll goes to the newest row, wherever that ends up
    bool m_endAfterDrop = false; // the jump button gave the window up: the newest rows come in its place
    bool m_endQueued = false;
    bool m_cacheQueued = false;
    // Raised around the emit of the list's state (at the newest, the pill, the top row): a move the view makes
    // meanwhile, as an animation step that change set off, is answered after it (m_moveQueued), not inside
    // the bindings still taking it in.
    int m_notifying = 0;
    bool m_moveQueued = false;
    int m_fullCache = -1; // the view's own cache of rows made ahead, in pixels
};

} // namespace conversation
