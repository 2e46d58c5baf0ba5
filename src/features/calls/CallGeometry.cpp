/*
 * Forwards the geometry calls of QML bindings to the free functions of the same names, adding no
 * layout rules.
 */
#include "features/calls/CallGeometry.h"

#include "features/calls/CallTileSpec.h"

namespace calls {

QPoint CallGeometry::gridDims(int count, double width, double height)
{
    // The `calls::` qualifier picks the free function; the bare name would find this method
    // instead.
    const GridDims dims = calls::gridDims(count, width, height);
    return {dims.columns, dims.rows};
}

QSizeF CallGeometry::tileSizeFor(int count, double width, double height)
{
    return calls::tileSizeFor(count, width, height);
}

QRectF CallGeometry::tileRect(int index, int count, double width, double height)
{
    return calls::tileRect(index, count, width, height);
}

} // namespace calls
