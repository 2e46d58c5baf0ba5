#pragma once

#include <QStringList>

namespace app {

class WindowFacility;

// The process's arguments without the program path, each decoded strictly as UTF-8: an argument that is not
// valid UTF-8 stays in its place as an empty text. Read before Qt takes its own options out of argv.
QStringList decodeArguments(int argc, const char *const *argv);

// Opens the main window and runs the loop. 1 when the main window has no root view at all; otherwise the loop
// ends with 0 when the main window closes, even while secondary windows are open.
int runWindows(WindowFacility &facility);

} // namespace app
