#include "widgets/SceneDefaults.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QtGlobal>

namespace widgets {

void SceneDefaults::apply()
{
    // The scene graph reads these as each window's render context starts.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", QByteArray::number(kAtlasWidth));
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(kAtlasHeight));
    // Glyphs from the font's own rasteriser, not distance fields: a window redraws all of its text on every
    // frame, and under software GL a distance-field glyph costs a texture read and an edge ramp per pixel
    // (a fifth of the sign-in card's idle frames). Desktop text stands unscaled, where native glyphs are sharper.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

} // namespace widgets
