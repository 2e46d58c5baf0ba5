/*
 * Computes the cells of a photo and video album for a given width. layoutAlbum turns the sizes
 * into width-to-height ratios, lets layoutUpTo12 place the first twelve, and adds later items with
 * placeRows. For two to four items, none wider than 2:1, layoutUpTo12 uses fixedLayout; otherwise
 * complexLayout tries the possible splits into rows and keeps the best score. Cells are returned
 * in the order of the items.
 */
#include "features/conversation/AlbumLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace conversation {

namespace {

constexpr double kGap = 3;
constexpr std::size_t kMosaicItems = 12;

double rnd(double v)
{
    return std::round(v); // halves away from zero
}

double ratioOf(const AlbumSize &s)
{
    // A missing size counts as square, so every ratio is above zero and the layouts can divide by
    // it.
    return s.width >= 1 && s.height >= 1 ? double(s.width) / double(s.height) : 1.0;
}

double sumOf(const std::vector<double> &c, std::size_t from, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += c[i];
    return sum;
}

// The cropped ratios of the row search.
std::vector<double> cropped(const std::vector<double> &r, double average)
{
    // Keeps one extreme item from distorting its row. With an average above 1.1 a ratio of 0.5
    // counts as 1.0; with a lower average a ratio of 2.0 does.
    std::vector<double> c(r.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        c[i] = average > 1.1 ? std::clamp(r[i], 1.0, 2.75) : std::clamp(r[i], 0.6667, 1.0);
    return c;
}

// Lays out rows of the given counts from item `first` on, starting at height `top`; returns the next top.
double placeRows(const std::vector<int> &rows, const std::vector<double> &c, double W, std::size_t first, double top,
    std::vector<AlbumRect> &out)
{
    double y = top;
    std::size_t item = first;
    for (const int k : rows) {
        // The height at which k cells, each its ratio times H wide, fill W together with their
        // gaps: two squares at W = 303 give (303 - 3) / 2 = 150.
        const double H = (W - (k - 1) * kGap) / sumOf(c, item, std::size_t(k));
        const double h = rnd(H);
        double x = 0;
        for (int j = 0; j < k; ++j, ++item) {
            // The last cell takes what is left, so rounding never moves the row's right edge off
            // W.
            const double w = j == k - 1 ? W - x : rnd(c[item] * H);
            out[item] = {x, y, w, h};
            x += w + kGap;
        }
        y += h + kGap;
    }
    return y;
}

std::vector<AlbumRect> complexLayout(const std::vector<double> &r, double A, double W, double M)
{
    const int n = int(r.size());
    const std::vector<double> c = cropped(r, A);
    std::vector<std::vector<int>> candidates;
    // Two rows of at most three items each.
    for (int a = 1; a <= n - 1; ++a) {
        if (a <= 3 && n - a <= 3)
            candidates.push_back({a, n - a});
    }
    // Three rows; with an average below 0.85 the middle one may hold four narrow items.
    for (int a = 1; a <= n - 2; ++a) {
        for (int b = 1; b <= n - a - 1; ++b) {
            const int rest = n - a - b;
            if (a <= 3 && b <= (A < 0.85 ? 4 : 3) && rest <= 3)
                candidates.push_back({a, b, rest});
        }
    }
    // Four rows of at most three hold the twelve items that can reach this function, so there is a
    // candidate for every count from two up.
    for (int a = 1; a <= n - 2; ++a) {
        for (int b = 1; b <= n - a - 1; ++b) {
            for (int d = 1; d <= n - a - b - 1; ++d) {
                const int rest = n - a - b - d;
                if (a <= 3 && b <= 3 && d <= 3 && rest <= 3)
                    candidates.push_back({a, b, d, rest});
            }
        }
    }
    // Points into candidates, which must not grow from here on.
    const std::vector<int> *best = nullptr;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const auto &rows : candidates) {
        double total = kGap * double(rows.size() - 1);
        double smallest = std::numeric_limits<double>::infinity();
        bool longerFirst = false;
        std::size_t o = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int k = rows[i];
            const double H = (W - (k - 1) * kGap) / sumOf(c, o, std::size_t(k));
            total += H;
            smallest = std::min(smallest, H);
            if (i + 1 < rows.size() && k > rows[i + 1])
                longerFirst = true;
            o += std::size_t(k);
        }
        // The score is the distance from a total height of 4/3 of the width, times 1.5 if some row
        // is lower than M and times 1.5 again if a row holds more items than the next. At W = 300
        // the target is 400: a total of 380 scores 20, or 30 with one low row.
        const double score = std::abs(total - 4 * W / 3) * (smallest < M ? 1.5 : 1.0) * (longerFirst ? 1.5 : 1.0);
        // A tie keeps the earlier candidate, which has no more rows than the later one.
        if (score < bestScore) {
            bestScore = score;
            best = &rows;
        }
    }
    std::vector<AlbumRect> out(r.size());
    if (best)
        placeRows(*best, c, W, 0, 0, out);
    return out;
}

// Takes two to four ratios only: the default branch reads r[3] and returns four cells.
std::vector<AlbumRect> fixedLayout(const std::vector<double> &r, double A, double W, double M)
{
    std::string code;
    for (const double v : r)
        code += v > 1.2 ? 'w' : v < 0.8 ? 'n' : 'q';
    const double S = kGap;
    switch (r.size()) {
    case 2: {
        // Two similar wide items are stacked at full width. The cap of (W - S) / 2 on each height
        // keeps the pair about as tall as it is wide at most.
        if (code == "ww" && A > 1.4 && r[1] - r[0] < 0.2) {
            const double h = rnd(std::min({W / r[0], W / r[1], (W - S) / 2}));
            return {{0, 0, W, h}, {0, h + S, W, h}};
        }
        if (code == "ww" || code == "qq") {
            const double w = (W - S) / 2;
            const double h = rnd(std::min({w / r[0], w / r[1], W}));
            return {{0, 0, w, h}, {w + S, 0, w, h}};
        }
        const double m = rnd(1.5 * M);
        // The middle term equals (W - S) * r[1] / (r[0] + r[1]), the split that gives both items
        // one height. The second cell gets at least 40% and leaves the first at least m. Ratios
        // 1.5 and 0.75 at W = 303 give 100, raised to 120; the first cell is then 180 wide and
        // both are 120 high.
        const double w1 = std::min(rnd(std::max(0.4 * (W - S), (W - S) / r[0] / (1 / r[0] + 1 / r[1]))), W - S - m);
        const double w0 = W - w1 - S;
        const double h = std::min(W, rnd(std::min(w0 / r[0], w1 / r[1])));
        return {{0, 0, w0, h}, {w0 + S, 0, w1, h}};
    }
    case 3: {
        // A narrow first item stands at full height on the left and the others stack on its right.
        // h2 is the share at which both would be equally wide, at most half the height.
        if (code[0] == 'n') {
            const double h2 = rnd(std::min((W - S) / 2, r[1] * (W - S) / (r[2] + r[1])));
            const double h1 = W - h2 - S;
            const double wr = std::max(M, rnd(std::min({(W - S) / 2, h2 * r[2], h1 * r[1]})));
            const double wl = std::min(rnd(W * r[0]), W - S - wr);
            return {{0, 0, wl, W}, {wl + S, 0, wr, h1}, {wl + S, h1 + S, wr, h2}};
        }
        // Otherwise the first item lies across the top, taking at most 66% of the height, with two
        // halves below. h1 is capped so that the album is no taller than W.
        const double h0 = rnd(std::min(W / r[0], (W - S) * 0.66));
        const double w = (W - S) / 2;
        const double h1 = std::min(W - h0 - S, rnd(std::min(w / r[1], w / r[2])));
        return {{0, 0, W, h0}, {0, h0 + S, w, h1}, {w + S, h0 + S, W - w - S, h1}};
    }
    default: { // four
        if (code[0] == 'w') {
            const double h0 = rnd(std::min(W / r[0], (W - S) * 0.66));
            // The height at which the three lower items would fill the row; w0 and w2 are then set
            // with M as their least width, and w1 takes the rest.
            const double h = rnd((W - 2 * S) / (r[1] + r[2] + r[3]));
            const double w0 = std::max(M, rnd(std::min(0.4 * (W - 2 * S), h * r[1])));
            const double w2 = rnd(std::max({M, (W - 2 * S) * 0.33, h * r[3]}));
            const double w1 = W - w0 - w2 - 2 * S;
            const double h1 = std::min(W - h0 - S, h);
            return {{0, 0, W, h0}, {0, h0 + S, w0, h1}, {w0 + S, h0 + S, w1, h1}, {w0 + w1 + 2 * S, h0 + S, w2, h1}};
        }
        const double w0 = rnd(std::min(W * r[0], (W - S) * 0.6));
        // The width at which the three stacked items, with their gaps, would add up to the height
        // W. h2 takes the remainder, so the right column ends level with the first item.
        const double w = rnd((W - 2 * S) / (1 / r[1] + 1 / r[2] + 1 / r[3]));
        const double h0 = rnd(w / r[1]);
        const double h1 = rnd(w / r[2]);
        const double h2 = W - h0 - h1 - 2 * S;
        const double w1 = std::max(M, std::min(W - w0 - S, w));
        return {{0, 0, w0, W}, {w0 + S, 0, w1, h0}, {w0 + S, h0 + S, w1, h1}, {w0 + S, h0 + h1 + 2 * S, w1, h2}};
    }
    }
}

std::vector<AlbumRect> layoutUpTo12(const std::vector<double> &r, double W)
{
    const std::size_t n = r.size();
    if (n == 0)
        return {};
    if (n == 1)
        return {{0, 0, W, rnd(W / r[0])}};
    // The sum starts at 1, so A lies above the plain mean: four squares give 5 / 4 = 1.25. The
    // limits that A is compared with apply to this value.
    double A = 1;
    for (const double v : r)
        A += v;
    A /= double(n);
    // The least cell size grows with the album: 108 at a width of 430, 54 at 215.
    const double M = 108 * W / 430;
    const bool veryWide = std::any_of(r.begin(), r.end(), [](double v) { return v > 2.0; });
    if (n <= 4 && !veryWide)
        return fixedLayout(r, A, W, M);
    return complexLayout(r, A, W, M);
}

} // namespace

std::vector<AlbumRect> layoutAlbum(const std::vector<AlbumSize> &sizes, double width)
{
    std::vector<double> r;
    r.reserve(sizes.size());
    for (const auto &s : sizes)
        r.push_back(ratioOf(s));
    if (r.size() <= kMosaicItems)
        return layoutUpTo12(r, width);
    // Incoming albums are not capped: the first 12 as a mosaic, the rest in rows of up to three below it.
    std::vector<AlbumRect> out = layoutUpTo12(std::vector<double>(r.begin(), r.begin() + kMosaicItems), width);
    // placeRows writes by index and needs these cells to exist. They are still zero when
    // albumHeight runs below, so it measures the mosaic alone.
    out.resize(r.size());
    double A = 1;
    for (const double v : r)
        A += v;
    A /= double(r.size());
    const std::vector<double> c = cropped(r, A);
    std::vector<int> rows;
    // Seventeen items leave five for this loop, which makes rows of 3 and 2.
    for (std::size_t left = r.size() - kMosaicItems; left > 0; left -= std::min<std::size_t>(3, left))
        rows.push_back(int(std::min<std::size_t>(3, left)));
    placeRows(rows, c, width, kMosaicItems, albumHeight(out) + kGap, out);
    return out;
}

double albumHeight(const std::vector<AlbumRect> &cells)
{
    double bottom = 0;
    for (const auto &cell : cells)
        bottom = std::max(bottom, cell.y + cell.height);
    return bottom;
}

} // namespace conversation
