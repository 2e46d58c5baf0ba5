/*
 * Draws a wavy line whose length and phase follow one progress value, moved by the shared beat.
 * Changes of window, visibility, focus or the running flag all end in updateTicking(), which joins
 * or leaves the beat; each beat then runs step(), which sets the progress and asks for a repaint.
 * updatePaintNode() turns the progress into points with wave(), and those into triangles with
 * stroke() or into a painted picture. strokeVertexCount() and stroke() must agree, since the first
 * sizes the buffer the second fills.
 */
#include "WavyUnderline.h"

#include "widgets/PictureNode.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace auth {

namespace {

constexpr QRgb kFrom = qRgb(0x7C, 0x5C, 0xFF);
constexpr QRgb kTo = qRgb(0x9B, 0x7D, 0xFF);
// Each cap segment turns 22.5 degrees of the half disc.
constexpr int kCapSegments = 8;

} // namespace

WavyUnderline::WavyUnderline(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void WavyUnderline::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
    updateTicking();
}

double WavyUnderline::progressAt(qint64 ms)
{
    // The second modulo brings negative times into the cycle: -1000 becomes 5000, which gives a
    // progress of 1/3 on the way down.
    const qint64 at = ((ms % (2 * kHalfCycleMs)) + 2 * kHalfCycleMs) % (2 * kHalfCycleMs);
    return at <= kHalfCycleMs ? double(at) / kHalfCycleMs : double(2 * kHalfCycleMs - at) / kHalfCycleMs;
}

void WavyUnderline::step()
{
    // Counts beats rather than reading a clock, so time spent standing still adds nothing and the
    // wave does not jump when it resumes.
    m_movedMs += MotionBeat::kIntervalMs;
    setProgress(progressAt(m_movedMs));
}

void WavyUnderline::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // The old window's signals must be cut, or its focus changes would go on reaching this
        // item after a move to another window.
        for (const QMetaObject::Connection &link : std::as_const(m_windowLinks))
            disconnect(link);
        m_windowLinks.clear();
        m_window = data.window;
        if (m_window) {
            m_windowLinks = {connect(m_window, &QWindow::visibilityChanged, this, &WavyUnderline::updateTicking),
                connect(m_window, &QWindow::activeChanged, this, &WavyUnderline::updateTicking)};
        }
    }
    // Runs after the window is replaced above, so the check sees the new one; an item taken out of
    // its scene has none and stops.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
}

void WavyUnderline::updateTicking()
{
    const bool shown = m_window && m_window->isActive() && m_window->visibility() != QWindow::Hidden
        && m_window->visibility() != QWindow::Minimized;
    const bool tick = m_running && isVisible() && shown;
    if (tick == m_ticking)
        return;
    m_ticking = tick;
    if (tick) {
        // The joined beat is remembered so that leaving goes to the same one. No destructor leaves
        // it, since the beat drops destroyed members itself.
        m_beat = MotionBeat::of(this);
        m_beat->join(this, [this] { step(); });
    } else if (m_beat) {
        m_beat->leave(this);
    }
    emit tickingChanged();
}

void WavyUnderline::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
    emit progressChanged();
}

void WavyUnderline::setTextWidth(double w)
{
    if (w == m_w)
        return;
    m_w = w;
    update();
    emit geometryInputChanged();
}

void WavyUnderline::setTextHeight(double h)
{
    if (h == m_h)
        return;
    m_h = h;
    update();
    emit geometryInputChanged();
}

double WavyUnderline::easeInOut(double t)
{
    // The cubic ease-in-out of the animation curves.
    t = std::clamp(t, 0.0, 1.0);
    // The halves meet at 0.5 and mirror each other: 0.25 gives 0.0625 and 0.75 gives 0.9375.
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

QList<QPointF> WavyUnderline::wave(double w, double h, double progress)
{
    QList<QPointF> points;
    if (w <= 0)
        return points;
    // For a width of 200 the line is 30 long at progress 0, 115 at 0.5 and 200 at 1.
    const double limit = (0.85 * easeInOut(progress) + 0.15) * w;
    const auto at = [&](double x) {
        return QPointF(x, h + 4 + 3.5 * std::sin(1.8 * std::numbers::pi * x / w + std::numbers::pi * progress));
    };
    // Strictly below the limit, so the end point is not added twice. A limit of 30 gives 0, 4, ...
    // 28 and then 30, nine points; a positive width gives at least two.
    for (double x = 0; x < limit; x += kStepPx)
        points.append(at(x));
    points.append(at(limit)); // the end moves smoothly, not a step at a time
    return points;
}

// Nine points make 18 * 8 + 9 * 8 = 216 vertices. A change to the triangles in stroke() has to be
// matched here, or it writes past the buffer.
int WavyUnderline::strokeVertexCount(qsizetype points)
{
    // Three bands of two triangles per segment, and a core triangle and two fringe ones per cap segment.
    return points < 2 ? 0 : int(18 * (points - 1) + 9 * kCapSegments);
}

// `out` must have room for strokeVertexCount(points.size()) vertices. Goes along the line joining
// neighbouring cross-sections into quads, then adds the cap.
int WavyUnderline::stroke(const QList<QPointF> &points, double w, QRgb from, QRgb to, QSGGeometry::ColoredPoint2D *out)
{
    const qsizetype n = points.size();
    if (n < 2)
        return 0;
    const auto colourAt = [&](double x) {
        const double t = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0.0;
        const auto mix = [t](int a, int b) { return uchar(std::lround(a + (b - a) * t)); };
        return std::array<uchar, 3>{
            mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to))};
    };
    struct Vertex
    {
        QPointF at;
        std::array<uchar, 3> rgb;
        bool clear;
    };
    QSGGeometry::ColoredPoint2D *const start = out;
    // The vertex colour material takes premultiplied alpha, so a clear vertex has zero in its
    // colours too.
    const auto put = [&out](const Vertex &v) {
        (out++)->set(float(v.at.x()), float(v.at.y()), v.clear ? 0 : v.rgb[0], v.clear ? 0 : v.rgb[1],
            v.clear ? 0 : v.rgb[2], v.clear ? 0 : 255);
    };
    const auto quad = [&put](const Vertex &a, const Vertex &b, const Vertex &c, const Vertex &d) {
        // Two triangles, a b c and b d c, sharing the edge from b to c.
        for (const Vertex *v : {&a, &b, &c, &b, &d, &c})
            put(*v);
    };
    // The edge lies half a pixel inside the fringe and half outside the core, as a painter's antialiasing.
    const double core = kStroke / 2 - 0.5;
    // With a stroke of 3.5 the core ends 1.25 from the line and the fringe 2.25, on either side of
    // the true edge at 1.75.
    const double fringe = kStroke / 2 + 0.5;
    const auto normalAt = [&](qsizetype i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // joints; at the two ends the clamped index leaves the single segment there.
        const QPointF d = points[std::min(i + 1, n - 1)] - points[std::max<qsizetype>(i - 1, 0)];
        const double length = std::hypot(d.x(), d.y());
        // Coinciding neighbours have no direction, so a fixed normal avoids a division by zero.
        return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(0, 1);
    };
    const auto section = [&](qsizetype i) {
        const QPointF p = points[i];
        const QPointF normal = normalAt(i);
        const auto rgb = colourAt(p.x());
        // Ordered across the line from one clear edge to the other, so that entries next to each
        // other bound the three bands.
        return std::array<Vertex, 4>{Vertex{p + fringe * normal, rgb, true}, Vertex{p + core * normal, rgb, false},
            Vertex{p - core * normal, rgb, false}, Vertex{p - fringe * normal, rgb, true}};
    };
    std::array<Vertex, 4> last = section(0);
    for (qsizetype i = 1; i < n; ++i) {
        const std::array<Vertex, 4> next = section(i);
        for (int band = 0; band < 3; ++band)
            quad(last[band], last[band + 1], next[band], next[band + 1]);
        // Both segments at a point use the same section, so no gap opens between them at a bend.
        last = next;
    }
    // The round end: a half disc turning from one side of the line over its tip to the other.
    const QPointF tip = points[n - 1];
    const QPointF normal = normalAt(n - 1);
    // The normal turned back by a quarter, which is the line's own direction: a line going right
    // has normal (0, 1) and ahead (1, 0).
    const QPointF ahead(normal.y(), -normal.x());
    const auto rgb = colourAt(tip.x());
    const auto rim = [&](int k, double radius, bool clear) {
        // k = 0 lies on the normal's side, k = 4 straight ahead and k = 8 on the opposite side, so
        // the cap meets both edges of the last section.
        const double angle = std::numbers::pi * k / kCapSegments;
        return Vertex{tip + radius * (std::cos(angle) * normal + std::sin(angle) * ahead), rgb, clear};
    };
    for (int k = 0; k < kCapSegments; ++k) {
        put({tip, rgb, false});
        put(rim(k, core, false));
        put(rim(k + 1, core, false));
        quad(rim(k, core, false), rim(k, fringe, true), rim(k + 1, core, false), rim(k + 1, fringe, true));
    }
    return int(out - start);
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the item's
// fields can be read here.
QSGNode *WavyUnderline::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QList<QPointF> points = wave(m_w, m_h, m_progress);
    if (points.size() < 2 || width() <= 0 || height() <= 0) {
        // Returning no node leaves the old one to this function to delete.
        delete old;
        return nullptr;
    }
    // The software renderer draws no geometry of its own: there the wave is painted into a picture each step.
    if (widgets::drawsPictures(*this)) {
        QSGImageNode *node = widgets::pictureNode(*this, old);
        // The wave reaches up to 9.25 below m_h (4 + 3.5 + 1.75), and only what lies within the
        // item's size lands in the picture.
        QImage picture(size().toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        QLinearGradient gradient(QPointF(0, m_h - 2), QPointF(m_w, m_h - 2));
        gradient.setColorAt(0, QColor(kFrom));
        gradient.setColorAt(1, QColor(kTo));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QBrush(gradient), kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        // The painter has to finish before the image is handed over as a texture.
        painter.end();
        node->setTexture(window()->createTextureFromImage(picture));
        node->setRect(QRectF(QPointF(0, 0), picture.size()));
        return node;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        node->setMaterial(new QSGVertexColorMaterial);
        // With this flag and the one for the geometry, deleting the node also frees what it points
        // to.
        node->setFlag(QSGNode::OwnsMaterial);
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
    }
    QSGGeometry *geometry = node->geometry();
    // The point count changes as the wave grows, so the buffer is sized anew each time, and its
    // address is taken only afterwards.
    geometry->allocate(strokeVertexCount(points.size()));
    stroke(points, m_w, kFrom, kTo, geometry->vertexDataAsColoredPoint2D());
    // The renderer does not notice rewritten vertices unless the node is marked.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace auth
