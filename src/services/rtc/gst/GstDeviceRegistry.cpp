/*
 * Keeps a list of microphones, speakers and cameras up to date from a GStreamer device monitor.
 * The constructor starts the monitor and reads the devices once; after that, a device added,
 * removed or changed on the monitor's bus queues a refresh() on the registry's own thread.
 * refresh() rebuilds the whole list and emits devicesChanged() only when something differs, while
 * devices() filters the stored list. Without a running monitor the list stays empty.
 */
#include "services/rtc/gst/GstDeviceRegistry.h"

#include "services/rtc/gst/GstMedia.h"

#include <QMetaObject>

#include <gst/gst.h>

namespace rtc {
namespace {

// The id a source or sink element takes back: the PulseAudio name, the V4L2 path or the PipeWire node.
QString deviceIdOf(GstDevice *device)
{
    // Device providers have their own GstDevice subclasses with different properties, so the class
    // is asked first; g_object_get() on a property that does not exist only logs a warning.
    GObjectClass *klass = G_OBJECT_GET_CLASS(device);
    // PulseAudio's source or sink name, as pulsesrc and pulsesink take it.
    if (g_object_class_find_property(klass, "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        const QString id = QString::fromUtf8(name ? name : "");
        g_free(name);
        if (!id.isEmpty())
            return id;
    }
    // A V4L2 camera's node, as v4l2src takes it.
    if (g_object_class_find_property(klass, "device-path")) {
        gchar *path = nullptr;
        g_object_get(device, "device-path", &path, nullptr);
        const QString id = QString::fromUtf8(path ? path : "");
        g_free(path);
        if (!id.isEmpty())
            return id;
    }
    QString id;
    if (GstStructure *props = gst_device_get_properties(device)) {
        // The first key present wins, so the order matters: a device with both node.name and
        // object.path is known by its node.name. An id that changed between two refreshes would
        // look like another device.
        for (const char *key : {"device.path", "api.v4l2.path", "node.name", "device.name", "object.path"}) {
            if (const gchar *value = gst_structure_get_string(props, key)) {
                id = QString::fromUtf8(value);
                break;
            }
        }
        gst_structure_free(props);
    }
    if (id.isEmpty()) {
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name ? name : "");
        g_free(name);
    }
    return id;
}

bool isDefault(GstDevice *device)
{
    bool result = false;
    // A device that publishes no properties, or none called is-default, counts as not default.
    if (GstStructure *props = gst_device_get_properties(device)) {
        gboolean value = FALSE;
        if (gst_structure_get_boolean(props, "is-default", &value))
            result = value;
        gst_structure_free(props);
    }
    return result;
}

} // namespace

GstDeviceRegistry::GstDeviceRegistry(QObject *parent)
    : DeviceRegistry(parent)
{
    // Leaves m_monitor null, the state that refresh() and the destructor check for.
    if (!gstReady() && !gst_is_initialized())
        return;
    m_monitor = gst_device_monitor_new();
    for (const char *classes : kDeviceClasses)
        gst_device_monitor_add_filter(m_monitor, classes, nullptr);
    GstBus *bus = gst_device_monitor_get_bus(m_monitor);
    struct Context
    {
        GstDeviceRegistry *registry;
        std::weak_ptr<bool> alive;
    };
    // The handler runs on the thread that posts the message, so it leaves the device list alone
    // and only queues a refresh. Dropping each message keeps them from piling up on a bus that
    // nothing reads.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const auto type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED
                || type == GST_MESSAGE_DEVICE_CHANGED) {
                auto *ctx = static_cast<Context *>(data);
                auto alive = ctx->alive;
                GstDeviceRegistry *registry = ctx->registry;
                QMetaObject::invokeMethod(
                    registry,
                    [alive, registry] {
                        if (auto a = alive.lock(); a && *a)
                            registry->refresh();
                    },
                    Qt::QueuedConnection);
            }
            gst_message_unref(message); // a dropped message is the handler's to free, with the device it holds
            return GST_BUS_DROP;
        },
        new Context{this, m_alive}, [](gpointer data) { delete static_cast<Context *>(data); });
    gst_object_unref(bus);
    // A monitor that did not start is released and the pointer cleared, so the destructor does not
    // stop it or release it a second time.
    if (!gst_device_monitor_start(m_monitor)) {
        gst_object_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    // Fills the list at once, so devices() has an answer before the first message arrives.
    refresh();
}

GstDeviceRegistry::~GstDeviceRegistry()
{
    *m_alive = false;
    if (m_monitor) {
        // The monitor is stopped before its handler is removed. Clearing the handler also frees
        // its Context, through the destroy function that was passed along with it.
        gst_device_monitor_stop(m_monitor);
        GstBus *bus = gst_device_monitor_get_bus(m_monitor);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_monitor);
    }
}

void GstDeviceRegistry::refresh()
{
    QList<MediaDevice> found;
    if (m_monitor) {
        GList *devices = gst_device_monitor_get_devices(m_monitor);
        for (GList *item = devices; item; item = item->next) {
            auto *device = GST_DEVICE(item->data);
            // The first matching class decides the kind, and a device that matches none of the
            // three is left out.
            MediaDevice entry;
            if (gst_device_has_classes(device, "Audio/Source"))
                entry.kind = DeviceKind::AudioInput;
            else if (gst_device_has_classes(device, "Audio/Sink"))
                entry.kind = DeviceKind::AudioOutput;
            else if (gst_device_has_classes(device, "Video/Source"))
                entry.kind = DeviceKind::VideoInput;
            else
                continue;
            entry.id = deviceIdOf(device);
            gchar *name = gst_device_get_display_name(device);
            entry.label = QString::fromUtf8(name ? name : "");
            g_free(name);
            entry.isDefault = isDefault(device);
            found.append(entry);
        }
        // The list and a reference to each device in it belong to the caller, so both are released
        // here, including those of skipped devices.
        g_list_free_full(devices, gst_object_unref);
    }
    // Equal sizes are required first, which keeps the index valid in both lists. The entries are
    // compared by position, so the same devices in another order count as a change.
    if (found.size() == m_devices.size()) {
        bool same = true;
        for (qsizetype i = 0; i < found.size() && same; ++i)
            same = found[i].id == m_devices[i].id && found[i].label == m_devices[i].label
                && found[i].kind == m_devices[i].kind && found[i].isDefault == m_devices[i].isDefault;
        if (same)
            return;
    }
    m_devices = found;
    emit devicesChanged();
}

QList<MediaDevice> GstDeviceRegistry::devices(DeviceKind kind) const
{
    QList<MediaDevice> list;
    for (const MediaDevice &device : m_devices)
        if (device.kind == kind)
            list.append(device);
    return list;
}

QList<ScreenSource> GstDeviceRegistry::screenSources() const
{
    // The whole X display; single windows come with a portal this client does not use yet.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    return {ScreenSource{QStringLiteral("screen:0"), QStringLiteral("Screen"), false}};
}

} // namespace rtc
