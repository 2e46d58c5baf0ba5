/*
 * Declares the state that QML reads for message jumps, date jumps and the in-chat search. Two
 * signals feed its properties: jumpChanged covers the target, highlight, calendar and date, and
 * searchChanged covers the query and its hits. The stores and the context are held by reference,
 * so they must outlive this object.
 */
#pragma once

#include "state/stores/OverlayState.h"
#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

class ChatStore;
class HistoryState;
class OverlayState;
class StateContext;

// Jumps to one message of the open chat (reply quotes, the pinned bar, search hits, the date calendar) and the
// in-chat search. The state publishes a target and a highlight; the message list scrolls and consumes it.
class JumpState : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString jumpTarget READ jumpTargetText NOTIFY jumpChanged)
    Q_PROPERTY(QString highlightId READ highlightText NOTIFY jumpChanged)
    Q_PROPERTY(bool calendarOpen READ calendarOpen NOTIFY jumpChanged)
    Q_PROPERTY(QString calendarStartDay READ calendarStartDay NOTIFY jumpChanged)
    Q_PROPERTY(QString jumpDate READ jumpDate NOTIFY jumpChanged)
    Q_PROPERTY(quint64 jumpDateSeq READ jumpDateSeq NOTIFY jumpChanged)
    Q_PROPERTY(bool inChatSearchOpen READ inChatSearchOpen NOTIFY searchChanged)
    Q_PROPERTY(QString inChatQuery READ inChatQuery WRITE setInChatQuery NOTIFY searchChanged)
    Q_PROPERTY(int inChatHitIndex READ inChatHitIndex NOTIFY searchChanged)
    Q_PROPERTY(int inChatHitCount READ inChatHitCount NOTIFY searchChanged)
public:
    JumpState(
        StateContext &ctx, ChatStore &chats, HistoryState &history, OverlayState &overlays, QObject *parent = nullptr);

    // C++ callers see whether a value is set; the Text getters below give QML an empty string for
    // none.
    const std::optional<QString> &jumpTarget() const { return m_target; }
    const std::optional<QString> &highlightId() const { return m_highlight; }
    QString jumpTargetText() const { return m_target.value_or(QString()); }
    QString highlightText() const { return m_highlight.value_or(QString()); }
    void setJumpTarget(std::optional<QString> target);
    // The view passes back the target it handled; another value leaves the state untouched.
    Q_INVOKABLE void consumeJump(const QString &target);
    void setHighlight(std::optional<QString> id);
    Q_INVOKABLE bool historySettled(const QString &chatId) const;

    Q_INVOKABLE void jumpToReplyTarget(const QString &messageId);
    Q_INVOKABLE void jumpToPinned();
    // The strings are taken by value because the coroutine may still need them after the caller's
    // own are gone.
    QCoro::Task<> ensureJumpTargetLoaded(QString chatId, QString messageId);
    bool messageInChat(const QString &chatId, const QString &messageId) const;
    // Pages backwards until `untilId` is loaded, or the oldest loaded message is from before `untilDay`
    // (every page when both are empty), or the history ends.
    QCoro::Task<> loadFullHistory(QString chatId, QString untilId = {}, QString untilDay = {});
    const QSet<QString> &jumpLoading() const { return m_jumpLoading; }

    bool calendarOpen() const { return m_calendarOpen; }
    const QString &calendarStartDay() const { return m_calendarDay; }
    const QString &jumpDate() const { return m_jumpDate; }
    // Compare this, not the day, to notice a date jump: two jumps may name the same day.
    quint64 jumpDateSeq() const { return m_jumpDateSeq; }
    Q_INVOKABLE void openDateCalendar(const QString &day);
    Q_INVOKABLE void closeDateCalendar();
    Q_INVOKABLE void requestJumpToDate(const QString &day);

    bool inChatSearchOpen() const { return m_searchOpen; }
    const QString &inChatQuery() const { return m_query; }
    const QList<int> &inChatHits() const { return m_hits; }
    int inChatHitIndex() const { return m_hitIndex; }
    int inChatHitCount() const { return int(m_hits.size()); }
    Q_INVOKABLE void openChatSearch();
    Q_INVOKABLE void openChatSearchWith(const QString &query);
    Q_INVOKABLE void closeChatSearch();
    Q_INVOKABLE void setInChatQuery(const QString &query);
    Q_INVOKABLE void nextMatch();
    Q_INVOKABLE void prevMatch();

    void clearSession();

    // A jump waits 12 seconds for its message before the guard withdraws target and highlight.
    static constexpr int kHighlightGuardMs = 12000;
    // Messages asked for per request: a target 150 messages before the oldest loaded one needs
    // three full pages.
    static constexpr int kJumpPageSize = 60;

    // The in-chat search bar is an overlay of its own.
    bool overlayOpen(Overlay rank) const override { return rank == Overlay::ChatSearch && m_searchOpen; }
    // Closing through the overlay stack takes the same path as closeChatSearch, so the query, hits
    // and highlight go too.
    void closeOverlay(Overlay rank) override
    {
        if (rank == Overlay::ChatSearch)
            closeChatSearch();
    }

signals:
    void jumpChanged();
    void searchChanged();

private:
    void jumpTo(const QString &messageId);
    void applyInChatHighlight();
    QCoro::Task<> jumpToDateAfterLoad(QString chatId, QString day);

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    OverlayState &m_overlays;
    // A one-time request to scroll, emptied by consumeJump, while m_highlight stays to mark the
    // row.
    std::optional<QString> m_target;
    std::optional<QString> m_highlight;
    // Loads now running, as chatId:messageId.
    QSet<QString> m_jumpLoading;
    // Kept so that clearSession can cancel guards that have not fired.
    QList<util::TimerHandle> m_guards;
    bool m_calendarOpen = false;
    QString m_calendarDay;
    QString m_jumpDate;
    quint64 m_jumpDateSeq = 0;
    bool m_searchOpen = false;
    QString m_query;
    // Indexes into the active chat's message list, newest first, as found when the query was last
    // set.
    QList<int> m_hits;
    // A position in m_hits, not in the message list; -1 when there are no hits.
    int m_hitIndex = -1;
    // Raised by clearSession; a coroutine that finds another value after a wait gives up.
    quint64 m_generation = 0;
};

} // namespace state
