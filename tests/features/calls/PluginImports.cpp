// The static QML modules the call views' test loads views from.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin)
