// The call room's signalling: what the room service sends over its socket, fed to a real room (webrtcbin
// peers and all). An input is a run of messages, each a 16-bit length and the message's bytes, so that a
// join and what follows it reach one room; the room ends after each input.
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_room_signal";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        auto *made = new QCoreApplication(argc, argv);
        // Every undecodable message says so in the log: thousands of lines here.
        QLoggingCategory::setFilterRules(QStringLiteral("app.services.rtc.*=false"));
        rtc::useTestSources(true);
        rtc::initialize();
        return made;
    }();
    (void)app;
    {
        std::unique_ptr<rtc::Room> room = rtc::createRoom(rtc::RoomOptions{});
        size_t at = 0;
        while (at + 2 <= size) {
            const size_t length = std::min<size_t>(size_t(data[at]) << 8 | data[at + 1], size - at - 2);
            rtc::feedSignalForTest(*room, QByteArray(reinterpret_cast<const char *>(data) + at + 2, qsizetype(length)));
            at += 2 + length;
            QCoreApplication::processEvents();
        }
    }
    // What the room let go of later goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
