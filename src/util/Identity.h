#pragma once

#include <QString>

namespace util {

// Fallback look of a person or chat without a stored one, derived from its name.
struct Identity
{
    QString gradient; // gradient notation
    QString initials;
    QString light; // "#rrggbb", lower case

    bool operator==(const Identity &other) const = default;
};

Identity displayFor(const QString &name);
int identityPaletteIndex(const QString &name);
QString identityInitials(const QString &name);
QString identityLighten(const QString &hexColor);

} // namespace util
