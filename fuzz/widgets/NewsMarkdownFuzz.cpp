// News and legal texts through md4c: no crash, however deep or broken the mark-up, and an image
// block loads nothing or an https address (the article check's).
#include "widgets/Markdown.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const widgets::MdBlock &block : widgets::markdownBlocks(text)) {
        if (block.kind == widgets::MdBlock::Kind::Image && !block.src.isEmpty()
            && !block.src.startsWith(QLatin1String("https://")))
            __builtin_trap();
        if (block.kind == widgets::MdBlock::Kind::Paragraph)
            (void)widgets::spansToRichText(block.spans);
    }
    (void)widgets::spansToStyledText(widgets::markdownPreviewSpans(text));
    return 0;
}
