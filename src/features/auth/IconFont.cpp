#include "IconFont.h"

#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIconFont, "app.auth.iconfont")

namespace auth {

bool loadIconFont()
{
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/lucide.ttf"));
        if (id < 0) {
            qCWarning(lcIconFont) << "icon font missing from this build; run scripts/setup.sh";
            return false;
        }
        return QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kIconFontFamily));
    }();
    return loaded;
}

} // namespace auth
