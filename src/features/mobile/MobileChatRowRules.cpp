/*
 * Holds the arithmetic for swiping a chat row, where offsets run from 0 leftwards into negatives,
 * and the row sizes.
 */
#include "features/mobile/MobileChatRowRules.h"

#include <algorithm>

namespace mobile {

double MobileChatRowRules::dragTo(double offset, double dx)
{
    return std::clamp(offset + dx, kLimit, 0.0);
}

bool MobileChatRowRules::endsOpen(double offset, double velocity)
{
    if (velocity < -kFling)
        return true;
    if (velocity > kFling)
        return false;
    // A slow release opens only beyond one button's width: -77 opens, -76 closes.
    return offset < -kButton;
}

double MobileChatRowRules::panelWidth(double offset)
{
    // Pulling past the open position does not widen the panel: -182 gives 152.
    return std::clamp(-offset, 0.0, -kOpen);
}

QVariantMap MobileChatRowRules::rowSize(int glassVariant)
{
    struct Size
    {
        int avatar, top, initials;
    };
    const Size size = glassVariant == 0 ? Size{42, 4, 16} : glassVariant == 2 ? Size{58, 12, 20} : Size{50, 8, 18};
    return {{QStringLiteral("avatar"), size.avatar}, {QStringLiteral("top"), size.top},
        {QStringLiteral("initials"), size.initials}};
}

} // namespace mobile
