#pragma once

#include <QString>

namespace crypto {

// One poll option text carried inside an inner payload.
struct E2eePollOption
{
    QString id;
    QString text;
    bool operator==(const E2eePollOption &) const = default;
};

} // namespace crypto
