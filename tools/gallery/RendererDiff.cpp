// Compares two folders of gallery PNGs drawn by two renderers (scripts/renderer-diff.sh) and lists, per screen,
// the places where they differ by more than glyph edges: a pixel counts when its colour is not found within a
// pixel of there in the other picture (glyphs and edges anti-aliased a little apart are not listed), and a place
// when such pixels run long or cover an area (a lost outline, an unclipped corner, a picture not drawn).
//   renderer_diff FOLDER_A FOLDER_B [DIFF_FOLDER]
// Prints "DIFF <screen>: <x>,<y> <w>x<h> (<pixels> px)" for each such place, "SIZE <screen>" when the pictures'
// sizes differ, and exits with 1 when anything was listed. DIFF_FOLDER receives the marked pictures.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A channel difference below this is blending (gamma, rounding of a gradient), not a different picture.
constexpr int kTolerance = 40;
// A place is more than a glyph drawn a little apart (at most about 20 px and 100 px) once it runs this long or
// covers this many pixels.
constexpr int kMinRun = 24;
constexpr int kMinPixels = 150;

struct Place
{
    QRect box;
    int pixels = 0;
};

bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance
        || std::abs(qBlue(a) - qBlue(b)) > kTolerance;
}

// The 8-connected runs of differing pixels that are larger than a glyph's edge.
std::vector<Place> places(const QImage &a, const QImage &b)
{
    const int w = a.width(), h = a.height();
    std::vector<char> mask(size_t(w) * size_t(h), 0);
    const auto pixel
        = [](const QImage &image, int x, int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]; };
    // Whether the colour at (x, y) of one picture is found within a pixel of there in the other.
    const auto nearby = [&](const QImage &from, const QImage &in, int x, int y) {
        const QRgb c = pixel(from, x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && !differs(c, pixel(in, nx, ny)))
                    return true;
            }
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * w + x]
                = differs(pixel(a, x, y), pixel(b, x, y)) && (!nearby(a, b, x, y) || !nearby(b, a, x, y)) ? 1 : 0;
    std::vector<Place> found;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (mask[start] != 1)
            continue;
        Place place;
        place.box = QRect(start % w, start / w, 1, 1);
        stack.push_back(start);
        mask[start] = 2;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % w, py = p / w;
            ++place.pixels;
            place.box |= QRect(px, py, 1, 1);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || mask[size_t(ny) * w + nx] != 1)
                        continue;
                    mask[size_t(ny) * w + nx] = 2;
                    stack.push_back(ny * w + nx);
                }
        }
        if (std::max(place.box.width(), place.box.height()) >= kMinRun || place.pixels >= kMinPixels)
            found.push_back(place);
    }
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: renderer_diff FOLDER_A FOLDER_B [DIFF_FOLDER]\n");
        return 2;
    }
    const QDir first(QString::fromLocal8Bit(argv[1])), second(QString::fromLocal8Bit(argv[2]));
    const QString marked = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!marked.isEmpty())
        QDir().mkpath(marked);
    bool listed = false;
    int compared = 0;
    for (const QString &name : first.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (!second.exists(name))
            continue;
        const QImage a = QImage(first.filePath(name)).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(second.filePath(name)).convertToFormat(QImage::Format_RGB32);
        ++compared;
        if (a.size() != b.size()) {
            std::printf("SIZE %s\n", qPrintable(name));
            listed = true;
            continue;
        }
        const std::vector<Place> found = places(a, b);
        if (found.empty())
            continue;
        listed = true;
        QImage picture = a;
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::magenta, 1));
        for (const Place &place : found) {
            std::printf("DIFF %s: %d,%d %dx%d (%d px)\n", qPrintable(name), place.box.x(), place.box.y(),
                place.box.width(), place.box.height(), place.pixels);
            painter.drawRect(place.box.adjusted(-2, -2, 1, 1));
        }
        painter.end();
        if (!marked.isEmpty())
            picture.save(QDir(marked).filePath(name));
    }
    std::printf("compared %d screens\n", compared);
    return compared == 0 ? 2 : listed ? 1 : 0;
}
