#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace rtc {
class Participant;
}

namespace calls {

class LiveKitRoom;

// One tile of the call view: a participant's camera (or avatar) or its running screen share.
struct CallTileSpec
{
    rtc::Participant *participant = nullptr;
    bool screen = false;

    // "cam:" or "screen:" and the identity: the tile's identity across layouts, focus and menus.
    QString key() const;
};

// One camera tile per participant (local first, remotes by join time), then one screen tile per sharer.
QList<CallTileSpec> buildTileSpecs(const LiveKitRoom &room);
// "Вы" for oneself; anyone else by name, or by identity when the name is empty.
QString tileName(const LiveKitRoom &room, const rtc::Participant *participant);

struct GridDims
{
    int columns = 1;
    int rows = 1;
    bool operator==(const GridDims &) const = default;
};

constexpr double kGridGap = 10;

// The arrangement whose gap-less tiles are largest; near-ties go to more columns.
GridDims gridDims(int count, double width, double height);
// The tile of one cell: the whole box for 1×1, else 9:16 in a box at least as tall as wide, 16:9 otherwise.
QSizeF tileSide(int columns, int rows, double width, double height, double gap = 0);
QSizeF tileSizeFor(int count, double width, double height);
// Where tile `index` of `count` sits: rows flow left to right, each row and the block of rows centred.
QRectF tileRect(int index, int count, double width, double height);

} // namespace calls
