/*
 * Makes the viewer's plain C++ rules callable from QML. Most methods only pack loose coordinates
 * into Qt points and sizes, call the free function of the same name in this namespace and hand its
 * result back; preset tables are turned into variant lists and maps. The exceptions are the two
 * capsule methods, which first read the clip now playing from the playback service and then let
 * the rules decide. No method keeps state between calls, so a view has to call again when its
 * inputs change.
 */
#include "features/viewer/ViewerFormat.h"

#include "features/viewer/ViewerRules.h"
#include "l10n/L10n.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/media/PlaybackState.h"
#include "util/EqShare.h"

#include <QQmlEngine>

namespace viewer {

namespace {

// The switch names its cases without a default, so a compiler can warn when an enumerator is
// added; a value outside them ends up as Voice.
ClipKind kindOf(services::PlaybackKind kind)
{
    switch (kind) {
    case services::PlaybackKind::Voice:
        return ClipKind::Voice;
    case services::PlaybackKind::Music:
        return ClipKind::Music;
    case services::PlaybackKind::Circle:
        return ClipKind::Circle;
    }
    return ClipKind::Voice;
}

// The array order is the index order of circleCorner, so a position found in it can be passed back
// as a corner index.
std::array<QPointF, 4> circleCorners(double w, double h, double top, double bottom)
{
    std::array<QPointF, 4> c;
    for (int i = 0; i < 4; ++i)
        c[size_t(i)] = viewer::circleCorner(i, QSizeF(w, h), top, bottom);
    return c;
}

} // namespace

ViewerFormat::ViewerFormat(QObject *parent)
    : QObject(parent)
{ }

// QML calls this factory for the singleton. The engine is the parent, so the object cannot outlive
// it.
ViewerFormat *ViewerFormat::create(QQmlEngine *engine, QJSEngine *)
{
    auto *format = new ViewerFormat(engine);
    return format;
}

QString ViewerFormat::fmtTime(qint64 ms)
{
    // The qualifier matters here and in the other forwarding methods: a bare fmtTime would find
    // this member first and call itself without end.
    return viewer::fmtTime(ms);
}

QString ViewerFormat::trimSpeed(double rate)
{
    return viewer::trimSpeed(rate);
}

double ViewerFormat::roundRate(double rate)
{
    return viewer::roundRate(rate);
}

bool ViewerFormat::rateSelected(double rate, double preset, double tolerance)
{
    return viewer::rateSelected(rate, preset, tolerance);
}

double ViewerFormat::controlsWidth(double pageWidth)
{
    return viewer::controlsWidth(pageWidth);
}

qint64 ViewerFormat::seekTarget(qint64 durationMs, double fraction)
{
    return viewer::seekTarget(durationMs, fraction);
}

double ViewerFormat::playerVolume(double volume, bool muted)
{
    return viewer::playerVolume(volume, muted);
}

// True for a point on the picture or its edge, false on the empty bands beside it. While no size
// is known, videoRect gives the whole page and every point of it counts.
bool ViewerFormat::inVideoRect(
    double x, double y, double pageW, double pageH, qint64 fileW, qint64 fileH, qint64 playerW, qint64 playerH)
{
    return videoRect(QSizeF(pageW, pageH), fileW, fileH, playerW, playerH).contains(QPointF(x, y));
}

QVariantList ViewerFormat::ratePresets(bool capsule)
{
    QVariantList out;
    // Both tables have the same array type, so the conditional picks a reference and copies
    // nothing. The labels are UTF-8 bytes and need fromUtf8 to keep their Cyrillic letters.
    for (const RatePreset &p : capsule ? capsuleRatePresets() : viewerRatePresets())
        out << QVariantMap{{QStringLiteral("rate"), p.rate}, {QStringLiteral("label"), QString::fromUtf8(p.label)}};
    return out;
}

// Gathers the clip's title, time, file name, tags and stream names into one CapsuleInput and lets
// the rules choose the two lines. The map is empty without an app or a clip, so a view has to
// expect its keys to be missing.
QVariantMap ViewerFormat::capsuleTexts(state::AppState *app)
{
    if (!app)
        return {};
    services::PlaybackService *service = app->playback()->service();
    const auto now = service->nowPlaying();
    if (!now)
        return {};
    CapsuleInput in;
    in.kind = kindOf(now->kind);
    in.label = now->title;
    in.sentLabel = state::viewerWhen(now->message, app->nowDate());
    QByteArray cover;
    if (now->file) {
        in.hasFile = true;
        in.fileName = now->file->name;
        // Without tags the optional fields stay unset, and the rules fall back to the stream's
        // names and then the file name.
        if (const auto tags = app->playback()->trackTagsFor(*now->file)) {
            in.tagTitle = tags->title;
            in.tagArtist = tags->artist;
            cover = tags->cover.value_or(QByteArray());
        }
    }
    in.streamTitle = service->title();
    in.streamArtist = service->artist();
    const CapsuleTexts texts = viewer::capsuleTexts(in);
    // Tags are read for a file of any kind, but a cover counts only for music.
    const bool hasCover = !cover.isEmpty() && in.kind == ClipKind::Music;
    // The entry animation runs again for another message, not for changes while one plays.
    const QString key = now->chatId + u'/' + now->message.id.value_or(QString()) + u'/'
        + QString::number(now->message.timeUnix) + u'/' + (now->file ? now->file->name : QString());
    // The cover travels inside the address as base64, so an image element can show it without a
    // file on disk.
    return {{QStringLiteral("main"), texts.main}, {QStringLiteral("second"), texts.second},
        {QStringLiteral("hasCover"), hasCover},
        {QStringLiteral("cover"),
            hasCover ? QStringLiteral("data:image/*;base64,") + QString::fromLatin1(cover.toBase64()) : QString()},
        {QStringLiteral("key"), key}, {QStringLiteral("showEq"), in.kind != ClipKind::Voice}};
}

bool ViewerFormat::capsuleVisible(state::AppState *app)
{
    if (!app)
        return false;
    services::PlaybackService *service = app->playback()->service();
    const auto now = service->nowPlaying();
    // The first argument can be a constant true because the && has already ruled out a missing
    // clip.
    return now && viewer::capsuleVisible(true, kindOf(now->kind), service->pipVisible());
}

QPointF ViewerFormat::circleCorner(int index, double w, double h, double top, double bottom)
{
    return viewer::circleCorner(index, QSizeF(w, h), top, bottom);
}

QPointF ViewerFormat::clampCircle(double x, double y, double w, double h, double top, double bottom)
{
    return viewer::clampCircle(QPointF(x, y), QSizeF(w, h), top, bottom);
}

// Gives 0 to 3, ready for circleCorner. Pass the same size and insets to both, or the circle
// settles elsewhere than the corner chosen here.
int ViewerFormat::nearestCircleCorner(double x, double y, double w, double h, double top, double bottom)
{
    return nearestCorner(QPointF(x, y), circleCorners(w, h, top, bottom));
}

double ViewerFormat::pipFrameHeight(qint64 w, qint64 h)
{
    return viewer::pipFrameHeight(w, h);
}

QPointF ViewerFormat::pipFrameCorner(int index, double w, double h, double frameHeight)
{
    return viewer::pipFrameCorner(index, QSizeF(w, h), frameHeight);
}

QPointF ViewerFormat::clampPipFrame(double x, double y, double w, double h, double frameHeight)
{
    return viewer::clampPipFrame(QPointF(x, y), QSizeF(w, h), frameHeight);
}

// The frame height moves the lower corners, so it has to be the one later given to pipFrameCorner.
int ViewerFormat::nearestPipCorner(double x, double y, double w, double h, double frameHeight)
{
    std::array<QPointF, 4> c;
    for (int i = 0; i < 4; ++i)
        c[size_t(i)] = viewer::pipFrameCorner(i, QSizeF(w, h), frameHeight);
    return nearestCorner(QPointF(x, y), c);
}

double ViewerFormat::cycleRate(double rate)
{
    return viewer::cycleRate(rate);
}

QString ViewerFormat::pipRateLabel(double rate)
{
    return viewer::pipRateLabel(rate);
}

QString ViewerFormat::eqGainLabel(double gain)
{
    return viewer::eqGainLabel(gain);
}

double ViewerFormat::eqSliderValue(double gain)
{
    return viewer::eqSliderValue(gain);
}

double ViewerFormat::eqGainOf(double value)
{
    return viewer::eqGainOf(value);
}

// One label for each band, in the order of kEqBands.
QStringList ViewerFormat::eqBandLabels()
{
    QStringList out;
    for (int hz : services::PlaybackService::kEqBands)
        out << eqBandLabel(hz);
    return out;
}

QVariantList ViewerFormat::eqPresets()
{
    QVariantList out;
    for (const EqPreset &p : viewer::eqPresets()) {
        QVariantList gains;
        for (double g : p.gains)
            gains << g;
        out << QVariantMap{{QStringLiteral("name"), QString::fromUtf8(p.name)}, {QStringLiteral("gains"), gains}};
    }
    return out;
}

QVariantList ViewerFormat::eqShareGains(const QString &text)
{
    QVariantList out;
    if (const auto gains = util::parseEqShare(text))
        for (double g : *gains)
            out << g;
    return out;
}

} // namespace viewer
