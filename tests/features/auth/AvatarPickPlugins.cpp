// The static QML modules the avatar tests load views from.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_NewsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AuthPlugin)
