#pragma once

#include <QString>

namespace auth {

// The line-icon font of the auth screens (family "lucide"), compiled in as a resource and registered with
// the font database on the first call; later calls only answer. False when the font is not in this build.
bool loadIconFont();
inline constexpr char kIconFontFamily[] = "lucide";

} // namespace auth
