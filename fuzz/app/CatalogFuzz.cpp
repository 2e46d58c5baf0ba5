// Imported translation catalogues (a file the user picks): any bytes decode to a catalogue or to none,
// translate through it, and an exported catalogue reads back as itself.
#include "l10n/L10n.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<l10n::Catalog> catalog = l10n::L10n::decodeImported(bytes);
    (void)l10n::L10n::decode(bytes);
    if (!catalog)
        return 0;
    l10n::L10n &l10n = l10n::L10n::I();
    l10n.reset();
    l10n.setCustom(*catalog, QStringLiteral("fuzz"));
    l10n.setLocale(QStringLiteral("custom"));
    l10n::CatalogEntries entries;
    for (auto it = catalog->constBegin(); it != catalog->constEnd(); ++it) {
        if (l10n.tr(it.key()) != it.value())
            __builtin_trap();
        entries.append({it.key(), it.value()});
    }
    (void)l10n.exportCatalog();
    const std::optional<l10n::Catalog> again = l10n::L10n::decodeImported(l10n::L10n::encodeCatalog(entries));
    if (!again || *again != *catalog)
        __builtin_trap();
    return 0;
}
