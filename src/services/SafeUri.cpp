#include "services/SafeUri.h"

namespace services {

std::optional<QUrl> safeExternalUri(const QString &text, const QSet<QString> &extraSchemes)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || extraSchemes.contains(scheme))
        return url;
    return std::nullopt;
}

} // namespace services
