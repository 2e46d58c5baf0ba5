#pragma once

#include "models/Message.h"

#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace state {

// Messages are shared records: the list in memory, a running send and the open list model refer to the same
// object, so an echo that gets its id in place is seen everywhere. A deque: an older page goes in front without
// moving the history already loaded, so paging back costs what the page costs.
using MessagePtr = std::shared_ptr<model::Message>;
using MessageList = std::deque<MessagePtr>;

// "<chat id>\x1f<message id>": the key of a message hidden on this device.
QString hiddenMsgKey(const QString &chatId, const QString &msgId);

// The list without messages hidden on this device (messages without an id are never filtered). Returns the
// list itself when nothing is hidden.
MessageList withoutHidden(const QString &chatId, const MessageList &list, const QSet<QString> &hidden);

// Copies what the service may change after a message was first seen (text and edit mark, reactions, poll
// tallies, comment count, media addresses) onto the record in memory, keeping its local state. True when
// anything changed.
bool copyServerFields(model::Message &into, const model::Message &from);

// Sequence order where both messages are numbered, time order elsewhere, made into a strict weak order:
// numbered messages keep their sequence order and unnumbered ones are placed among them by time.
void sortMessages(MessageList &list);

// Merges a first page (already without hidden messages) into the history in memory. Known ids keep their
// record (with the page's server fields copied on), unacknowledged echoes stay, messages missing from the page
// stay only when newer than it (or unnumbered), then the list is sorted and copies of one channel post collapse.
// `changed` (when given) receives the kept records that the page changed in place, for the open list to redraw.
MessageList mergeHistoryPage(
    const MessageList &memory, const MessageList &page, std::vector<MessagePtr> *changed = nullptr);

// Of an older page (already without hidden messages), the messages not yet in memory by id or post key, in
// page order.
MessageList olderPageNew(const MessageList &memory, const MessageList &page);

// Delay before the n-th retry (1-based) of a history fetch: 500, 1000, 2000, 4000, 8000, 8000 ... ms.
qint64 historyRetryDelayMs(int attempt);

} // namespace state
