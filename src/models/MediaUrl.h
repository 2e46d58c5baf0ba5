#pragma once

#include <QString>

namespace model {

// What kind of address a media reference is. Pure text checks: nothing after the prefix is validated.
// Case matters: "HTTP://" is not remote.
bool isRemoteUrl(const QString &text);
// "http://", "https://" or a server-relative path ("/media/...").
bool isHostedMediaUrl(const QString &text);
bool isRemoteOrBlobUrl(const QString &text);

} // namespace model
