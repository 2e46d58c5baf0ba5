/*
 * Turns capture, encode, decode and playback chains into GStreamer description strings, parses
 * them into bins and links those to webrtcbin pads. A local source is described first, then
 * started alone as a probe, and only then built into the peer's pipeline; a remote pad gets the
 * decode bin that fits its caps. Each chain is wrapped in a MediaBranch, which the appsink
 * callbacks hold as a bare pointer, so streaming has to stop before the branch goes. Frames cross
 * threads through the branch's mutex-guarded receiver. gstReady has to run before an element is
 * looked up or a description parsed.
 */
#include "services/rtc/gst/GstMedia.h"

#include "services/rtc/CaptureFailure.h"
#include "services/rtc/DesktopCapturer.h"
#include "services/rtc/RtcTesting.h"
#include "services/rtc/RtcTestingPrivate.h"
#include "services/rtc/ScreenCastPortal.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

Q_LOGGING_CATEGORY(lcRtcMedia, "app.services.rtc.media")

namespace rtc {
namespace {

// Payload types from RTP's dynamic range, 96 to 127. Each goes both to the payloader and to the
// caps filter behind it; if the two differed, the caps would not negotiate.
constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;

// Makes a value one token of a pipeline description. Quotes and backslashes are dropped, not
// escaped: a"b becomes "ab", so a value cannot end its string early and go on as further pipeline
// syntax.
QString quoted(const QString &value)
{
    QString text = value;
    text.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Asks the registry only; no element is created. The factory found comes with a reference, which
// is given back before returning.
bool hasElement(const char *name)
{
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// The test tone wins over a chosen device, a chosen device over the default. The id's prefix picks
// the element: "pipewire:42" becomes pipewiresrc path="42", with the nine characters of the prefix
// cut off, and an id without it goes to pulsesrc as it is.
QString audioSourceDescription(const LocalSourceChoice &choice)
{
    if (testSourcesEnabled())
        return QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3");
    if (!choice.deviceId.isEmpty()) {
        if (choice.deviceId.startsWith(QLatin1String("pipewire:")))
            return QStringLiteral("pipewiresrc path=") + quoted(choice.deviceId.mid(9));
        return QStringLiteral("pulsesrc device=") + quoted(choice.deviceId);
    }
    return hasElement("pulsesrc") ? QStringLiteral("pulsesrc") : QStringLiteral("autoaudiosrc");
}

// The result is empty only for a screen share whose id screenCaptureDescription does not
// understand. attachLocalSource checks for that; startPreviewCapture need not, as it asks for a
// camera and the camera cases below always yield a source.
QString videoSourceDescription(const LocalSourceChoice &choice)
{
    if (choice.source == TrackSource::ScreenShare) {
        // A chosen screen or window is captured for real, test sources or not.
        if (!choice.deviceId.isEmpty())
            return screenCaptureDescription(choice.deviceId, choice.screen.captureFps, qEnvironmentVariable("DISPLAY"));
        if (testSourcesEnabled() || !hasElement("ximagesrc"))
            return QStringLiteral("videotestsrc is-live=true pattern=smpte");
        return QStringLiteral("ximagesrc use-damage=false show-pointer=true");
    }
    // The colours are ARGB, so the alpha byte is forced to ff to make the background opaque. The
    // number is padded to eight hex digits: a colour of 0x102030 would be written as 0xff102030.
    if (testSourcesEnabled())
        return QStringLiteral(
            "videotestsrc is-live=true pattern=ball background-color=0x%1 foreground-color=0xfff5c542")
            .arg(0xff000000u | kTestCameraColour, 8, 16, QLatin1Char('0'));
    if (!choice.deviceId.isEmpty())
        return QStringLiteral("v4l2src device=") + quoted(choice.deviceId);
    return hasElement("v4l2src") ? QStringLiteral("v4l2src") : QStringLiteral("autovideosrc");
}

// The fault class of a GStreamer error of a capture source.
CaptureFault faultOf(const GError *error)
{
    // GStreamer's error codes count separately in each domain, so a code is compared only once the
    // domain is known to be the resource one. The same number from another domain would mean
    // something else.
    if (!error || error->domain != GST_RESOURCE_ERROR)
        return CaptureFault::Other;
    switch (error->code) {
    case GST_RESOURCE_ERROR_NOT_FOUND:
        return CaptureFault::NotFound;
    case GST_RESOURCE_ERROR_BUSY:
        return CaptureFault::Busy;
    case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
        return CaptureFault::Denied;
    default:
        return CaptureFault::Other;
    }
}

// Starts the source alone once so a missing or busy device fails here, with its words, not later on the bus.
services::Result<services::Done> probeSource(const QString &description, const QString &deviceId)
{
    if (testSourcesEnabled())
        return services::Result<services::Done>::success({});
    // The fakesink gives the source something to link to, and sync=false keeps it from waiting on
    // the clock.
    GError *error = nullptr;
    GstElement *probe
        = gst_parse_launch((description + QStringLiteral(" ! fakesink sync=false")).toUtf8().constData(), &error);
    if (!probe) {
        const QString detail = QString::fromUtf8(error ? error->message : "no source");
        g_clear_error(&error);
        return services::Result<services::Done>::failure(
            services::Status::NotFound, QStringLiteral("NotFoundError: Requested device not found ") + detail);
    }
    // The parser may return a pipeline and set an error as well, for a problem it could recover
    // from. Such an error is dropped here, and the state change below decides.
    g_clear_error(&error);
    // Going to PAUSED passes through READY, where sources usually open their device. A live source
    // answers NO_PREROLL, which counts as a success here, since only FAILURE is turned into an
    // error below.
    GstStateChangeReturn ret = gst_element_set_state(probe, GST_STATE_PAUSED);
    QString detail;
    CaptureFault fault = CaptureFault::Other;
    GstBus *bus = gst_element_get_bus(probe);
    // An asynchronous start is given two seconds. If it is still pending then, the result stays
    // ASYNC and the probe passes, so a slow device is not reported as missing.
    if (ret == GST_STATE_CHANGE_ASYNC)
        ret = gst_element_get_state(probe, nullptr, nullptr, 2 * GST_SECOND);
    // An error on the bus counts as a failure even when the state change itself did not report
    // one. It also carries the text and code that tell a busy device from a missing or forbidden
    // one.
    if (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        detail = QString::fromUtf8(err ? err->message : "");
        fault = faultOf(err);
        g_clear_error(&err);
        gst_message_unref(message);
        ret = GST_STATE_CHANGE_FAILURE;
    }
    gst_object_unref(bus);
    // The probe must be in NULL before its last reference goes, and the device has to be closed
    // again before the real branch opens it.
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
    // The status is read back from the first word of the message, so that the two agree: words
    // starting with NotAllowed give PermissionDenied, NotFound gives NotFound, the rest Internal.
    if (ret == GST_STATE_CHANGE_FAILURE) {
        const QString words = captureFailureWords(
            fault, detail.isEmpty() ? QStringLiteral("could not start") : detail, !deviceId.isEmpty());
        const auto status = words.startsWith(QLatin1String("NotAllowed")) ? services::Status::PermissionDenied
            : words.startsWith(QLatin1String("NotFound"))                 ? services::Status::NotFound
                                                                          : services::Status::Internal;
        return services::Result<services::Done>::failure(status, words);
    }
    return services::Result<services::Done>::success({});
}

// Runs on the appsink's streaming thread. The tap's caps, set in attachRemoteSink, fix 16-bit
// mono, so half the byte count is the sample count: 1920 bytes are 960 samples, or 20 ms at 48
// kHz. No sample means end of stream or a stopping sink, which is not an error.
GstFlowReturn onAudioSample(GstAppSink *sink, gpointer data)
{
    auto *branch = static_cast<MediaBranch *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        feedAudioTap(branch->trackSid, reinterpret_cast<const int16_t *>(map.data), int(map.size / 2));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Runs on a streaming thread for remote video, local previews and the camera preview alike. The
// size is read from the sample's own caps, so a change of resolution in mid-stream is followed
// frame by frame.
GstFlowReturn onVideoSample(GstAppSink *sink, gpointer data)
{
    auto *branch = static_cast<MediaBranch *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    int width = 0;
    int height = 0;
    if (caps) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
    }
    GstMapInfo map;
    if (buffer && width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // RGBA takes four bytes a pixel, so 640x360 needs 921600. The width is widened before the
        // multiplication to keep it out of int range limits. A shorter buffer is skipped instead
        // of being read past its end.
        const qsizetype bytes = qsizetype(width) * height * 4;
        if (qsizetype(map.size) >= bytes)
            branch->deliverFrame(
                RawFrame{QByteArray(reinterpret_cast<const char *>(map.data), bytes), QSize(width, height)});
        // The frame handed on is a deep copy, because the mapped memory may be reused as soon as
        // it is unmapped.
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Returns quietly when the bin has no sink of that name: attachRemoteSink asks each audio branch
// for "tap", which only the test chain contains. The sink gets the branch as a bare pointer
// without a reference, so the branch must outlive the streaming.
void connectAppSink(GstElement *bin, const char *name, bool audio, MediaBranch *branch)
{
    GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), name);
    if (!sink)
        return;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = audio ? &onAudioSample : &onVideoSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, branch, nullptr);
    gst_object_unref(sink);
}

// TRUE asks for ghost pads on the unconnected ends. A capture description thus yields a bin with a
// "src" pad and a decode description one with a "sink" pad, the names the attach functions look
// up. The error text is written only when no bin came back.
GstElement *parseBin(const QString &description, QString *error)
{
    GError *err = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &err);
    if (!bin && error)
        *error = QString::fromUtf8(err ? err->message : "could not build the media branch");
    g_clear_error(&err);
    return bin;
}

// Qt Multimedia's device monitor, started with its first video sink, also starts GStreamer's Vulkan device
// provider, which lists the GPUs and opens every Vulkan driver of the machine to do so (some 11 MiB of the call
// window's memory) for devices no list of ours shows. The providers of none of our kinds are ranked out before
// any monitor starts.
void keepDeviceProvidersOfUse()
{
    // The list holds providers ranked MARGINAL or higher; those already below that need no change.
    GList *factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_MARGINAL);
    for (GList *item = factories; item; item = item->next) {
        auto *factory = GST_DEVICE_PROVIDER_FACTORY(item->data);
        // One wanted kind is enough to keep a provider, so one that lists cameras beside other
        // devices stays ranked.
        bool wanted = false;
        for (const char *classes : kDeviceClasses)
            wanted = wanted || gst_device_provider_factory_has_classes(factory, classes);
        if (!wanted)
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
    }
    gst_plugin_feature_list_free(factories);
}

} // namespace

// The lambda runs once, guarded by the language's rules for static initialisation, and its answer
// is kept, so a false result also lasts as long as the process. Capture and output elements are
// not in the list because the description functions pick fallbacks for them; nicesrc is, since
// webrtcbin needs the libnice plugin for ICE.
bool gstReady()
{
    static const bool ready = [] {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        keepDeviceProvidersOfUse();
        for (const char *name : {"webrtcbin", "opusenc", "opusdec", "vp8enc", "vp8dec", "rtpopuspay", "rtpvp8pay",
                 "rtpopusdepay", "rtpvp8depay", "nicesrc"}) {
            if (!hasElement(name)) {
                qCWarning(lcRtcMedia).noquote().nospace() << "[RoomClient] media element missing: " << name;
                return false;
            }
        }
        return true;
    }();
    return ready;
}

// Only a preview's own pipeline is stopped here. A branch inside a peer's pipeline must have gone
// through detach or forget first. The body runs before the mutex and receiver are destroyed, so a
// callback still under way while the threads are joined finds both intact.
MediaBranch::~MediaBranch()
{
    if (webrtcPad)
        gst_object_unref(webrtcPad);
    if (ownsPipeline && pipeline) {
        // Joins the streaming threads, so no frame callback runs past this point.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

// Shares its lock with deliverFrame, so once this returns, no call of the previous receiver is
// still running. Setting an empty receiver therefore also works as a barrier before what the
// receiver uses goes away.
void MediaBranch::setFrameReceiver(std::function<void(RawFrame)> receiver)
{
    std::lock_guard lock(m_mutex);
    m_receiver = std::move(receiver);
}

// The receiver is called with the lock held. It must not call setFrameReceiver itself, because the
// mutex is not recursive, and it should be brief, since the streaming thread waits for it. Without
// a receiver the frame is dropped.
void MediaBranch::deliverFrame(RawFrame frame)
{
    std::lock_guard lock(m_mutex);
    if (m_receiver)
        m_receiver(std::move(frame));
}

// A closed valve discards buffers while the source keeps running. In a local video branch it sits
// behind the tee, so the preview goes on while nothing is sent. Remote and preview branches have
// no valve, and the call does nothing there.
void MediaBranch::setFlowing(bool on)
{
    if (valve)
        g_object_set(valve, "drop", on ? FALSE : TRUE, nullptr);
}

// A linear factor, 1.0 leaving the sound unchanged. Only remote audio branches have the element.
void MediaBranch::setVolume(double level)
{
    if (volume)
        g_object_set(volume, "volume", level, nullptr);
}

// Clearing the pointers turns later calls of setVolume, setFlowing and detach into no-ops instead
// of accesses to freed elements. A branch with its own pipeline keeps it, since the destructor
// still has to stop it.
void MediaBranch::forget()
{
    setFrameReceiver({});
    if (ownsPipeline)
        return;
    windowWatch.reset(); // the pipeline stopped with its peer
    pipeline = nullptr;
    bin = nullptr;
    volume = nullptr;
    valve = nullptr;
}

// The receiver goes first, so no frame reaches the loop's objects during the teardown. A second
// call stops at the null bin, and so does a call on a preview branch, which never sets one.
void MediaBranch::detach()
{
    setFrameReceiver({});
    if (!bin || !pipeline)
        return;
    // The volume and valve pointers hold no reference and die with the bin, so they are cleared
    // together with it.
    GstElement *element = bin;
    bin = nullptr;
    volume = nullptr;
    valve = nullptr;
    // Until its first negotiation webrtcbin parks the send path's streaming thread at this pad; the bin
    // below cannot stop while that thread holds its pads, so the pad goes first (it is released next).
    if (webrtcPad)
        gst_pad_set_active(webrtcPad, FALSE);
    // Locking the state keeps the parent pipeline from starting the bin again between the stop and
    // the removal.
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
    // The pipeline held the reference that kept the bin alive, so the element must not be used
    // after this line.
    gst_bin_remove(GST_BIN(pipeline), element);
    // The capture's thread has stopped: no more reads of the window, nothing left to swallow.
    windowWatch.reset();
}

QString screenCaptureDescription(const QString &sourceId, int captureFps, const QString &display)
{
    const QString rate = QStringLiteral(" ! video/x-raw,framerate=%1/1").arg(captureFps);
    const QString x11 = QStringLiteral("ximagesrc use-damage=false show-pointer=true ");
    bool ok = false;
    if (sourceId.startsWith(QLatin1String("screen:"))) {
        const int screen = sourceId.mid(7).toInt(&ok);
        if (!ok || screen < 0 || display.isEmpty())
            return {};
        // ":1.0" names screen 0 of display 1: the screen number replaces whatever the display named.
        QString base = display;
        // Only a dot behind the last colon separates a screen number. With "screen:2", ":1.0" is
        // cut to ":1" and becomes ":1.2", while in "host.lan:1" the dot belongs to the host name
        // and stays, giving "host.lan:1.2".
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        if (dot > base.lastIndexOf(QLatin1Char(':')))
            base.truncate(dot);
        return x11 + QStringLiteral("display-name=") + quoted(base + QLatin1Char('.') + QString::number(screen)) + rate;
    }
    if (sourceId.startsWith(QLatin1String("window:"))) {
        // Zero is refused along with unreadable numbers, because ximagesrc takes xid 0 as no
        // window chosen and would capture the whole root window.
        const quint64 xid = sourceId.mid(7).toULongLong(&ok);
        if (!ok || xid == 0)
            return {};
        return x11 + QStringLiteral("xid=") + QString::number(xid) + rate;
    }
    // With drop-only, videorate caps the stream at the wanted rate but does not repeat frames of a
    // still picture. Repeating is left to the videorate that attachLocalSource puts behind it.
    if (const auto target = portal::parseCaptureId(sourceId))
        return QStringLiteral("pipewiresrc fd=%1 path=%2 do-timestamp=true ! videorate drop-only=true max-rate=%3")
            .arg(target->fd)
            .arg(target->node)
            .arg(captureFps);
    return {};
}

// Failures up to and including the parse leave the pipeline untouched; a failed link takes the bin
// out again through detach. On success the pipeline owns the bin, and the branch owns its
// reference to the webrtcbin pad.
services::Result<std::shared_ptr<MediaBranch>> attachLocalSource(
    GstElement *pipeline, GstElement *webrtc, const LocalSourceChoice &choice, const QString &msid)
{
    using R = services::Result<std::shared_ptr<MediaBranch>>;
    const bool audio = choice.source == TrackSource::Microphone || choice.source == TrackSource::ScreenShareAudio;
    QString description;
    QString source;
    std::unique_ptr<X11WindowWatch> windowWatch;
    // A fixed ssrc in the caps lets the offer carry the track's msid before media flows.
    const quint32 ssrc = QRandomGenerator::global()->bounded(1u << 20, 0x7fffffffu);
    if (audio) {
        source = audioSourceDescription(choice);
        // Sound is brought to 48 kHz mono, so a 20 ms frame holds 960 samples. The encoding-params
        // value stays 2 all the same, because Opus over RTP is always announced with two channels.
        // The valve comes before the encoder, so a muted track costs no encoding. The numbered
        // markers occur more than once, and each arg call fills in every place of its number.
        description = source
            + QStringLiteral(" ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! valve name=valve"
                             " ! opusenc bitrate=32000 frame-size=20 inband-fec=true audio-type=voice dtx=%1"
                             " ! rtpopuspay pt=%2 ssrc=%3 ! capsfilter caps=\"application/x-rtp,media=audio,"
                             "encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2,payload=%2,ssrc=(uint)%3\"")
                  .arg(choice.dtx ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(kOpusPayload)
                  .arg(ssrc);
    } else {
        const bool screen = choice.source == TrackSource::ScreenShare;
        const int width = screen ? choice.screen.width : choice.video.width;
        const int height = screen ? choice.screen.height : choice.video.height;
        const int fps = screen ? choice.screen.fps : choice.video.fps;
        const int bitrate = screen ? choice.screen.maxBitrate : choice.video.maxBitrate;
        source = videoSourceDescription(choice);
        if (source.isEmpty())
            return R::failure(services::Status::NotFound, QStringLiteral("NotFoundError: Requested device not found"));
        if (screen && choice.deviceId.startsWith(QLatin1String("window:"))) {
            // The id went through screenCaptureDescription just before, which returned a source
            // only for a readable, non-zero number, so this conversion cannot fail.
            const quint64 window = choice.deviceId.mid(7).toULongLong();
            if (!x11WindowExists(qEnvironmentVariable("DISPLAY"), window))
                return R::failure(services::Status::NotFound, QStringLiteral("NotFoundError: the window is gone"));
            // From here on the window may close at any moment, also while the probe below reads it.
            windowWatch = std::make_unique<X11WindowWatch>(window, nullptr);
        }
        // The tee feeds the encoder and, from "t." on, the local preview. Both queues are leaky
        // and drop their oldest frames when full, so a slow encoder or viewer holds up neither the
        // capture nor the other side. The key frame distance is twice the frame rate: at 30 fps it
        // is 60 frames, thus at most two seconds between key frames.
        description = source
            + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,width=%1,height=%2,framerate=%3/1"
                             " ! tee name=t ! queue leaky=downstream max-size-buffers=2 ! valve name=valve"
                             " ! vp8enc deadline=1 cpu-used=8 threads=2 lag-in-frames=0 end-usage=cbr"
                             " error-resilient=partitions keyframe-max-dist=%4 target-bitrate=%5"
                             " ! rtpvp8pay pt=%6 picture-id-mode=15-bit ssrc=%7 ! capsfilter caps=\"application/x-rtp,"
                             "media=video,encoding-name=VP8,clock-rate=90000,payload=%6,ssrc=(uint)%7\""
                             " t. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! video/x-raw,format=RGBA"
                             " ! appsink name=preview sync=false max-buffers=1 drop=true emit-signals=false")
                  .arg(width)
                  .arg(height)
                  .arg(fps)
                  .arg(fps * 2)
                  .arg(bitrate)
                  .arg(kVp8Payload)
                  .arg(ssrc);
    }
    if (auto probed = probeSource(source, choice.deviceId); !probed)
        return R::failure(probed.status, probed.message);
    // The window may have closed during the probe without making it fail, so the watch is asked
    // once more before anything is built.
    if (windowWatch && windowWatch->lost())
        return R::failure(services::Status::NotFound, QString::fromLatin1(kSharedWindowClosed));

    QString error;
    GstElement *bin = parseBin(description, &error);
    if (!bin)
        return R::failure(services::Status::Internal, QStringLiteral("NotReadableError: TrackStartError: ") + error);
    auto branch = std::make_shared<MediaBranch>();
    // The watch moves into the branch because it has to last as long as the capture reads the
    // window; detach releases it after the bin has stopped.
    branch->windowWatch = std::move(windowWatch);
    branch->kind = audio ? TrackKind::Audio : TrackKind::Video;
    branch->trackSid = msid;
    branch->pipeline = pipeline;
    branch->bin = bin;
    branch->valve = gst_bin_get_by_name(GST_BIN(bin), "valve");
    if (branch->valve)
        gst_object_unref(branch->valve); // the bin keeps it alive
    // Connected before the bin is started, so the first frame already finds its callback.
    if (!audio)
        connectAppSink(bin, "preview", false, branch.get());

    // Adding the bin hands its floating reference to the pipeline; the branch keeps a plain
    // pointer.
    gst_bin_add(GST_BIN(pipeline), bin);
    GstPad *src = gst_element_get_static_pad(bin, "src");
    GstPad *sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    // On failure the requested pad is given back to webrtcbin, which would otherwise keep one that
    // nothing feeds. The branch does not hold the pad yet, so detach only deals with the bin.
    if (!src || !sink || gst_pad_link(src, sink) != GST_PAD_LINK_OK) {
        if (src)
            gst_object_unref(src);
        if (sink) {
            gst_element_release_request_pad(webrtc, sink);
            gst_object_unref(sink);
        }
        branch->detach();
        return R::failure(services::Status::Internal, QStringLiteral("NotReadableError: TrackStartError: cannot link"));
    }
    gst_object_unref(src);
    // The property is looked up first, because setting one the pad's class does not have would
    // only log a warning.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "msid"))
        g_object_set(sink, "msid", msid.toUtf8().constData(), nullptr);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // The publishing side receives nothing, so the direction is narrowed to sending.
        // Retransmission is switched on for video only; audio carries the encoder's in-band error
        // correction.
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
        if (!audio)
            g_object_set(transceiver, "do-nack", TRUE, nullptr);
        gst_object_unref(transceiver);
    }
    // The reference from the pad request passes to the branch, whose destructor releases it.
    branch->webrtcPad = sink;
    // Started last: a source that pushes before its pad is linked stops with a not-linked error.
    gst_element_sync_state_with_parent(bin);
    return R::success(branch);
}

std::shared_ptr<MediaBranch> attachRemoteSink(
    GstElement *pipeline, GstPad *pad, const QString &trackSid, const QString &audioOutput)
{
    // The pad may have no fixed caps yet; then what it could carry is asked for instead. The size
    // check below also covers ANY caps, which have no structure to read.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    QString media;
    if (caps && gst_caps_get_size(caps) > 0) {
        const gchar *value = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        media = QString::fromUtf8(value ? value : "");
    }
    if (caps)
        gst_caps_unref(caps);
    const bool audio = media == QLatin1String("audio");
    QString description;
    if (audio) {
        QString sink;
        // The test chain fixes the sample format because onAudioSample reads raw 16-bit values.
        // The name "output" is how GstRoom::setAudioOutput finds the sink again to move it to
        // another device.
        if (testSourcesEnabled())
            sink = QStringLiteral("audio/x-raw,format=S16LE,rate=48000,channels=1 ! appsink name=tap sync=true");
        else if (hasElement("pulsesink"))
            sink = QStringLiteral("pulsesink name=output")
                + (audioOutput.isEmpty() ? QString() : QStringLiteral(" device=") + quoted(audioOutput));
        else
            sink = QStringLiteral("autoaudiosink");
        description = QStringLiteral("queue ! rtpopusdepay ! opusdec plc=true ! audioconvert ! volume name=volume"
                                     " ! audioconvert ! audioresample ! ")
            + sink;
    } else {
        // One buffer with drop on keeps only the newest frame, so a slow receiver skips frames
        // instead of falling behind.
        description = QStringLiteral("queue ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=RGBA"
                                     " ! appsink name=frames sync=false max-buffers=1 drop=true");
    }
    QString error;
    GstElement *bin = parseBin(description, &error);
    if (!bin) {
        qCWarning(lcRtcMedia).noquote().nospace() << "[RoomClient] remote media failed: " << error;
        return {};
    }
    auto branch = std::make_shared<MediaBranch>();
    branch->kind = audio ? TrackKind::Audio : TrackKind::Video;
    branch->trackSid = trackSid;
    branch->pipeline = pipeline;
    branch->bin = bin;
    if (audio) {
        branch->volume = gst_bin_get_by_name(GST_BIN(bin), "volume");
        if (branch->volume)
            gst_object_unref(branch->volume);
        connectAppSink(bin, "tap", true, branch.get());
    } else {
        connectAppSink(bin, "frames", false, branch.get());
    }
    // The bin is brought up before the link, the reverse of attachLocalSource: here webrtcbin is
    // the one pushing, and its first buffer must find a running bin.
    gst_bin_add(GST_BIN(pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    if (!sink || gst_pad_link(pad, sink) != GST_PAD_LINK_OK)
        qCWarning(lcRtcMedia).noquote().nospace() << "[RoomClient] remote media could not link";
    if (sink)
        gst_object_unref(sink);
    return branch;
}

// No separate probe is needed, since the pipeline belongs to this capture alone and its own start
// shows whether the camera opens.
std::shared_ptr<MediaBranch> startPreviewCapture(const VideoCaptureOptions &options)
{
    LocalSourceChoice choice;
    choice.source = TrackSource::Camera;
    choice.deviceId = options.deviceId;
    choice.video = options;
    const QString description = videoSourceDescription(choice)
        + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,width=%1,height=%2,framerate=%3/1"
                         " ! videoconvert ! video/x-raw,format=RGBA"
                         " ! appsink name=preview sync=false max-buffers=1 drop=true emit-signals=false")
              .arg(options.width)
              .arg(options.height)
              .arg(options.fps);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // Stricter than parseBin: an error rejects the preview even when the parser returned a
    // pipeline, which then has to be released here.
    if (!pipeline || error) {
        qCWarning(lcRtcMedia).noquote().nospace()
            << "[RoomClient] camera preview failed: " << QString::fromUtf8(error ? error->message : "no pipeline");
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return {};
    }
    auto branch = std::make_shared<MediaBranch>();
    branch->kind = TrackKind::Video;
    branch->trackSid = QStringLiteral("preview");
    branch->pipeline = pipeline;
    // The destructor stops and releases the pipeline because of this flag. The bin stays null, so
    // detach on a preview only clears its receiver.
    branch->ownsPipeline = true;
    connectAppSink(pipeline, "preview", false, branch.get());
    // Opening the device happens in the step to READY, so a missing or busy camera fails here at once.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Returning drops the only reference to the branch, and its destructor takes the pipeline
        // to NULL before releasing it.
        qCWarning(lcRtcMedia).noquote().nospace() << "[RoomClient] camera preview could not start";
        return {};
    }
    return branch;
}

} // namespace rtc
