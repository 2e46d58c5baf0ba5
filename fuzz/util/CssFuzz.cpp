// Colour and gradient strings from stored data: any text must give a colour, never a crash.
#include "util/Css.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QColor c = util::Css::color(text);
    if (!c.isValid())
        __builtin_trap();
    const util::CssGradient g = util::Css::linear(text);
    if (g.colors.isEmpty() || (!g.stops.isEmpty() && g.stops.size() != g.colors.size()))
        __builtin_trap();
    g.sample(0.5);
    return 0;
}
