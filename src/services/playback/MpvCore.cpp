#include "services/playback/MpvCore.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <mpv/client.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace services {

struct MpvCore::Wakeup
{
    QMutex mutex;
    std::function<void()> fn;
};

namespace {

// Cores still ending on threads of their own. The process waits a moment for them at its end, so that what
// they free is freed; one stuck on an audio output is left behind. Never destroyed: a thread left behind may
// still count itself out after the process's statics are gone.
struct Endings
{
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
};

Endings &endings()
{
    static auto *all = new Endings;
    return *all;
}

struct WaitForEndingsAtExit
{
    ~WaitForEndingsAtExit()
    {
        Endings &all = endings();
        std::unique_lock lock(all.mutex);
        all.done.wait_for(lock, std::chrono::seconds(2), [&] { return all.pending == 0; });
    }
};

// libmpv's own list of audio outputs goes on to JACK's and SDL's once the usual ones failed (a machine without
// a sound device). Both keep one state for the whole process: two cores trying them at once (a ring that goes
// as the end sound starts) called through SDL's cleared table, a call to address 0 on a core thread, or waited
// on each other for good. A core not given an output tries the usual ones only, and plays no sound where none
// opens (an output this libmpv lacks is passed over).
constexpr auto kAudioOutputs = "pipewire,pulse,alsa";

void chooseAudioOutputs(mpv_handle *handle, const MpvCore::Options &options)
{
    for (const auto &option : options)
        if (option.first == "ao")
            return;
    mpv_set_option_string(handle, "ao", kAudioOutputs);
}

void onWakeup(void *data)
{
    auto *wakeup = static_cast<MpvCore::Wakeup *>(data);
    QMutexLocker lock(&wakeup->mutex);
    if (wakeup->fn)
        wakeup->fn();
}

} // namespace

std::shared_ptr<MpvCore> MpvCore::create(const Options &options)
{
    // A new core's playback thread is idle: setting its options and starting it waits on nothing else.
    mpv_handle *handle = mpv_create();
    if (!handle)
        return nullptr;
    chooseAudioOutputs(handle, options);
    for (const auto &[name, value] : options)
        mpv_set_option_string(handle, name.constData(), value.constData());
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    std::shared_ptr<MpvCore> core(new MpvCore);
    core->m_handle = handle;
    core->m_wakeup = new Wakeup;
    core->m_loop = new QObject;
    std::weak_ptr<MpvCore> weak = core;
    QPointer<QObject> loop = core->m_loop;
    const auto queueDrain = [weak, loop] {
        QMetaObject::invokeMethod(
            loop.data(),
            [weak] {
                if (const std::shared_ptr<MpvCore> alive = weak.lock())
                    alive->drain();
            },
            Qt::QueuedConnection);
    };
    core->m_wakeup->fn = queueDrain;
    mpv_set_wakeup_callback(handle, onWakeup, core->m_wakeup);
    // mpv wakes a client only once until it reads its queue.
    queueDrain();
    return core;
}

MpvCore::~MpvCore()
{
    {
        QMutexLocker lock(&m_wakeup->mutex);
        m_wakeup->fn = nullptr;
    }
    // The last owner may be a render thread: the loop object goes on its own thread.
    m_loop->deleteLater();
    // Ending a core waits for its threads, which may wait on an audio output for good: neither the GUI thread
    // nor a pooled worker others need waits for it.
    static WaitForEndingsAtExit waitAtExit;
    {
        const std::lock_guard lock(endings().mutex);
        ++endings().pending;
    }
    std::thread([handle = m_handle, wakeup = m_wakeup] {
        mpv_terminate_destroy(handle);
        delete wakeup;
        Endings &all = endings();
        const std::lock_guard lock(all.mutex);
        --all.pending;
        all.done.notify_all();
    }).detach();
}

int MpvCore::endingCores()
{
    const std::lock_guard lock(endings().mutex);
    return endings().pending;
}

void MpvCore::setListener(Handler listener)
{
    m_listener = std::move(listener);
}

quint64 MpvCore::remember(Handler reply)
{
    if (!reply)
        return 0;
    const quint64 id = m_nextReply++;
    m_replies.emplace(id, std::move(reply));
    return id;
}

void MpvCore::command(const QList<QByteArray> &args, Handler reply)
{
    std::vector<const char *> argv;
    argv.reserve(size_t(args.size()) + 1);
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    const quint64 id = remember(std::move(reply));
    refused(id, MPV_EVENT_COMMAND_REPLY, mpv_command_async(m_handle, id, argv.data()));
}

void MpvCore::refused(quint64 id, int eventId, int error)
{
    if (error >= 0 || !id)
        return;
    // Refused before it was queued: answered as a failed reply, from the loop like any other.
    QMetaObject::invokeMethod(
        m_loop,
        [weak = weak_from_this(), id, eventId, error] {
            const std::shared_ptr<MpvCore> alive = weak.lock();
            if (!alive)
                return;
            const auto it = alive->m_replies.find(id);
            if (it == alive->m_replies.end())
                return;
            const Handler handler = std::move(it->second);
            alive->m_replies.erase(it);
            mpv_event event{};
            event.event_id = mpv_event_id(eventId);
            event.error = error;
            event.reply_userdata = id;
            handler(event);
        },
        Qt::QueuedConnection);
}

void MpvCore::setString(const char *name, const QByteArray &value, Handler reply)
{
    const char *text = value.constData();
    const quint64 id = remember(std::move(reply));
    refused(id, MPV_EVENT_SET_PROPERTY_REPLY, mpv_set_property_async(m_handle, id, name, MPV_FORMAT_STRING, &text));
}

void MpvCore::setDouble(const char *name, double value, Handler reply)
{
    const quint64 id = remember(std::move(reply));
    refused(id, MPV_EVENT_SET_PROPERTY_REPLY, mpv_set_property_async(m_handle, id, name, MPV_FORMAT_DOUBLE, &value));
}

void MpvCore::setFlag(const char *name, bool value, Handler reply)
{
    int flag = value ? 1 : 0;
    const quint64 id = remember(std::move(reply));
    refused(id, MPV_EVENT_SET_PROPERTY_REPLY, mpv_set_property_async(m_handle, id, name, MPV_FORMAT_FLAG, &flag));
}

void MpvCore::get(const char *name, int format, Handler reply)
{
    const quint64 id = remember(std::move(reply));
    refused(id, MPV_EVENT_GET_PROPERTY_REPLY, mpv_get_property_async(m_handle, id, name, mpv_format(format)));
}

void MpvCore::drain()
{
    // Never waits: a zero timeout only reads what is queued. Handlers may end the player, not this core (the
    // drain holds it).
    while (true) {
        mpv_event *event = mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        const bool reply = event->event_id == MPV_EVENT_COMMAND_REPLY || event->event_id == MPV_EVENT_GET_PROPERTY_REPLY
            || event->event_id == MPV_EVENT_SET_PROPERTY_REPLY;
        if (reply) {
            const auto it = m_replies.find(event->reply_userdata);
            if (it == m_replies.end())
                continue;
            const Handler handler = std::move(it->second);
            m_replies.erase(it);
            handler(*event);
        } else if (m_listener) {
            const Handler listener = m_listener; // the listener may let itself go from inside
            listener(*event);
        }
    }
}

} // namespace services
