#pragma once

#include "models/MediaFile.h"

#include <QUrl>

#include <optional>

namespace common {

// A dropped local file as a file to send; none for folders, unreadable files and anything not local.
std::optional<model::MediaFile> droppedFile(const QUrl &url);

} // namespace common
