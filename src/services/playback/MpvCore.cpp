#include "services/playback/MpvCore.h"

#include <QMutex>
#include <QThreadPool>

#include <mpv/client.h>

#include <functional>

namespace services {

struct MpvCore::Wakeup
{
    QMutex mutex;
    std::function<void()> fn;
};

namespace {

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
    mpv_handle *handle = mpv_create();
    if (!handle)
        return nullptr;
    for (const auto &[name, value] : options)
        mpv_set_option_string(handle, name.constData(), value.constData());
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    std::shared_ptr<MpvCore> core(new MpvCore);
    core->m_handle = handle;
    core->m_wakeup = new Wakeup;
    mpv_set_wakeup_callback(handle, onWakeup, core->m_wakeup);
    return core;
}

MpvCore::~MpvCore()
{
    {
        QMutexLocker lock(&m_wakeup->mutex);
        m_wakeup->fn = nullptr;
    }
    // Ending a core waits for its threads; the GUI thread never does.
    QThreadPool::globalInstance()->start([handle = m_handle, wakeup = m_wakeup] {
        mpv_terminate_destroy(handle);
        delete wakeup;
    });
}

void MpvCore::setWakeup(std::function<void()> fn)
{
    QMutexLocker lock(&m_wakeup->mutex);
    m_wakeup->fn = std::move(fn);
}

} // namespace services
