#pragma once

#include "models/Json.h"
#include "models/ReplyQuote.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace state {

class StateContext;

// A text sent from this device and not yet acknowledged by the service.
struct OutboxEntry
{
    QString clientId; // the message's own id: a repeat of it is answered with the stored message
    QString chatId;
    QString text;
    std::optional<model::ReplyQuote> reply;
    QString threadRootId;

    model::Json toJson() const;
    static std::optional<OutboxEntry> fromJson(const model::Json &json);
};

// The account's outbox: a text goes in at Enter, before it is sent, and out when the service has it or refuses
// it (the bubble then stays, failed). A process killed in between finds it on its next start and sends it again
// under the same client id, so it arrives once.
class Outbox
{
public:
    explicit Outbox(StateContext &ctx);

    // A new client id for a message.
    static QString newClientId();

    // Kept by the store before this returns.
    void add(OutboxEntry entry);
    void remove(const QString &clientId);
    bool holds(const QString &clientId) const;
    // Ends once what was added is on the disk for good.
    QCoro::Task<> settle();
    // The entries of an earlier run the store held when this outbox first used it, once.
    std::vector<OutboxEntry> takeEarlier();
    // Forgets everything (sign-out; the store's files go with the account's other files).
    void clear();

private:
    // The stored entries come first: a write never drops those of an earlier run.
    void readStored();
    void write();

    StateContext &m_ctx;
    std::vector<OutboxEntry> m_entries;
    std::vector<OutboxEntry> m_earlier;
    bool m_read = false;
};

} // namespace state
