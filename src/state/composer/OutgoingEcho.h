#pragma once

#include "models/Message.h"
#include "models/ReplyQuote.h"
#include "services/result/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace state {

class MessageStore;
class StateContext;

// The sender's own copy of a message on its way: shown at once, stamped with the local time, until the
// service's answer gives it an id.
std::shared_ptr<model::Message> makeOutgoingEcho(StateContext &ctx, std::optional<model::ReplyQuote> reply);

// Gives the echo the stored message's id and order. When the live stream's copy of the same message is shown
// already, the echo gives way to it and is removed; returns whether the echo stays. The caller bumps the view.
bool adoptStoredEcho(MessageStore &msgs, const QString &chatId, const std::shared_ptr<model::Message> &echo,
    const model::Message &stored);

// Why the service refused a send, as the failed bubble says it; empty when it did not say why.
QString sendRefusalText(const services::Result<model::Message> &refusal);

} // namespace state
