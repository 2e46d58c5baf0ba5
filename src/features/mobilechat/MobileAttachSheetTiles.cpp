/*
 * Builds the tile list afresh on each read from a fixed table whose last entry is the poll, so a
 * shorter count is enough to drop it. Changing the flag emits the signal that makes bindings read
 * the list again.
 */
#include "features/mobilechat/MobileAttachSheetTiles.h"

namespace mobilechat {

void MobileAttachSheetTiles::setPollAllowed(bool on)
{
    if (m_pollAllowed != on) {
        m_pollAllowed = on;
        emit tilesChanged();
    }
}

QVariantList MobileAttachSheetTiles::tiles() const
{
    struct Tile
    {
        const char *source;
        const char *label;
        const char *icon;
    };
    static const Tile kAll[] = {
        {"gallery", "Галерея",
            "M19 3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2V5a2 2 0 0 0-2-2ZM8.5 8.5h.01M21 15l-5-5L5 21"},
        {"file", "Файл", "M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8ZM14 2v6h6"},
        {"audio", "Аудио", "M9 18V5l12-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0ZM21 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z"},
        {"poll", "Опрос", "M6 20v-6M12 20V4M18 20V10"},
    };
    const int count = m_pollAllowed ? 4 : 3;
    QVariantList out;
    // `wide` marks the last tile of an odd count: with 3 tiles, i = 2 gets it; with 4, none does.
    for (int i = 0; i < count; ++i)
        out << QVariantMap{{QStringLiteral("source"), QString::fromLatin1(kAll[i].source)},
            {QStringLiteral("label"), QString::fromUtf8(kAll[i].label)},
            {QStringLiteral("icon"), QString::fromLatin1(kAll[i].icon)},
            {QStringLiteral("wide"), count % 2 == 1 && i == count - 1}};
    return out;
}

} // namespace mobilechat
