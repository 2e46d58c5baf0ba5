/*
 * Turns a room's participants into an ordered list of tiles and lays those tiles out in a box.
 * Layout takes two steps: gridDims ranks column counts by calling tileSide without gaps, then
 * tileSizeFor and tileRect call tileSide with kGridGap for the size in use. Both start from the
 * same gridDims result, so they agree for one count and box, up to tileRect's whole pixels.
 */
#include "features/calls/CallTileSpec.h"

#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>

namespace calls {

QString CallTileSpec::key() const
{
    // Without a participant the key is the bare prefix, such as "cam:".
    const QString id = participant ? participant->identity() : QString();
    return (screen ? QStringLiteral("screen:") : QStringLiteral("cam:")) + id;
}

QList<CallTileSpec> buildTileSpecs(const LiveKitRoom &room)
{
    const QList<rtc::Participant *> people = room.participants();
    QList<CallTileSpec> specs;
    specs.reserve(people.size());
    for (rtc::Participant *p : people)
        specs << CallTileSpec{p, false};
    // A second pass puts the screens after the last camera: A and B with B sharing give cam A, cam
    // B, screen B.
    for (rtc::Participant *p : people) {
        if (room.screenTrackOf(p))
            specs << CallTileSpec{p, true};
    }
    return specs;
}

QString tileName(const LiveKitRoom &, const rtc::Participant *participant)
{
    if (!participant)
        return {};
    if (participant->isLocal())
        return l10n::tr(QStringLiteral("Вы"));
    const QString name = participant->name();
    return name.isEmpty() ? participant->identity() : name;
}

GridDims gridDims(int count, double width, double height)
{
    if (count <= 1)
        return {};
    if (width <= 0 || height <= 0) {
        // A box without area can't rank arrangements, so the grid goes near square: 5 tiles give
        // ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows.
        const int columns = int(std::ceil(std::sqrt(double(count))));
        return {columns, (count + columns - 1) / columns};
    }
    GridDims best{count, 1};
    double bestArea = -1;
    for (int columns = count; columns >= 1; --columns) {
        const int rows = (count + columns - 1) / columns;
        const QSizeF tile = tileSide(columns, rows, width, height);
        const double area = tile.width() * tile.height();
        // Two tiles in 1600×900 measure 800×450 both side by side and stacked. Side by side is
        // tried first, and the margin keeps rounding noise from unseating it.
        if (area > bestArea + 0.001) {
            best = {columns, rows};
            bestArea = area;
        }
    }
    return best;
}

QSizeF tileSide(int columns, int rows, double width, double height, double gap)
{
    const double availableWidth = width - (columns - 1) * gap;
    const double availableHeight = height - (rows - 1) * gap;
    if (columns == 1 && rows == 1)
        return {std::max(0.0, availableWidth), std::max(0.0, availableHeight)};
    const double ratio = height >= width ? 0.5625 : 16.0 / 9.0;
    double tileWidth = availableWidth / columns;
    double tileHeight = tileWidth / ratio;
    // Stacked in 1600×900, two full-width tiles would need 1800 of height, so the height becomes
    // 450 and the width follows as 800.
    if (tileHeight * rows > availableHeight) {
        tileHeight = availableHeight / rows;
        tileWidth = ratio * tileHeight;
    }
    return {std::max(0.0, tileWidth), std::max(0.0, tileHeight)};
}

QSizeF tileSizeFor(int count, double width, double height)
{
    const GridDims dims = gridDims(count, width, height);
    return tileSide(dims.columns, dims.rows, width, height, kGridGap);
}

QRectF tileRect(int index, int count, double width, double height)
{
    if (count <= 0 || index < 0 || index >= count)
        return {};
    const GridDims dims = gridDims(count, width, height);
    const QSizeF tile = tileSide(dims.columns, dims.rows, width, height, kGridGap);
    const int row = index / dims.columns;
    const int column = index % dims.columns;
    // The last row may be short and is centred by its own width: with 5 tiles in 3 columns, row 1
    // holds min(3, 5 - 3) = 2.
    const int inRow = std::min(dims.columns, count - row * dims.columns);
    const double rowWidth = inRow * tile.width() + (inRow - 1) * kGridGap;
    const double blockHeight = dims.rows * tile.height() + (dims.rows - 1) * kGridGap;
    const double x = (width - rowWidth) / 2 + column * (tile.width() + kGridGap);
    const double y = (height - blockHeight) / 2 + row * (tile.height() + kGridGap);
    // On whole pixels: at fractions the two renderers ended a tile's edge and its speaking ring a pixel apart.
    return {std::round(x), std::round(y), std::floor(tile.width()), std::floor(tile.height())};
}

} // namespace calls
