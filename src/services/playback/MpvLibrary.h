#pragma once

namespace services {

// libmpv is opened on first use, not linked: it brings some two hundred libraries with it, and most runs
// never play anything. The client-API functions the player calls (mpv_create, mpv_command ...) are defined
// by MpvLibrary.cpp and forward to the library's own, resolved once when the first of them is called.
namespace mpvlib {

// Opens libmpv when it is not open yet; false when it is missing or lacks a function the player uses.
bool load();
// The library has been opened by this process's player (tests: nothing opens it before the first playback).
bool loaded();

} // namespace mpvlib

} // namespace services
