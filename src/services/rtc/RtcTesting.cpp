/*
 * Holds the process-wide switches that tests flip: whether test sources replace real devices, and
 * the tap that receives remote sound.
 */
#include "services/rtc/RtcTesting.h"

#include "services/rtc/RtcTestingPrivate.h"

#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace rtc {
namespace {

std::atomic<int> g_testSources{-1}; // -1: not decided, read from the environment on first use
std::mutex g_tapMutex;
AudioTap g_tap;

} // namespace

void useTestSources(bool on)
{
    g_testSources = on ? 1 : 0;
}

bool testSourcesEnabled()
{
    int value = g_testSources.load();
    if (value < 0) {
        value = qEnvironmentVariable("TALVIK_RTC_TEST_SOURCES") == QLatin1String("1") ? 1 : 0;
        g_testSources = value;
    }
    return value == 1;
}

void setAudioTap(AudioTap tap)
{
    std::lock_guard lock(g_tapMutex);
    g_tap = std::move(tap);
}

void feedAudioTap(const QString &trackSid, const int16_t *samples, int count)
{
    // The tap runs under the lock, so setAudioTap() returns only once a running call has ended,
    // and a tap that called setAudioTap() itself would deadlock.
    std::lock_guard lock(g_tapMutex);
    if (g_tap)
        g_tap(trackSid, samples, count);
}

bool realStackAvailable()
{
#ifdef TALVIK_RTC_REAL
    return true;
#else
    return false;
#endif
}

} // namespace rtc
