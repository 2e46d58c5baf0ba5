// Message mark-up from peers: no crash, no empty segment, and links only with safe addresses.
#include "util/Markdown.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0; // well past the longest message; parsing is linear, so long inputs stay fast
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const util::MdSeg &seg : util::parseMarkdown(text)) {
        if (seg.text.isEmpty())
            __builtin_trap();
        if (seg.link && !util::safeScheme(*seg.link))
            __builtin_trap();
    }
    util::previewWithoutSpoilers(text);
    return 0;
}
