#pragma once

#include "crypto/PreKeyBundle.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace services {

// The devices of the directory's 200 answer ({"devices": [...]}), in the order given; incomplete
// entries are skipped. A non-empty error means the whole answer is unusable (and the list is empty).
// Coroutine-free, so the fuzz build takes it as it is.
QList<crypto::E2eeDeviceBundle> parseE2eeDevices(const QByteArray &body, QString *error);

} // namespace services
