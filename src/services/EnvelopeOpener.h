#pragma once

#include "gen/Wire.h"

#include <QCoro/QCoroTask>

namespace services {

// Opens the encrypted texts of live envelopes, one at a time in the order asked.
class EnvelopeOpener
{
public:
    virtual ~EnvelopeOpener() = default;
    // Whether the envelope carries a text this opener would open; false while it can open nothing.
    virtual bool wantsToOpen(const wire::Envelope &envelope) const = 0;
    // The envelope with its texts opened, or with the placeholder where they do not open. Throws only
    // when the opener is gone.
    virtual QCoro::Task<wire::Envelope> open(wire::Envelope envelope) = 0;
};

} // namespace services
