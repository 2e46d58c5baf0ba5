#pragma once

#include "models/Message.h"

#include <QString>

namespace state {

// A message's key for the selection and the removal: its id, or for a message the service has not confirmed
// yet a key of its record. Unlike a list position it names the same message after an older page went in above.
inline QString messageKey(const model::Message &message)
{
    if (message.id && !message.id->isEmpty())
        return *message.id;
    return QStringLiteral("loc:") + QString::number(quintptr(&message), 16);
}

// The record a local key was made of, for lookups by identity only: it may be gone, so it is never read.
inline const model::Message *localKeyRecord(const QString &key)
{
    if (!key.startsWith(QLatin1String("loc:")))
        return nullptr;
    bool ok = false;
    const quintptr at = quintptr(key.mid(4).toULongLong(&ok, 16));
    return ok ? reinterpret_cast<const model::Message *>(at) : nullptr;
}

} // namespace state
