#pragma once

#include <vector>

namespace conversation {

// The pixel size of one photo or video of an album; below 1 in either stands for a missing size.
struct AlbumSize
{
    int width = 0;
    int height = 0;
};

// One laid-out cell, relative to the album's top-left corner, in logical pixels.
struct AlbumRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const AlbumRect &) const = default;
};

// The mosaic of an album `width` wide: one item fills the width, two to four follow fixed patterns by their
// shapes, five or more (or a very wide one) go into two to four rows by a scored search. Past 12 items the first
// 12 are laid out so and the rest follow below in rows of up to three. Pure: the same input gives the same cells.
std::vector<AlbumRect> layoutAlbum(const std::vector<AlbumSize> &sizes, double width);

// The album's height: the lowest bottom edge.
double albumHeight(const std::vector<AlbumRect> &cells);

} // namespace conversation
