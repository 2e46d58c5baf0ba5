/*
 * Feeds a table of fault classes, message texts and named-device flags through
 * rtc::captureFailureWords and checks which error name each result starts with.
 */
#include "services/rtc/CaptureFailure.h"

#include <gtest/gtest.h>

namespace {

// The words a capture source's failure becomes, from the messages the media stack gives on real machines.
TEST(CaptureFailureTest, ClassesFollowTheFaultNotADefaultOfBusy)
{
    using rtc::CaptureFault;
    struct Case
    {
        const char *name;
        CaptureFault fault;
        const char *detail;
        // Set in two rows, both of class Other and both expecting NotFoundError.
        bool namedDevice;
        // Only a prefix of the result; the colon in "Error:" makes the generic name end right
        // there.
        const char *words;
    };
    // Rows of class Other pin down the message text: "Device or resource busy" must give
    // NotReadableError, "Permission denied" NotAllowedError, and an unmatched text plain "Error:".
    const Case cases[] = {
        {"no sound server (pulsesrc)", CaptureFault::Other, "Failed to connect: Connection refused", false,
            "NotFoundError"},
        {"no such source on the server", CaptureFault::Other, "Failed to connect stream: No such entity", true,
            "NotFoundError"},
        {"the stack's not-found class", CaptureFault::NotFound, "Cannot identify device '/dev/video0'.", false,
            "NotFoundError"},
        {"a named device that went away", CaptureFault::Other, "Could not open device.", true, "NotFoundError"},
        {"a device held by another program", CaptureFault::Busy,
            "Could not open audio device for recording. Device is being used by another application.", false,
            "NotReadableError"},
        {"busy in the words only", CaptureFault::Other, "Device or resource busy", false, "NotReadableError"},
        {"refused access", CaptureFault::Denied, "Not authorized", false, "NotAllowedError"},
        {"refused in the words only", CaptureFault::Other, "Permission denied", false, "NotAllowedError"},
        {"anything else is neither missing nor busy", CaptureFault::Other, "Internal data stream error.", false,
            "Error:"},
    };
    for (const Case &c : cases) {
        // EXPECT_TRUE lets the loop run on after a mismatch, so the trace tells which row failed.
        SCOPED_TRACE(c.name);
        const QString words = rtc::captureFailureWords(c.fault, QString::fromUtf8(c.detail), c.namedDevice);
        EXPECT_TRUE(words.startsWith(QLatin1String(c.words))) << words.toStdString();
    }
}

} // namespace
