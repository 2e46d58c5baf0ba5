// Invite-link recognition over arbitrary message text.
#include "util/Handles.h"
#include "util/Identity.h"
#include "util/InviteLinks.h"
#include "util/SearchMatch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto slug = util::talvikSlugIn(text)) {
        // Any text that yields a slug must also pass mightContainTalvikLink; a quick test that
        // said no here would hide a real link.
        if (slug->size() < 3 || slug->size() > 64 || !util::mightContainTalvikLink(text))
            __builtin_trap();
        for (QChar c : *slug) {
            if (!(c.isDigit() || c == u'_' || (c.unicode() < 128 && c.isLetter())))
                __builtin_trap();
        }
    }
    // The results of these calls are dropped; they run only to show that arbitrary text does not
    // crash them.
    util::bareHandle(text);
    util::displayFor(text);
    util::snippet(text, text.left(3));
    return 0;
}
