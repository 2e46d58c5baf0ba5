#include "widgets/SceneDefaults.h"

#include <QByteArray>
#include <QtGlobal>

namespace widgets {

void SceneDefaults::apply()
{
    // The scene graph reads these as each window's render context starts.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", QByteArray::number(kAtlasWidth));
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(kAtlasHeight));
}

} // namespace widgets
