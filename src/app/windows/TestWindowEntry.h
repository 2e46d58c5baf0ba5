#pragma once

#include <QJsonObject>

namespace app {

class WindowFacility;
class WindowHost;

// The facility's own window kind "test": a small window whose options come from its envelope ("width",
// "height", "frameless", "onTop", "skipTaskbar", "aspect", "interceptClose", "fail") and whose channel (named by
// "channel") answers "ping" with "pong" and the same arguments. Used to check the facility end to end.
bool runTestWindow(WindowHost &host, const QJsonObject &envelope);
void registerTestWindow(WindowFacility &facility);

} // namespace app
