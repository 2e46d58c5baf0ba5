#include "widgets/SceneDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QThread>
#include <QtGlobal>

#include <algorithm>

namespace widgets {

bool SceneDefaults::prefersSoftwareRenderer(const QByteArray &quickBackend, const QByteArray &rhiBackend,
    const QByteArray &softwareGl, const QByteArray &galliumDriver, bool hasGpuDevice)
{
    if (!quickBackend.isEmpty() || !rhiBackend.isEmpty())
        return false;
    // Mesa's own switches for its software rasterisers.
    const QByteArray forced = softwareGl.trimmed().toLower();
    if (!forced.isEmpty() && forced != "0" && forced != "false")
        return true;
    const QByteArray driver = galliumDriver.trimmed().toLower();
    if (driver == "llvmpipe" || driver == "softpipe" || driver == "swr")
        return true;
    return !hasGpuDevice;
}

bool SceneDefaults::hasGpuDevice()
{
    if (QFileInfo::exists(QStringLiteral("/dev/nvidiactl")))
        return true;
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

void SceneDefaults::apply()
{
    // Every window applies these: once a renderer is named (by us or the environment) /dev is not read again.
    const QByteArray quickBackend = qgetenv("QT_QUICK_BACKEND"), rhiBackend = qgetenv("QSG_RHI_BACKEND");
    if (quickBackend.isEmpty() && rhiBackend.isEmpty()
        && prefersSoftwareRenderer(
            quickBackend, rhiBackend, qgetenv("LIBGL_ALWAYS_SOFTWARE"), qgetenv("GALLIUM_DRIVER"), hasGpuDevice()))
        qputenv("QT_QUICK_BACKEND", "software");
    // The scene graph reads these as each window's render context starts.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", QByteArray::number(kAtlasWidth));
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(kAtlasHeight));
    // The windows are 2D and clip only by rectangles, so they need neither depth nor stencil: without the buffer
    // Qt Quick draws opaque batches back to front, which draws the same. With it, every frame cleared and tested
    // a window-sized depth and stencil buffer, about a tenth of the sign-in card's frames under software GL, and
    // about 2 MiB of the signed-in window's memory. Qt drops only the depth for its variable: the stencil goes by
    // its own, and with no buffer at all llvmpipe also skips clearing one each frame.
    if (qEnvironmentVariableIsEmpty("QSG_NO_DEPTH_BUFFER"))
        qputenv("QSG_NO_DEPTH_BUFFER", "1");
    if (qEnvironmentVariableIsEmpty("QSG_NO_STENCIL_BUFFER"))
        qputenv("QSG_NO_STENCIL_BUFFER", "1");
    // Glyphs from the font's own rasteriser, not distance fields: a window redraws all of its text on every
    // frame, and under software GL a distance-field glyph costs a texture read and an edge ramp per pixel
    // (a fifth of the sign-in card's idle frames). Desktop text stands unscaled, where native glyphs are sharper.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    // Mesa's software rasteriser (no GPU) starts a thread per core and wakes them all for every frame. Our
    // frames are small: past a few threads they finish no sooner, and the wake-ups alone were a fifth of the
    // sign-in card's idle cost on 15 cores. Read when the first window's GL display opens.
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", QByteArray::number(std::clamp(QThread::idealThreadCount(), 1, kRasterThreads)));
}

} // namespace widgets
