#pragma once

#include "crypto/E2eePollOption.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {
struct Message;
struct ForwardInfo;
struct PollData;
struct ReplyQuote;
} // namespace model

namespace crypto {

// The opened plaintext of an encrypted message: plain text, or "e2j:" and a JSON payload that also
// carries the reply quote, the poll texts and the forward origin.
class E2eeInner
{
public:
    QString text;
    std::optional<QString> replyText;
    std::optional<QString> pollQuestion;
    std::optional<QList<E2eePollOption>> pollOptions;
    std::optional<QString> forwardName;
    std::optional<QString> forwardId;

    // Never fails: anything malformed is the plain payload of the whole text.
    static E2eeInner decode(const QString &plaintext);
    static E2eeInner fromParts(const QString &text, const std::optional<model::ForwardInfo> &forwarded,
        const std::optional<model::PollData> &poll, const std::optional<model::ReplyQuote> &reply);
    static bool isWrapped(const QString &text);

    // Writes the payload onto a message in place; absent fields leave the message's own alone.
    void applyTo(model::Message &message) const;

    bool operator==(const E2eeInner &) const = default;
};

} // namespace crypto
