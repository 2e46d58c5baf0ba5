#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {

// The whole content of a local music file of at most 64 MiB, read on a worker; none otherwise.
QCoro::Task<std::optional<QByteArray>> readLocalCoverFile(QString path);

} // namespace services
