#pragma once

#include "services/rtc/DesktopCapturer.h"
#include "services/rtc/RoomClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <qcorotask.h>

namespace calls {

class CallSession;

// Lists the screens and windows of this desktop and shares one into the window's running call.
class ScreenShare : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize kThumb{320, 180};

    ScreenShare(CallSession &session, rtc::DesktopCapturer &capturer, QObject *parent = nullptr);

    // What every share asks of the capture and the encoder.
    static rtc::ScreenCaptureOptions captureOptions();

    // The sources of one kind, screens named for the user; empty on any failure, which is logged.
    QCoro::Task<QList<rtc::CaptureSource>> sources(rtc::CaptureKind kind);
    // Publishes the source as the local screen share of the running call; false without a connected
    // call or when the room client refused, with the user's text of why in `failure`.
    QCoro::Task<bool> shareSource(rtc::CaptureSource source);
    // Why the last share did not start; empty after one that did.
    QString failure() const { return m_failure; }
    // The user's text for a publish the room client refused, from the stack's error words.
    static QString failureText(const rtc::Outcome &outcome);

    rtc::DesktopCapturer &capturer() const { return m_capturer; }
    // Screens come unnamed from the capturer: "Экран 1", "Экран 2"…
    static QString displayName(const rtc::CaptureSource &source);

private:
    QPointer<CallSession> m_session;
    rtc::DesktopCapturer &m_capturer;
    QString m_failure;
};

} // namespace calls
