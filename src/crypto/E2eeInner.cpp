/*
 * Carries a message's private parts between the model and the decrypted payload: the mark, then a
 * JSON object with the text, reply, poll and forward under one-letter keys. decode() reads such a
 * payload, fromParts() fills the same structure from model objects, and applyTo() lays it over a
 * message. Optional fields left unset mean that the message keeps what it has; the text is the
 * exception and is always replaced.
 */
#include "crypto/E2eeInner.h"

#include "models/ForwardInfo.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/ReplyQuote.h"

#include "util/JsonText.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace crypto {

using Json = nlohmann::ordered_json;

namespace {

const QString kMark = QStringLiteral("e2j:");

// Thrown by textMember() and caught in decode(), so one member of the wrong type gives up the
// whole payload.
struct Malformed
{ };

// A text member: absent or null gives nothing, any other type makes the payload malformed.
std::optional<QString> textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw Malformed{};
    return util::textFromUtf8(it->get_ref<const std::string &>());
}

// An option field: missing or null is empty, a text as it is, anything else its JSON text form.
QString looseText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return util::textFromUtf8(it->get_ref<const std::string &>());
    // A numeric option id 3 becomes the text "3", which applyTo() can then match against the
    // poll's ids.
    return util::textFromUtf8(it->dump());
}

} // namespace

bool E2eeInner::isWrapped(const QString &text)
{
    return text.startsWith(kMark);
}

E2eeInner E2eeInner::decode(const QString &plaintext)
{
    // The fallback for each failure below: the whole plaintext as the text, mark included.
    E2eeInner plain;
    plain.text = plaintext;
    if (!isWrapped(plaintext))
        return plain;

    const QByteArray utf8 = plaintext.mid(kMark.size()).toUtf8();
    const std::optional<Json> parsed = util::parseJsonText<Json>(utf8);
    if (!parsed || !parsed->is_object())
        return plain;
    const Json &json = *parsed;
    try {
        // Filled apart from the fallback, so fields read before a Malformed are dropped with it.
        E2eeInner inner;
        // A "p" that is no object is ignored, as with {"p": 5}, but {"p": {"q": 5}} is malformed
        // and returns the fallback.
        if (const auto p = json.find("p"); p != json.end() && p->is_object()) {
            inner.pollQuestion = textMember(*p, "q");
            if (const auto o = p->find("o"); o != p->end() && o->is_array()) {
                QList<E2eePollOption> options;
                for (const Json &item : *o) {
                    // Items that are no objects are left out: [{"i": 1, "t": "Yes"}, 7] gives one
                    // option.
                    if (item.is_object())
                        options.push_back({looseText(item, "i"), looseText(item, "t")});
                }
                inner.pollOptions = options;
            }
        }
        if (const auto f = json.find("f"); f != json.end() && f->is_object()) {
            inner.forwardName = textMember(*f, "n");
            inner.forwardId = textMember(*f, "i");
        }
        inner.text = textMember(json, "b").value_or(QString());
        inner.replyText = textMember(json, "r");
        return inner;
    } catch (const Malformed &) {
        return plain;
    }
}

E2eeInner E2eeInner::fromParts(const QString &text, const std::optional<model::ForwardInfo> &forwarded,
    const std::optional<model::PollData> &poll, const std::optional<model::ReplyQuote> &reply)
{
    E2eeInner inner;
    inner.text = text;
    // An empty quote stays unset, so applyTo() does not overwrite the message's own reply text.
    if (reply && !reply->text.isEmpty())
        inner.replyText = reply->text;
    if (poll) {
        inner.pollQuestion = poll->question;
        QList<E2eePollOption> options;
        for (const auto &option : poll->options)
            options.push_back({option.id, option.text});
        inner.pollOptions = options;
    }
    if (forwarded) {
        inner.forwardName = forwarded->fromName;
        inner.forwardId = forwarded->fromId;
    }
    return inner;
}

void E2eeInner::applyTo(model::Message &message) const
{
    // An empty payload text clears the message's text instead of leaving the old one standing.
    message.text = text.isEmpty() ? std::nullopt : std::optional<QString>(text);

    if (replyText) {
        // Starts from a fresh quote and keeps just the name and message id; a message without a
        // reply gets one holding the text alone.
        model::ReplyQuote quote;
        if (message.reply) {
            quote.name = message.reply->name;
            quote.msgId = message.reply->msgId;
        }
        quote.text = *replyText;
        message.reply = quote;
    }

    // The payload can reword a poll but not add one. With message options a and b and payload
    // options a "Yes", a "No" and c "Maybe", a becomes "No", b keeps its text and c is ignored.
    if (pollQuestion && message.poll) {
        message.poll->question = *pollQuestion;
        QHash<QString, QString> byId;
        for (const auto &option : pollOptions.value_or(QList<E2eePollOption>()))
            byId.insert(option.id, option.text); // a later duplicate wins
        for (auto &option : message.poll->options) {
            if (const auto it = byId.constFind(option.id); it != byId.cend())
                option.text = *it;
        }
    }

    // A forward needs a name: an id alone changes nothing, and a name replaces the old forward
    // whole.
    if (forwardName && !forwardName->isEmpty())
        message.forwarded = model::ForwardInfo{*forwardName, forwardId};
}

} // namespace crypto
