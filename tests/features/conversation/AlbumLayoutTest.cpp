// The album mosaic at the width of a bubble: the fixed patterns, the row search and albums past 12 items.
#include "features/conversation/AlbumLayout.h"

#include <gtest/gtest.h>

#include <string>

using conversation::AlbumRect;
using conversation::AlbumSize;

namespace {

std::vector<AlbumSize> repeat(AlbumSize size, int n)
{
    // The parentheses pick the constructor that takes a count and a value, giving n copies of the
    // size.
    return std::vector<AlbumSize>(std::size_t(n), size);
}

// Turns the cells into text for the failure message, each as (x,y,width,height).
std::string show(const std::vector<AlbumRect> &cells)
{
    std::string out;
    for (const auto &c : cells)
        out += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.width) + ","
            + std::to_string(c.height) + ")";
    return out;
}

TEST(AlbumLayout, ExamplesAtWidth260)
{
    const AlbumSize sq{100, 100};
    const AlbumSize wide{1920, 1080};
    const AlbumSize tall{1080, 1920};
    struct Case
    {
        const char *name;
        std::vector<AlbumSize> sizes;
        std::vector<AlbumRect> cells;
    };
    // Neighbouring cells are 3 apart: two squares get (260 - 3) / 2 = 128.5 each, and 154 + 3 +
    // 103 fills 260. Where whole sizes do not divide evenly, the last cell is smaller, as in 85 +
    // 3 + 85 + 3 + 84 = 260. A single 400 by 300 picture keeps its proportions: 260 * 300 / 400 =
    // 195.
    const Case cases[] = {
        {"one 4:3", {{400, 300}}, {{0, 0, 260, 195}}},
        {"two squares", repeat(sq, 2), {{0, 0, 128.5, 129}, {131.5, 0, 128.5, 129}}},
        {"two 16:9 stacked", {wide, wide}, {{0, 0, 260, 129}, {0, 132, 260, 129}}},
        {"16:9 then 9:16", {wide, tall}, {{0, 0, 154, 87}, {157, 0, 103, 87}}},
        {"three squares", repeat(sq, 3), {{0, 0, 260, 170}, {0, 173, 128.5, 87}, {131.5, 173, 128.5, 87}}},
        {"four squares", repeat(sq, 4), {{0, 0, 154, 260}, {157, 0, 85, 85}, {157, 88, 85, 85}, {157, 176, 85, 84}}},
        {"five squares", repeat(sq, 5),
            {{0, 0, 129, 129}, {132, 0, 128, 129}, {0, 132, 85, 85}, {88, 132, 85, 85}, {176, 132, 84, 85}}},
        {"panorama and square", {{300, 100}, sq}, {{0, 0, 260, 95}, {0, 98, 260, 260}}},
        {"missing size counts as square", {{0, 50}, {100, 0}}, {{0, 0, 128.5, 129}, {131.5, 0, 128.5, 129}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(conversation::layoutAlbum(c.sizes, 260), c.cells)
            << c.name << ": " << show(conversation::layoutAlbum(c.sizes, 260));
    // An empty album gives no cells.
    EXPECT_TRUE(conversation::layoutAlbum({}, 260).empty());
}

TEST(AlbumLayout, TwelveSquaresMakeFourRowsOfThree)
{
    const auto cells = conversation::layoutAlbum(repeat({100, 100}, 12), 260);
    ASSERT_EQ(cells.size(), 12u);
    for (int row = 0; row < 4; ++row) {
        // Cells keep the order of the items, so row r starts at index 3r and ends at 3r + 2. The
        // first must touch the left edge and the last must end at 260.
        EXPECT_EQ(cells[std::size_t(row * 3)].x, 0);
        EXPECT_EQ(cells[std::size_t(row * 3 + 2)].x + cells[std::size_t(row * 3 + 2)].width, 260);
        EXPECT_EQ(cells[std::size_t(row * 3)].y, cells[std::size_t(row * 3 + 2)].y);
    }
    EXPECT_LT(cells[0].y, cells[3].y);
}

// Past 12 items: the first 12 as the mosaic, then rows of up to three; every item has a cell inside the width,
// none overlaps another and each further row starts below the one before.
TEST(AlbumLayout, AlbumsPastTwelveItemsContinueInRowsOfThree)
{
    // These leave 1, 38 and 188 items after the mosaic, so the final row holds one, two and two
    // cells.
    for (const int n : {13, 50, 200}) {
        std::vector<AlbumSize> sizes;
        // The sizes cycle through wide, tall and missing, so the further rows mix all three.
        for (int i = 0; i < n; ++i)
            sizes.push_back(i % 3 == 0 ? AlbumSize{1920, 1080} : i % 3 == 1 ? AlbumSize{1080, 1920} : AlbumSize{0, 0});
        const auto cells = conversation::layoutAlbum(sizes, 260);
        ASSERT_EQ(cells.size(), std::size_t(n));
        // Laying out the first 12 alone must give the same cells, so later items never disturb the
        // mosaic.
        const auto first12 = conversation::layoutAlbum(std::vector<AlbumSize>(sizes.begin(), sizes.begin() + 12), 260);
        EXPECT_EQ(std::vector<AlbumRect>(cells.begin(), cells.begin() + 12), first12) << n;
        const double mosaicBottom = conversation::albumHeight(first12);
        for (int i = 12; i < n; ++i) {
            const AlbumRect &c = cells[std::size_t(i)];
            EXPECT_GT(c.width, 0) << n << " " << i;
            EXPECT_GT(c.height, 0) << n << " " << i;
            EXPECT_GE(c.y, mosaicBottom + 3) << n << " " << i;
            // The small allowance covers rounding when fractional widths are added up.
            EXPECT_LE(c.x + c.width, 260.0001) << n << " " << i;
            // The place within a further row: items 12, 13 and 14 give 0, 1 and 2, and item 15
            // starts the next row.
            const int inRow = (i - 12) % 3;
            if (inRow > 0) {
                const AlbumRect &left = cells[std::size_t(i - 1)];
                EXPECT_EQ(c.y, left.y);
                EXPECT_EQ(c.x, left.x + left.width + 3);
            } else if (i > 12) {
                // For the first cell of a row, the previous item is the last cell of the row
                // above. Item 12 is left out because the mosaic, not a row, lies above it.
                const AlbumRect &above = cells[std::size_t(i - 1)];
                EXPECT_EQ(c.y, above.y + above.height + 3);
            }
        }
        // Used only in the failure message: 1 for 13 items, 2 for 50 and for 200.
        const int lastRow = (n - 12) % 3 == 0 ? 3 : (n - 12) % 3;
        const AlbumRect &last = cells.back();
        EXPECT_EQ(last.x + last.width, 260) << n << " " << lastRow; // the last cell of a row takes what is left
    }
}

} // namespace
