#pragma once

#include <QString>

namespace model {

// A candidate for inviting into the current call, taken from a one-to-one chat.
struct Person
{
    QString id; // the chat's id
    QString name;
    QString av;
    QString txt;
    QString status;

    bool operator==(const Person &) const = default;
};

} // namespace model
