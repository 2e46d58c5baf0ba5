// Taking a media branch out of a running pipeline.
#ifdef TALVIK_RTC_REAL
#include "services/rtc/gst/GstMedia.h"

#include <QFile>
#include <QVideoSink>

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// The shape of a local video branch: a tee feeding the send path out of the bin and a preview appsink. Until
// the first negotiation webrtcbin holds the send path's frames at its pad (a blocking probe), and the preview
// sink of a branch still starting holds its own: a share stopped at that moment must still come down.
TEST(MediaBranchTest, DetachReturnsWhileTheSendPadAndThePreviewHoldTheirStreamingThreads)
{
    if (!rtc::gstReady())
        GTEST_SKIP() << "no real media stack";
    GstElement *pipeline = gst_pipeline_new("p");
    GstElement *out = gst_element_factory_make("fakesink", "out");
    ASSERT_TRUE(pipeline && out);
    g_object_set(out, "sync", FALSE, "async", FALSE, nullptr);
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(
        "videotestsrc ! video/x-raw,width=64,height=48 ! tee name=t ! queue ! identity"
        " t. ! queue max-size-buffers=1 ! videoconvert ! video/x-raw,format=RGBA ! appsink name=preview max-buffers=1",
        TRUE, &error);
    ASSERT_TRUE(bin) << (error ? error->message : "");
    gst_bin_add_many(GST_BIN(pipeline), bin, out, nullptr);
    ASSERT_TRUE(gst_element_link(bin, out));
    // What the send path feeds plays on, as webrtcbin does in a room.
    gst_element_set_locked_state(out, TRUE);
    ASSERT_NE(gst_element_set_state(out, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstPad *sendPad = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(
        sendPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
        [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    ASSERT_EQ(gst_element_get_state(bin, nullptr, nullptr, 10 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
    // Let the queues fill so both streaming threads are blocked downstream.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    auto branch = std::make_shared<rtc::MediaBranch>();
    branch->kind = rtc::TrackKind::Video;
    branch->pipeline = pipeline;
    branch->bin = bin;
    branch->webrtcPad = sendPad; // the branch keeps this reference
    auto done = std::async(std::launch::async, [branch] { branch->detach(); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "detach hung";
        std::_Exit(1); // the hung thread cannot be joined
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Listing the devices, ours and Qt Multimedia's, starts no provider of devices the calls never list: Vulkan's
// opened every Vulkan driver of the machine for its GPUs. Microphones, speakers and cameras stay listed.
TEST(MediaDevicesTest, ListingDevicesOpensNoVulkanDriverAndKeepsTheSoundAndCameraProviders)
{
    if (!rtc::gstReady())
        GTEST_SKIP() << "no real media stack";
    const auto rank = [](const char *name) -> int {
        GstDeviceProviderFactory *factory = gst_device_provider_factory_find(name);
        if (!factory)
            return -1;
        const int r = int(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
        gst_object_unref(factory);
        return r;
    };
    for (const char *name : {"pulsedeviceprovider", "v4l2deviceprovider", "pipewiredeviceprovider"})
        if (rank(name) >= 0)
            EXPECT_GT(rank(name), 0) << name;
    if (rank("vulkandeviceprovider") < 0)
        GTEST_SKIP() << "no Vulkan device provider on this machine";
    EXPECT_EQ(rank("vulkandeviceprovider"), 0);
    (void)rtc::deviceRegistry();
    {
        QVideoSink sink; // starts Qt Multimedia's own device monitor
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libvulkan_")) << "a Vulkan driver was opened";
}

} // namespace
#endif
