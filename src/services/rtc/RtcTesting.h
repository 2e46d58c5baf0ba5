#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

// Switches for machines without media devices and for tests of the real stack.
namespace rtc {

// Process-wide: the microphone becomes a 440 Hz tone and the camera a moving test pattern, and remote
// sound plays into a null sink that feeds the audio tap instead of a speaker. Also on when the
// environment has TALVIK_RTC_TEST_SOURCES=1.
void useTestSources(bool on);
bool testSourcesEnabled();
// The test camera's picture: a small ball moving over a field of this colour (0xRRGGBB), so a test can tell
// the camera from anything else in a frame.
constexpr quint32 kTestCameraColour = 0x2E8B57;

// Receives the decoded sound of every remote audio track while test sources are on: 48 kHz mono
// 16-bit samples, after the track's volume. Called on a media thread, never on the loop: the
// receiver copies what it needs and returns.
using AudioTap = std::function<void(const QString &trackSid, const int16_t *samples, int count)>;
void setAudioTap(AudioTap tap);

class Room;

// Hands a room made by createRoom one signalling message as if the room service had sent it (the fuzz target
// of the signalling). False on the stand-in, which reads no messages.
bool feedSignalForTest(Room &room, const QByteArray &message);

// True when this build carries the real stack (false: the stand-in that cannot connect).
bool realStackAvailable();

} // namespace rtc
