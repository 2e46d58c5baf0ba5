#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <array>
#include <optional>

// The numbers and texts of the media viewer, its video controls, the player capsule, the floating circle, the
// two picture-in-picture frames and the equaliser: pure functions, so the views only bind to them.
namespace viewer {

// Pager: a page number maps to an item with wrap-around; page numbers stay 64-bit and start one lap of 2^20
// items in, so paging either way never leaves the range.
inline constexpr qint64 kLap = qint64(1) << 20;
int realIndex(qint64 page, int count);
qint64 startPage(int index, int count);
// The page of item `item` in the lap of page `current` (a filmstrip tap).
qint64 pageOfItemNear(qint64 current, int count, int item);

// Wheel zoom of a photo page.
inline constexpr double kZoomStep = 1.3;
inline constexpr double kZoomMax = 6.0;
double axisScale(const QTransform &t);
struct ZoomStep
{
    enum class Action { None, Reset, Animate } action = Action::None;
    QTransform target;
};
// One wheel notch (`deltaY` < 0 zooms in) from `base`, the running animation's end or else the current matrix.
ZoomStep wheelZoom(const QTransform &base, double deltaY, QSizeF window);
// The matrix between two at an eased point 0..1.
QTransform lerpTransform(const QTransform &from, const QTransform &to, double t);
double easeOutCubic(double t);

// Keys of the viewer.
enum class KeyAction { Ignore, CloseMenu, LeaveFullScreen, Close, Previous, Next, TogglePlay, ToggleFullScreen };
struct KeyContext
{
    bool menuOpen = false;
    bool fullScreen = false;
    bool videoRegistered = false;
    bool currentIsVideo = false;
};
KeyAction keyAction(int key, const KeyContext &context);

// The chrome hides only while a registered video plays and no menu is open.
bool chromeMayHide(bool videoRegistered, bool playing, bool menuOpen);
inline constexpr int kChromeHideMs = 2600;
inline constexpr int kCloseTimerMs = 600;

// Hero flight: the tapped tile's picture grows into the file's place in the window (and back on closing).
inline constexpr double kHeroRadius = 13;
// The file's w×h fitted inside the window and centred; empty without a size.
QRectF heroTarget(double fileW, double fileH, QSizeF window);
struct HeroFrame
{
    QRectF rect;
    double radius = 0;
};
// The picture's frame at eased point t (0 at the tile, 1 in place).
HeroFrame heroFrame(const QRectF &origin, const QRectF &target, double t);
// Whether the hero flies: before the viewer is open or while it closes, only from a known tile, while the
// item opened is still the one on screen, for a file with a size and a picture.
bool heroFlies(
    bool opened, bool closing, bool hasOrigin, int index, int openIndex, double fileW, double fileH, bool hasPicture);

// Dragging the pages: sideways pages (not with one item, not while zoomed), down or up closes.
enum class SwipeAction { Stay, Previous, Next, Close };
inline constexpr double kSwipePageShare = 0.25; // of the width, to turn a page
inline constexpr double kSwipeCloseShare = 0.18; // of the height, to close
inline constexpr double kSwipeFlingSpeed = 900; // px/s: a quick flick counts whatever its length
SwipeAction swipeAction(QPointF drag, QPointF velocity, QSizeF window, int count, bool zoomed);

// Viewer menu: the panel's top-left corner inside the window.
inline constexpr double kMenuWidth = 224;
inline constexpr double kMenuHeight = 252;
QPointF menuOrigin(QPointF at, QSizeF window);

// The save dialog's suggested name: the remote name made safe for a file name, or the default of the kind.
QString suggestedSaveName(const QString &remoteName, bool isVideo);

// Video controls.
QString fmtTime(qint64 ms);
double roundRate(double rate);
QString trimSpeed(double rate);
struct RatePreset
{
    double rate;
    const char *label;
};
const std::array<RatePreset, 6> &viewerRatePresets();
const std::array<RatePreset, 6> &capsuleRatePresets();
bool rateSelected(double rate, double preset, double tolerance);
double playerVolume(double volume, bool muted);
double controlsWidth(double pageWidth);
qint64 seekTarget(qint64 durationMs, double fraction);
// The picture's rectangle inside a page: the file's size, else the player's, else the whole page.
QRectF videoRect(QSizeF page, qint64 fileW, qint64 fileH, qint64 playerW, qint64 playerH);

// Player capsule.
enum class ClipKind { Voice, Music, Circle };
bool capsuleVisible(bool hasClip, ClipKind kind, bool pipVisible);
struct CapsuleInput
{
    ClipKind kind = ClipKind::Voice;
    bool hasFile = false;
    std::optional<QString> tagTitle, tagArtist, streamTitle, streamArtist;
    QString fileName;
    QString label;
    QString sentLabel;
};
struct CapsuleTexts
{
    QString main;
    QString second;
    bool operator==(const CapsuleTexts &) const = default;
};
CapsuleTexts capsuleTexts(const CapsuleInput &in);

// Floating round-note circle.
inline constexpr double kCircleSize = 110;
inline constexpr double kCircleMargin = 14;
QPointF circleCorner(int index, QSizeF host, double topInset, double bottomInset);
QPointF clampCircle(QPointF p, QSizeF host, double topInset, double bottomInset);
// The nearest of four corner points; a tie goes to the lower index.
int nearestCorner(QPointF p, const std::array<QPointF, 4> &corners);

// In-window video picture-in-picture.
inline constexpr double kPipFrameWidth = 300;
double pipFrameHeight(qint64 w, qint64 h);
QPointF pipFrameCorner(int index, QSizeF window, double frameHeight);
QPointF clampPipFrame(QPointF p, QSizeF window, double frameHeight);

// The picture-in-picture window.
QSizeF pipWindowSize(qint64 vw, qint64 vh);
double pipAspect(qint64 vw, qint64 vh);
double cycleRate(double rate);
QString pipRateLabel(double rate);

// Equaliser.
QString eqGainLabel(double gain);
double eqSliderValue(double gain);
double eqGainOf(double sliderValue);
double eqSliderAt(double y, double height);
QString eqBandLabel(int hz);
struct EqPreset
{
    const char *name;
    std::array<double, 10> gains;
};
const std::array<EqPreset, 5> &eqPresets();

} // namespace viewer
