#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

struct mpv_handle;

namespace services {

// One libmpv instance. Shared by its player and, while a video item draws it, by that item's renderer, so the
// render context is always freed before the core; the last owner ends the core on a worker thread.
class MpvCore
{
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;

    // Null when libmpv cannot be started (it refuses a numeric locale other than "C").
    static std::shared_ptr<MpvCore> create(const Options &options);
    ~MpvCore();

    mpv_handle *handle() const { return m_handle; }

    // Called on an mpv thread whenever events wait; set once by the player.
    void setWakeup(std::function<void()> fn);

    struct Wakeup;

private:
    MpvCore() = default;
    mpv_handle *m_handle = nullptr;
    Wakeup *m_wakeup = nullptr;
};

} // namespace services
