#pragma once

#include <QString>

namespace model {

// One person in the current call as shown.
struct Participant
{
    QString id; // "me" for the user
    QString name;
    bool mic = false;
    bool speaking = false;

    bool operator==(const Participant &) const = default;
};

} // namespace model
