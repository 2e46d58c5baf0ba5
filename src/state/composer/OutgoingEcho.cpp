/*
 * Builds the local copy of an outgoing message, merges it with the stored message once the service
 * has answered, and turns a refusal into words for the failed bubble. The echo starts without an
 * id; adoptStoredEcho either gives it one or removes it in favour of the copy already shown.
 */
#include "state/composer/OutgoingEcho.h"

#include "l10n/L10n.h"

#include "state/StateContext.h"
#include "state/stores/MessageStore.h"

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
    // An answer without an id leaves nothing to match or adopt, so the echo stays as it is.
    if (!stored.id || stored.id->isEmpty())
        return true;
    // Tested before the id is adopted, or two records of the chat would carry the same one.
    if (msgs.containsId(chatId, *stored.id)) {
        msgs.removeRecord(chatId, echo.get());
        return false;
    }
    echo->id = stored.id;
    // Order and time are replaced by positive values only; otherwise the echo keeps its own.
    if (stored.seq > 0)
        echo->seq = stored.seq;
    if (stored.timeUnix > 0)
        echo->timeUnix = stored.timeUnix;
    return true;
}

QString sendRefusalText(const services::Result<model::Message> &refusal)
{
    // The service's words for the refusals a user can act on; the first row that matches names it.
    struct Row
    {
        services::Status status;
        const char *said; // part of the service's text, lower case; empty: any
        const char *shown;
    };
    static const Row rows[] = {
        {services::Status::InvalidInput, "longer than", "сообщение слишком длинное"},
        {services::Status::PermissionDenied, "писать пока нельзя", "писать пока нельзя"},
        {services::Status::PermissionDenied, "timed out", "вы в тайм-ауте"},
        {services::Status::PermissionDenied, "", "нет права писать здесь"},
        {services::Status::RateLimited, "slowmode:", "медленный режим"},
    };
    const QString said = refusal.message.toLower();
    for (const Row &row : rows) {
        // An empty part is contained in any text, so that row catches the remaining
        // PermissionDenied answers and has to follow the more specific ones. "You are timed out"
        // stops at the third row, before it.
        if (row.status == refusal.status && said.contains(QString::fromUtf8(row.said)))
            return l10n::tr(QString::fromUtf8(row.shown));
    }
    return {};
}

} // namespace state
