#pragma once

#include <QImageReader>
#include <QString>

#include <memory>

namespace widgets {

// A reader of the picture file at `path` (a resource or local path). A file Qt decodes itself (PNG, BMP, the
// PBM family, XBM, XPM) is read by its suffix alone: a plain QImageReader first asks every image-format plugin
// whether it takes the format, which loads all of them and the libraries behind them (a dozen, about 1 MiB) for
// the first picture of the process, before any screen needs one of theirs. Other files get a plain reader.
std::unique_ptr<QImageReader> pictureReader(const QString &path);

} // namespace widgets
