#pragma once

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace state {
class AppState;
}

namespace app {

class WindowFacility;

// The process's arguments without the program path, each decoded strictly as UTF-8: an argument that is not
// valid UTF-8 stays in its place as an empty text. Read before Qt takes its own options out of argv.
QStringList decodeArguments(int argc, const char *const *argv);

// Opens the main window and runs the loop. 1 when the main window has no root view at all; otherwise the loop
// ends with 0 when the main window closes, even while secondary windows are open: after `beforeQuit` has run,
// or kQuitGraceMs at most.
int runWindows(WindowFacility &facility, std::function<QCoro::Task<void>()> beforeQuit = {});
inline constexpr int kQuitGraceMs = 2000;

// What the app tells the service on its way out: the voice room the user is in is left, as by hand.
QCoro::Task<void> leaveBeforeQuit(QPointer<state::AppState> app);

} // namespace app
