#pragma once
// Every static QML module of the application. Included by exactly one source of each program that shows the
// app's views (the runner, the app tests, the narrow gallery and benchmark): each import is a definition.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_NewsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ModerationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AdminPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_GuildsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_MobilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)
