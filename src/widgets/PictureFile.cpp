/*
 * Picks between a reader bound to the format its suffix names and one that detects it.
 */
#include "widgets/PictureFile.h"

#include <QFileInfo>

namespace widgets {

std::unique_ptr<QImageReader> pictureReader(const QString &path)
{
    static const QByteArrayList ownFormats{"png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!ownFormats.contains(suffix))
        return std::make_unique<QImageReader>(path);
    auto reader = std::make_unique<QImageReader>(path, suffix);
    // Detection off makes the suffix binding: the content is not tried against other formats.
    reader->setAutoDetectImageFormat(false);
    return reader;
}

} // namespace widgets
