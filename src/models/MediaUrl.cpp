/*
 * Sorts addresses by prefix alone: isRemoteUrl asks only for "http", while isHostedMediaUrl wants
 * the scheme with "://" or a leading "/".
 */
#include "models/MediaUrl.h"

namespace model {

bool isRemoteUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http"));
}

bool isHostedMediaUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))
        || text.startsWith(QLatin1Char('/'));
}

bool isRemoteOrBlobUrl(const QString &text)
{
    return isRemoteUrl(text) || text.startsWith(QLatin1String("blob:"));
}

} // namespace model
