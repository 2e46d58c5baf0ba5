#include "models/PollData.h"

#include "models/JsonReader.h"

#include <QDateTime>
#include <QHash>

namespace model {

Json PollData::toJson() const
{
    Json json = Json::object();
    json["question"] = jsonText(question);
    Json list = Json::array();
    for (const PollOption &option : options)
        list.push_back(option.toJson());
    json["options"] = std::move(list);
    if (showWhoVoted)
        json["show_who_voted"] = true;
    if (multiple)
        json["multiple"] = true;
    if (allowAdd)
        json["allow_add"] = true;
    if (allowRevote)
        json["allow_revote"] = true;
    if (quiz)
        json["quiz"] = true;
    if (!correctId.isEmpty())
        json["correct_id"] = jsonText(correctId);
    if (shuffle)
        json["shuffle"] = true;
    if (closed)
        json["closed"] = true;
    if (closesAt != 0)
        json["closes_at"] = closesAt;
    if (totalVoters != 0)
        json["total_voters"] = totalVoters;
    if (iVoted)
        json["i_voted"] = true;
    return json;
}

std::optional<PollData> PollData::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "PollData");
    PollData poll;
    poll.question = in.text("question");
    poll.options = in.objectList<PollOption>("options");
    poll.showWhoVoted = in.flag("show_who_voted");
    poll.multiple = in.flag("multiple");
    poll.allowAdd = in.flag("allow_add");
    poll.allowRevote = in.flag("allow_revote");
    poll.quiz = in.flag("quiz");
    poll.correctId = in.text("correct_id");
    poll.shuffle = in.flag("shuffle");
    poll.closed = in.flag("closed");
    poll.closesAt = in.number("closes_at");
    poll.totalVoters = in.number("total_voters");
    poll.iVoted = in.flag("i_voted");
    if (!in.finish(error))
        return std::nullopt;
    return poll;
}

bool PollData::isClosed() const
{
    return isClosedAt(QDateTime::currentMSecsSinceEpoch());
}

bool PollData::isClosedAt(qint64 nowMs) const
{
    return closed || (closesAt > 0 && nowMs >= closesAt);
}

bool PollData::isE2eeWireLabel(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Both characters are in the BMP, so code units are code points here.
    for (const QChar unit : text) {
        if (unit.unicode() != 0x2060 && unit.unicode() != 0x200B)
            return false;
    }
    return true;
}

void PollData::applyUpdate(PollData update, bool remote)
{
    // Closing is final: a copy that shows the poll still open was taken before it closed, and is late (a vote's
    // answer overtaken by the close, or a stream event behind it). Taking it would reopen the poll on screen,
    // with the counts of before.
    if (closed && !update.closed)
        return;
    struct Known
    {
        bool me = false;
        QString text;
    };
    QHash<QString, Known> known;
    for (const PollOption &option : std::as_const(options))
        known.insert(option.id, Known{option.me, option.text});
    const QString oldQuestion = question;

    options = std::move(update.options);
    for (PollOption &option : options) {
        const auto it = known.constFind(option.id);
        if (remote)
            option.me = it != known.cend() && it->me;
        // A label never replaces a text we could read; the server only has labels for encrypted polls.
        if (it != known.cend() && !it->text.isEmpty() && !isE2eeWireLabel(it->text) && !option.text.isEmpty()
            && isE2eeWireLabel(option.text))
            option.text = it->text;
    }

    if (!(isE2eeWireLabel(update.question) && !isE2eeWireLabel(oldQuestion)))
        question = update.question;

    closed = update.closed;
    allowAdd = update.allowAdd;
    totalVoters = update.totalVoters;
    if (remote) {
        iVoted = false;
        for (const PollOption &option : std::as_const(options))
            iVoted = iVoted || option.me;
    } else {
        iVoted = update.iVoted;
    }
}

} // namespace model
