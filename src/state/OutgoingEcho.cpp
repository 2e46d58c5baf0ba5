/*
 * Builds the local copy of an outgoing message and later gives it the id, sequence and time of the
 * stored one.
 */
#include "state/OutgoingEcho.h"

#include "state/MessageStore.h"
#include "state/StateContext.h"

namespace state {

std::shared_ptr<model::Message> makeOutgoingEcho(StateContext &ctx, std::optional<model::ReplyQuote> reply)
{
    auto echo = std::make_shared<model::Message>();
    echo->out = true;
    echo->time = ctx.nowTime();
    echo->date = ctx.nowDate();
    echo->timeUnix = ctx.nowUnix();
    echo->reply = std::move(reply);
    return echo;
}

bool adoptStoredEcho(MessageStore &msgs, const QString &chatId, const std::shared_ptr<model::Message> &echo,
    const model::Message &stored)
{
    if (!stored.id || stored.id->isEmpty())
        return true;
    // The chat already holds this id, so keeping the echo would show the message twice; false
    // tells the caller that it was removed.
    if (msgs.containsId(chatId, *stored.id)) {
        msgs.removeRecord(chatId, echo.get());
        return false;
    }
    echo->id = stored.id;
    if (stored.seq > 0)
        echo->seq = stored.seq;
    if (stored.timeUnix > 0)
        echo->timeUnix = stored.timeUnix;
    return true;
}

} // namespace state
