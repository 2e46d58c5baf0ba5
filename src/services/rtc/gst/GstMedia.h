#pragma once

#include "services/rtc/RoomClient.h"
#include "services/rtc/X11ErrorTrap.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace rtc {

// Prepares GStreamer once per process; false when webrtcbin or the codecs are missing.
bool gstReady();

// The kinds of device the calls list: microphones, speakers and cameras.
inline constexpr const char *kDeviceClasses[] = {"Audio/Source", "Audio/Sink", "Video/Source"};

// A decoded video frame handed from a media thread to the loop.
struct RawFrame
{
    QByteArray rgba;
    QSize size;
};

// Why a shared window's capture ended: the window closed while it was read.
inline constexpr const char *kSharedWindowClosed = "NotFoundError: the shared window closed";

// The media of one track inside a peer's pipeline: a capture and encode branch feeding webrtcbin, or
// a decode branch fed by it. Shared between the loop and the media threads; frames reach the loop
// through `frameReceiver` (set and cleared on the loop).
class MediaBranch
{
public:
    ~MediaBranch();

    TrackKind kind = TrackKind::Audio;
    QString trackSid; // remote: the track's sid; local: its client id until published
    GstElement *pipeline = nullptr; // not owned
    GstElement *bin = nullptr; // owned by the pipeline once added
    GstElement *volume = nullptr;
    GstElement *valve = nullptr;
    GstPad *webrtcPad = nullptr; // local: the webrtcbin sink pad it feeds (a reference)
    bool ownsPipeline = false; // a preview's own pipeline, stopped and released with the branch
    // A captured window's watch: released only once the capture stopped reading it.
    std::unique_ptr<X11WindowWatch> windowWatch;

    void setFrameReceiver(std::function<void(RawFrame)> receiver);
    void deliverFrame(RawFrame frame);
    // Stops or restarts the flow of a local track without renegotiating.
    void setFlowing(bool on);
    void setVolume(double level);
    // Removes the branch from its pipeline (on the loop).
    void detach();
    // The pipeline went (a peer connection closed): its elements went with it, only the pad reference stays.
    void forget();

private:
    std::mutex m_mutex;
    std::function<void(RawFrame)> m_receiver;
    std::atomic<bool> m_framePending{false};
};

// Local capture: a source chosen by device id (or a test source), encoded for sending and linked to
// a new webrtcbin sink pad with `msid`. Fails with the browser-style error words for a device problem.
struct LocalSourceChoice
{
    TrackSource source = TrackSource::Microphone;
    QString deviceId;
    AudioCaptureOptions audio;
    VideoCaptureOptions video;
    ScreenCaptureOptions screen;
    bool dtx = true;
};
// The capture of a chosen screen ("screen:N" on `display`), window ("window:XID") or portal stream, at up to
// `captureFps`; empty for an id it does not know.
QString screenCaptureDescription(const QString &sourceId, int captureFps, const QString &display);

services::Result<std::shared_ptr<MediaBranch>> attachLocalSource(
    GstElement *pipeline, GstElement *webrtc, const LocalSourceChoice &choice, const QString &msid);

// A camera capture of its own (a preview): frames only; none when the camera cannot be opened.
std::shared_ptr<MediaBranch> startPreviewCapture(const VideoCaptureOptions &options);

// Remote playback for a pad webrtcbin added (called on a streaming thread): sound to the speaker (or
// the test tap), video frames to the branch's receiver.
std::shared_ptr<MediaBranch> attachRemoteSink(
    GstElement *pipeline, GstPad *pad, const QString &trackSid, const QString &audioOutput);

} // namespace rtc
