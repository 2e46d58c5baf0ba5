/*
 * Combines its own tag map, filter and thread root with the open chat's messages and pin, and
 * offers the result to QML. Two signals cover it all: tagsChanged for tags, filter and thread
 * root, pinnedChanged for the bar. Computed lists are cached beside a Memo naming the inputs they
 * were built from, so a change of tags must raise the tag revision before it is signalled.
 */
#pragma once

#include "models/Message.h"
#include "models/ReplyQuote.h"
#include "state/stores/HistoryMerge.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace state {

class ChatStore;
class HistoryState;
class OverlayState;
class StateContext;

// Tags on saved messages with the filter of the saved-messages chat, the pinned-message bar of the open
// chat (dismissed per pinned message), and the comment count of an open thread.
class SavedTagsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString savedTagFilter READ savedTagFilterText NOTIFY tagsChanged)
    Q_PROPERTY(QStringList usedSavedTags READ usedSavedTags NOTIFY tagsChanged)
    Q_PROPERTY(bool hasPinned READ hasPinned NOTIFY pinnedChanged)
    // The pinned bar's line: the quote's author, ": " and its text.
    Q_PROPERTY(QString pinnedLine READ pinnedLine NOTIFY pinnedChanged)
    Q_PROPERTY(QString threadRootId READ threadRootId WRITE setThreadRootId NOTIFY tagsChanged)
public:
    SavedTagsState(
        StateContext &ctx, ChatStore &chats, HistoryState &history, OverlayState &overlays, QObject *parent = nullptr);

    const QMap<QString, QStringList> &savedTags() const { return m_tags; }
    Q_INVOKABLE void addSavedTagByIdx(int index, const QString &tag);
    Q_INVOKABLE void addSavedTag(const QString &messageId, const QString &tag);
    Q_INVOKABLE void removeSavedTag(const QString &messageId, const QString &tag);
    // An empty optional switches the filter off; the text variant below uses an empty string for
    // that.
    void setSavedTagFilter(std::optional<QString> tag);
    Q_INVOKABLE void setSavedTagFilterText(const QString &tag);
    const std::optional<QString> &savedTagFilter() const { return m_filter; }
    QString savedTagFilterText() const { return m_filter.value_or(QString()); }
    // An untagged message gives an empty list and gets no entry in the map.
    Q_INVOKABLE QStringList tagsFor(const QString &messageId) const { return m_tags.value(messageId); }
    // Not const, because a call may rebuild the cached result.
    QStringList usedSavedTags();
    // The reference points to the live list or to the cache, which a later call may refill; copy
    // the list to keep it.
    const MessageList &savedFilteredMsgs();
    QList<int> savedVisibleIndexes() const;
    bool isSavedActive() const;
    Q_INVOKABLE bool isSavedActiveNow() const { return isSavedActive(); }

    std::optional<QString> pinKey() const;
    bool pinnedDismissed() const;
    bool hasPinned() const;
    // Empty when the chat has no pin and also when its bar was dismissed.
    std::optional<model::ReplyQuote> pinned() const;
    QString pinnedLine() const
    {
        // A quote of "Hi" by "Anna" gives "Anna: Hi".
        const auto q = pinned();
        return q ? q->name + QStringLiteral(": ") + q->text : QString();
    }
    Q_INVOKABLE void dismissPinnedBar();
    Q_INVOKABLE void restorePinnedBar();

    const QString &threadRootId() const { return m_threadRootId; }
    void setThreadRootId(const QString &id);
    bool inThreadView(const model::Message &message) const;
    int threadCommentCount();
    // Picks the Russian plural form for n; the three words are passed in ready for use.
    static QString plural(qint64 n, const QString &one, const QString &few, const QString &many);

    void restore();
    void clearSession();

signals:
    void tagsChanged();
    // Also sent when the active chat changes, through the connection made in the constructor.
    void pinnedChanged();

private:
    void persist();
    const MessageList *activeList() const;

    // The inputs of a cached result. The cache is used only while all fields equal those of a
    // newly built key.
    struct Memo
    {
        // Starts at the largest value, so an unused memo does not match a revision counted up from
        // low numbers and the first request builds the result.
        quint64 msgs = ~0ULL;
        quint64 tags = 0;
        // Used by the thread count alone; the other two keys leave it at 0.
        qsizetype count = 0;
        QString chat;
        // The filter's tag or the thread's root id, depending on which result the key belongs to.
        QString extra;
        bool operator==(const Memo &) const = default;
    };

    // These four are held by reference and must outlive this object.
    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    OverlayState &m_overlays;
    QMap<QString, QStringList> m_tags;
    std::optional<QString> m_filter;
    // Keys made by pinKey(). They are kept in memory only and cleared with the session.
    QSet<QString> m_dismissed;
    QString m_threadRootId;
    Memo m_usedKey, m_filteredKey, m_threadKey;
    QStringList m_used;
    MessageList m_filtered;
    int m_threadCount = 0;
};

} // namespace state
