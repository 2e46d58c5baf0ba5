/*
 * Decides how the viewer, the capsule, the floating frames and the equaliser behave, as free
 * functions that work from their arguments alone; the only statics are constant tables. Paging
 * rests on realIndex, which folds an unbounded page number onto an item. The input functions
 * return an action or a target for the caller to carry out and change nothing themselves. Corner
 * functions pass their result through the matching clamp function, so a resting place obeys the
 * same limits as a dragged one.
 */
#include "features/viewer/ViewerRules.h"

#include "util/EqShare.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace viewer {

// Folds any page number, negative ones too, into 0 to count - 1. In C++ the remainder keeps the
// sign of the page, hence the added count: page -1 of 5 gives -1, then 4, the last item. An empty
// list gives 0 instead of dividing by zero, so 0 does not prove that an item exists.
int realIndex(qint64 page, int count)
{
    if (count <= 0)
        return 0;
    return int(((page % count) + count) % count);
}

// Starts kLap whole rounds in, which leaves pages on both sides for wrapping; realIndex still
// yields the same index. A single item has nowhere to turn and keeps its plain index.
qint64 startPage(int index, int count)
{
    return count >= 2 ? qint64(index) + qint64(count) * kLap : qint64(index);
}

// Stays within the current round, so a jump doesn't run through whole laps: on page 12 of 5 items,
// item 4 is page 12 - 2 + 4 = 14.
qint64 pageOfItemNear(qint64 current, int count, int item)
{
    return current - realIndex(current, count) + item;
}

// Reads only the diagonal, which suffices for matrices that scale and move; a rotation would be
// misread. The absolute value ignores mirroring.
double axisScale(const QTransform &t)
{
    return std::max(std::abs(t.m11()), std::abs(t.m22()));
}

// A negative deltaY enlarges, a positive one shrinks. The result is a target for the caller to
// animate to, or Reset when the matrix has no usable scale.
ZoomStep wheelZoom(const QTransform &base, double deltaY, QSizeF window)
{
    if (deltaY == 0)
        return {};
    const double factor = deltaY < 0 ? kZoomStep : 1.0 / kZoomStep;
    const double cur = axisScale(base);
    // Has to come before the division by cur below.
    if (!std::isfinite(cur) || cur <= 0)
        return {ZoomStep::Action::Reset, QTransform()};
    const double target = std::clamp(factor * cur, 1.0, kZoomMax);
    // At either end of the range the clamp leaves the scale where it was, and no animation should
    // start.
    if (std::abs(target - cur) < 0.001)
        return {};
    if (target <= 1.02)
        return {ZoomStep::Action::Animate, QTransform()}; // back to the unzoomed, centred place
    // Taken from the clamped target, not from factor, so the last step lands exactly on the limit.
    const double s = target / cur;
    // Scales about the window's centre: with a width of 1000 and s = 1.25 the shift is -125, and x
    // = 500 maps to 625 - 125 = 500. QTransform applies the left operand first, so base * about
    // zooms what is already on screen.
    const QTransform about(s, 0, 0, s, window.width() / 2 * (1 - s), window.height() / 2 * (1 - s));
    QTransform m = base * about;
    // Near scale 1 the offset is drawn towards the centred one, so that the final return to the
    // identity is not a jump. At 1.05 k is 0.5 and half of the off-centre shift remains; at 1.1 k
    // reaches 1, which joins up with the plain zoom.
    if (target < 1.1) {
        const double k = std::clamp((target - 1) / 0.1, 0.0, 1.0);
        const double cx = -window.width() * (target - 1) / 2;
        const double cy = -window.height() * (target - 1) / 2;
        m = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), cx + (m.dx() - cx) * k, cy + (m.dy() - cy) * k);
    }
    if (!std::isfinite(axisScale(m)))
        return {ZoomStep::Action::Reset, QTransform()};
    return {ZoomStep::Action::Animate, m};
}

// Mixes each matrix element on its own, which gives a straight path for scale and offset. t is not
// clamped here.
QTransform lerpTransform(const QTransform &a, const QTransform &b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m21(), b.m21()), mix(a.m22(), b.m22()),
        mix(a.dx(), b.dx()), mix(a.dy(), b.dy()));
}

// Fast at first and slow at the end: t = 0.5 already gives 1 - 0.125 = 0.875.
double easeOutCubic(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

KeyAction keyAction(int key, const KeyContext &c)
{
    switch (key) {
    case Qt::Key_Escape:
        // The order peels off one layer per press: the menu, then full screen, then the viewer
        // itself.
        return c.menuOpen ? KeyAction::CloseMenu : c.fullScreen ? KeyAction::LeaveFullScreen : KeyAction::Close;
    case Qt::Key_Right:
        return KeyAction::Next;
    case Qt::Key_Left:
        return KeyAction::Previous;
    case Qt::Key_Space:
        return c.videoRegistered ? KeyAction::TogglePlay : KeyAction::Ignore;
    case Qt::Key_F:
        return c.currentIsVideo ? KeyAction::ToggleFullScreen : KeyAction::Ignore;
    default:
        return KeyAction::Ignore;
    }
}

// An open menu keeps the chrome up even during playback.
bool chromeMayHide(bool videoRegistered, bool playing, bool menuOpen)
{
    return videoRegistered && playing && !menuOpen;
}

QRectF heroTarget(double fileW, double fileH, QSizeF window)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(fileW > 0) || !(fileH > 0) || window.isEmpty())
        return {};
    // The smaller ratio fits the whole picture: 4000×2000 in a 1000×800 window takes 0.25, not
    // 0.4, and lands as 1000×500 at y = 150.
    const double scale = std::min(window.width() / fileW, window.height() / fileH);
    const QSizeF size(fileW * scale, fileH * scale);
    return {QPointF((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size};
}

// The corner radius shrinks from kHeroRadius at the tile to 0 at the full picture, in step with
// the rectangle.
HeroFrame heroFrame(const QRectF &origin, const QRectF &target, double t)
{
    const double k = std::clamp(t, 0.0, 1.0);
    const auto mix = [k](double a, double b) { return a + (b - a) * k; };
    return {QRectF(mix(origin.x(), target.x()), mix(origin.y(), target.y()), mix(origin.width(), target.width()),
                mix(origin.height(), target.height())),
        (1 - k) * kHeroRadius};
}

bool heroFlies(
    bool opened, bool closing, bool hasOrigin, int index, int openIndex, double fileW, double fileH, bool hasPicture)
{
    // Between the opening and closing flights the page itself is on screen. Closing after paging
    // to another item doesn't fly either, since the origin belongs to openIndex.
    if (opened && !closing)
        return false;
    return hasOrigin && index == openIndex && fileW > 0 && fileH > 0 && hasPicture;
}

// The longer axis of the drag decides, and a tie counts as sideways. Either a long drag or a fast
// one is enough; a zoomed picture takes no swipes at all.
SwipeAction swipeAction(QPointF drag, QPointF velocity, QSizeF window, int count, bool zoomed)
{
    if (zoomed || window.isEmpty())
        return SwipeAction::Stay;
    const bool sideways = std::abs(drag.x()) >= std::abs(drag.y());
    if (sideways) {
        if (count < 2)
            return SwipeAction::Stay;
        const bool far = std::abs(drag.x()) > window.width() * kSwipePageShare;
        // The 8 pixel minimum keeps a quick twitch from turning the page.
        const bool flick = std::abs(velocity.x()) > kSwipeFlingSpeed && std::abs(drag.x()) > 8;
        if (!far && !flick)
            return SwipeAction::Stay;
        // Dragging the page to the left brings in the one on its right.
        return drag.x() < 0 ? SwipeAction::Next : SwipeAction::Previous;
    }
    // Absolute values let a drag up close the viewer just as one down does.
    const bool far = std::abs(drag.y()) > window.height() * kSwipeCloseShare;
    const bool flick = std::abs(velocity.y()) > kSwipeFlingSpeed && std::abs(drag.y()) > 8;
    return far || flick ? SwipeAction::Close : SwipeAction::Stay;
}

QPointF menuOrigin(QPointF at, QSizeF window)
{
    // In a window smaller than the menu the upper bound would drop below 8, and std::clamp is
    // undefined when its bounds are reversed.
    const double maxX = std::max(8.0, window.width() - kMenuWidth - 8);
    const double maxY = std::max(8.0, window.height() - kMenuHeight - 8);
    return {std::clamp(at.x(), 8.0, maxX), std::clamp(at.y(), 8.0, maxY)};
}

QString suggestedSaveName(const QString &remoteName, bool isVideo)
{
    // A name from the service or a peer never steers the dialog to another folder or a hidden file.
    QString name = remoteName;
    // Backslashes become slashes first, so that one cut after the last slash handles both styles:
    // "..\a\b.jpg" leaves "b.jpg".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : name) {
        // Format characters include the invisible direction marks that can make a name display in
        // a different order from its real one. The listed punctuation is not allowed in Windows
        // file names.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || QStringLiteral("<>:\"|?*").contains(c))
            continue;
        clean.append(c);
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    // Shortens the stem and keeps the extension: with "jpeg" 195 characters stay and ".jpeg"
    // brings the total to 200. The extension itself is cut to 16, so it can't use up the limit.
    if (clean.size() > 200) {
        const QString ext = QFileInfo(clean).suffix().left(16);
        clean = clean.left(200 - (ext.isEmpty() ? 0 : ext.size() + 1))
            + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    }
    // Checked last, because a name made only of dots or removed characters becomes empty on the
    // way.
    if (clean.isEmpty())
        return isVideo ? QStringLiteral("video.mp4") : QStringLiteral("image.jpg");
    return clean;
}

// Hours appear only when there are some: 65000 ms is "01:05", 3725000 ms is "1:02:05". Negative
// times show as "00:00".
QString fmtTime(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms / 1000);
    const qint64 h = s / 3600;
    const QString mmss
        = QStringLiteral("%1:%2").arg((s % 3600) / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return h == 0 ? mmss : QString::number(h) + QLatin1Char(':') + mmss;
}

double roundRate(double rate)
{
    // Clamping would let NaN through, so an unusable rate becomes normal speed first.
    if (!std::isfinite(rate))
        rate = 1.0;
    return std::round(std::clamp(rate, 0.5, 2.0) * 100.0) / 100.0;
}

// One decimal at most, and none for whole speeds: 1.5 stays "1.5", 2.0 becomes "2".
QString trimSpeed(double rate)
{
    QString text = QString::number(rate, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

const std::array<RatePreset, 6> &viewerRatePresets()
{
    static const std::array<RatePreset, 6> presets = {{{0.5, "Медленно"}, {1.0, "Обычная"}, {1.2, "Средняя"},
        {1.5, "Быстрая"}, {1.7, "Очень быстрая"}, {2.0, "Сверхбыстрая"}}};
    return presets;
}

// The same rates as in the viewer's table; only the label of the fastest differs.
const std::array<RatePreset, 6> &capsuleRatePresets()
{
    static const std::array<RatePreset, 6> presets = {{{0.5, "Медленно"}, {1.0, "Обычная"}, {1.2, "Средняя"},
        {1.5, "Быстрая"}, {1.7, "Очень быстрая"}, {2.0, "Супербыстрая"}}};
    return presets;
}

bool rateSelected(double rate, double preset, double tolerance)
{
    return std::abs(rate - preset) < tolerance;
}

double playerVolume(double volume, bool muted)
{
    return muted ? 0.0 : std::clamp(volume, 0.0, 1.0) * 100.0;
}

// Leaves 24 on each side between the limits: a page of 400 gives 352. Pages narrower than 280
// still get 280.
double controlsWidth(double pageWidth)
{
    return std::clamp(pageWidth - 48, 280.0, 560.0);
}

qint64 seekTarget(qint64 durationMs, double fraction)
{
    // An unknown duration seeks to the start.
    if (durationMs <= 0)
        return 0;
    return qint64(std::llround(double(durationMs) * std::clamp(fraction, 0.0, 1.0)));
}

QRectF videoRect(QSizeF page, qint64 fileW, qint64 fileH, qint64 playerW, qint64 playerH)
{
    qint64 w = fileW, h = fileH;
    // The two sizes are taken as pairs, never one side from each. When the player has none either,
    // the whole page stands in.
    if (w <= 0 || h <= 0) {
        w = playerW;
        h = playerH;
    }
    if (w < 1 || h < 1)
        return QRectF(QPointF(0, 0), page);
    const double scale = std::min(page.width() / double(w), page.height() / double(h));
    const QSizeF size(double(w) * scale, double(h) * scale);
    return QRectF(QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2), size);
}

bool capsuleVisible(bool hasClip, ClipKind kind, bool pipVisible)
{
    // A circle shows its capsule only while its floating frame is up; the other kinds need just a
    // clip.
    return hasClip && (kind != ClipKind::Circle || pipVisible);
}

CapsuleTexts capsuleTexts(const CapsuleInput &in)
{
    auto filled = [](const std::optional<QString> &t) { return t && !t->isEmpty(); };
    if (in.kind != ClipKind::Music)
        return {in.label, in.sentLabel};
    const std::optional<QString> title = filled(in.tagTitle) ? in.tagTitle : in.streamTitle;
    const std::optional<QString> artist = filled(in.tagArtist) ? in.tagArtist : in.streamArtist;
    CapsuleTexts out;
    // Falls through tag title, stream title, file name and label, skipping empty strings as well
    // as missing ones.
    out.main = filled(title) ? *title : !in.fileName.isEmpty() ? in.fileName : in.label;
    QStringList second;
    if (filled(artist))
        second << *artist;
    // Without a title the file name is already the main line and must not appear twice. Title,
    // artist and "c.mp3" give "artist · c.mp3" below; a file name alone leaves the sent label
    // there.
    if (filled(title) && !in.fileName.isEmpty())
        second << in.fileName;
    out.second = second.isEmpty() ? in.sentLabel : second.join(QStringLiteral(" · "));
    return out;
}

// Corners run 0 top left, 1 top right, 2 bottom left, 3 bottom right: odd means right, 2 and up
// means low.
QPointF circleCorner(int index, QSizeF host, double top, double bottom)
{
    const double right = host.width() - kCircleMargin - kCircleSize;
    const double low = host.height() - bottom - kCircleSize;
    const QPointF p((index % 2) ? right : kCircleMargin, index >= 2 ? low : top);
    return clampCircle(p, host, top, bottom);
}

// In a host too small for the circle the maxima fall back to the minima, which keeps the clamp
// bounds in order and pins the circle to the top left.
QPointF clampCircle(QPointF p, QSizeF host, double top, double bottom)
{
    const double maxX = std::max(kCircleMargin, host.width() - kCircleMargin - kCircleSize);
    const double maxY = std::max(top, host.height() - bottom - kCircleSize);
    return {std::clamp(p.x(), kCircleMargin, maxX), std::clamp(p.y(), top, maxY)};
}

int nearestCorner(QPointF p, const std::array<QPointF, 4> &corners)
{
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i) {
        const QPointF d = corners[size_t(i)] - p;
        const double dist = d.x() * d.x() + d.y() * d.y();
        // Squared distances compare the same as real ones. The strict test gives a tie to the
        // lower index.
        if (dist < bestD) {
            bestD = dist;
            best = i;
        }
    }
    return best;
}

// Assumes 16:9 until both sides are known. The limits win over the aspect for very wide or very
// tall videos.
double pipFrameHeight(qint64 w, qint64 h)
{
    const double aspect = (w >= 1 && h >= 1) ? double(w) / double(h) : 16.0 / 9.0;
    return std::clamp(kPipFrameWidth / aspect, 90.0, 420.0);
}

QPointF pipFrameCorner(int index, QSizeF window, double fh)
{
    const double right = window.width() - 14 - kPipFrameWidth;
    const double low = window.height() - 14 - fh;
    // The upper corners rest at 54, although a dragged frame may go up to 14. In a short window
    // the clamp can move them higher than 54.
    return clampPipFrame(QPointF((index % 2) ? right : 14, index >= 2 ? low : 54), window, fh);
}

QPointF clampPipFrame(QPointF p, QSizeF window, double fh)
{
    const double maxX = std::max(14.0, window.width() - 14 - kPipFrameWidth);
    const double maxY = std::max(14.0, window.height() - 14 - fh);
    return {std::clamp(p.x(), 14.0, maxX), std::clamp(p.y(), 14.0, maxY)};
}

double pipAspect(qint64 vw, qint64 vh)
{
    return vw > 0 && vh > 0 ? double(vw) / double(vh) : 16.0 / 9.0;
}

// Fixed width, height from the aspect: 1920×1080 gives 191.25. A 1080×1920 video would need about
// 604 and stops at 460.
QSizeF pipWindowSize(qint64 vw, qint64 vh)
{
    return {340, std::clamp(340 / pipAspect(vw, vh), 100.0, 460.0)};
}

// Steps to the next speed and wraps from 2.0 to 0.5. The 0.05 margin absorbs rounding; a rate
// between steps, such as 1.35, starts over at 0.5.
double cycleRate(double rate)
{
    static const std::array<double, 6> steps = {0.5, 1.0, 1.2, 1.5, 1.7, 2.0};
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::abs(steps[i] - rate) < 0.05)
            return steps[(i + 1) % steps.size()];
    return 0.5;
}

QString pipRateLabel(double rate)
{
    return trimSpeed(rate) + QLatin1Char('x');
}

QString eqGainLabel(double gain)
{
    const double r = std::round(gain);
    // Rounding -0.3 gives negative zero, which would print as "-0"; the comparison swaps it for a
    // plain 0.
    const QString number = QString::number(r == 0 ? 0 : r, 'f', 0);
    return gain >= 0 ? QLatin1Char('+') + number : number;
}

// Maps gains of -12 to 12 onto 0 to 1, so +6 sits at 0.75; eqGainOf is the inverse within that
// range.
double eqSliderValue(double gain)
{
    return std::clamp((gain + 12) / 24, 0.0, 1.0);
}

double eqGainOf(double sliderValue)
{
    return std::clamp(sliderValue, 0.0, 1.0) * 24 - 12;
}

// y grows downwards while gain grows upwards, hence 1 - y / height. A slider not yet laid out has
// height 0 and must not divide by it.
double eqSliderAt(double y, double height)
{
    return height > 0 ? std::clamp(1 - y / height, 0.0, 1.0) : 0.0;
}

QString eqBandLabel(int hz)
{
    return util::eqBandLabel(hz);
}

// Each row holds ten gains, all inside the ±12 range that eqSliderValue can show.
const std::array<EqPreset, 5> &eqPresets()
{
    static const std::array<EqPreset, 5> presets = {{
        {"Плоско", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Бас", {7, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
        {"Поп", {-1, 1, 3, 4, 3, 1, 0, -1, -1, -1}},
        {"Рок", {5, 4, 2, 0, -1, 0, 2, 3, 4, 4}},
        {"Высокие", {0, 0, 0, 0, 0, 1, 2, 4, 6, 7}},
    }};
    return presets;
}

} // namespace viewer
