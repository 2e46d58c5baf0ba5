#pragma once

#include <QString>

namespace model {

// One line of message context around a reported message.
struct StaffContextLineView
{
    QString sender;
    QString text;
    bool target = false;
};

} // namespace model
