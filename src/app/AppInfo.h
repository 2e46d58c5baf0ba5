#pragma once

#include <QSize>
#include <QString>

namespace app {

// Fixed facts about the main window.
struct MainWindowInfo
{
    static QString title() { return QStringLiteral("Zelmor Chat"); }
    static constexpr QSize size{1180, 760};
    // As narrow as the narrow layout's smallest screen: below the desktop width the window shows that layout.
    static constexpr QSize minimumSize{360, 620};
};

// Root view of the main window, as a qrc URL (Qt 6.4 has no loadFromModule).
QString rootViewUrl();
// The view shown in place of a root view that does not build.
QString startupErrorUrl();
// The view of the facility's test window kind.
QString testWindowUrl();

// UI font with its fallbacks and colour emoji; set once in C++ because QML font.family would replace the list.
void applyAppFont();
// The windows' icon, from the picture file at `path` (a PNG).
void applyWindowIcon(const QString &path);

} // namespace app
