#pragma once

#include "app/session/ConnectedState.h"

#include <QJsonObject>

#include <functional>

namespace app {

class WindowFacility;
class WindowHost;

// The pop-out full chat window: a window of this process with its own engine and its own connected state made
// for a secondary window (no chat-list auto-sync, activity, push hooks or release check). It restores the
// stored session itself; the token store is the process's, so the token never leaves memory.
using StateOptions = std::function<ConnectedState::Options()>;
bool runFullChatWindow(WindowHost &host, const QJsonObject &envelope, const StateOptions &options);
void registerFullChatWindow(WindowFacility &facility, StateOptions options);
QString poppedChatUrl();

} // namespace app
