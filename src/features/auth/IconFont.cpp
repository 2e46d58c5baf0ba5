#include "IconFont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QResource>

Q_LOGGING_CATEGORY(lcIconFont, "app.auth.iconfont")

namespace auth {

bool loadIconFont()
{
    static const bool loaded = [] {
        // The font is stored uncompressed (see CMakeLists.txt) and handed over where it lies in the program:
        // registered from a resource path, Qt would read the whole 1 MB file into memory again for every
        // thread's font engine (three copies, about 6 MiB, for the handful of icons the card shows).
        const QResource resource(QStringLiteral(":/assets/fonts/lucide.ttf"));
        if (!resource.isValid()) {
            qCWarning(lcIconFont) << "icon font missing from this build; run scripts/setup.sh";
            return false;
        }
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) {
            qCWarning(lcIconFont) << "icon font could not be registered";
            return false;
        }
        return QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kIconFontFamily));
    }();
    return loaded;
}

} // namespace auth
