#pragma once

#include <QString>

namespace model {

// A post suggested to a channel by a member.
struct SuggestionPost
{
    QString id;
    QString authorName;
    QString text;

    bool operator==(const SuggestionPost &) const = default;
};

} // namespace model
