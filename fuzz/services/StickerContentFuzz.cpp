// Sticker content as other users send it: any bytes must give a checked result or a refusal, never a
// crash, and what passes must pass again unchanged in kind (the sanitised form is itself clean).
#include "services/stickers/StickerContent.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
#if defined(STICKER_FUZZ_WIRE)
    const auto checked = services::readStickerWire(
        QStringLiteral("cst:") + QString::fromUtf8(bytes), QStringLiteral("https://chat.example"));
    if (checked.sticker && checked.sticker->id.isEmpty())
        __builtin_trap();
#elif defined(STICKER_FUZZ_SVG)
    const auto clean = services::sanitizeSvg(bytes);
    // The sanitised picture reads again (escaping may grow it past the cap, which is a refusal, not a fault).
    if (clean.ok() && clean.bytes->size() <= services::kSvgMaxBytes && !services::sanitizeSvg(*clean.bytes).ok())
        __builtin_trap();
#elif defined(STICKER_FUZZ_LOTTIE)
    const auto lottie = services::checkLottie(bytes);
    if (lottie.ok() && lottie.bytes->size() <= services::kLottieMaxBytes && !services::checkLottie(*lottie.bytes).ok())
        __builtin_trap();
#endif
    return 0;
}
