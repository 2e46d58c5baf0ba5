#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <unordered_map>

struct mpv_handle;
struct mpv_event;
class QObject;

namespace services {

// One libmpv instance. Shared by its player and, while a video item draws it, by that item's renderer, so the
// render context is always freed before the core; the last owner ends the core on a thread of its own.
//
// Every call made here returns at once: libmpv's synchronous calls lock the core and wait for its playback
// thread, which can itself wait on an audio output that never answers. Requests are queued to the core, and
// their replies, like its events, are read on the thread that created the core (never waiting there either).
class MpvCore : public std::enable_shared_from_this<MpvCore>
{
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;
    // A reply or an event, called on the core's thread; the event lives for the call only.
    using Handler = std::function<void(const mpv_event &)>;

    // Null when libmpv cannot be started (it refuses a numeric locale other than "C").
    static std::shared_ptr<MpvCore> create(const Options &options);
    ~MpvCore();

    mpv_handle *handle() const { return m_handle; }

    // The events that are no reply to a request (file loaded, property changes, end of file ...).
    void setListener(Handler listener);

    // Queued requests; the reply (when given) comes with the result's error code in the event.
    void command(const QList<QByteArray> &args, Handler reply = {});
    void setString(const char *name, const QByteArray &value, Handler reply = {});
    void setDouble(const char *name, double value, Handler reply = {});
    void setFlag(const char *name, bool value, Handler reply = {});
    // format is an mpv_format; a string reply's data is a char ** and a node reply's an mpv_node *.
    void get(const char *name, int format, Handler reply);

    // Requests without their reply yet (tests).
    size_t pendingReplies() const { return m_replies.size(); }
    // Cores of the process still ending on their threads (tests).
    static int endingCores();

    struct Wakeup;

private:
    MpvCore() = default;
    quint64 remember(Handler reply);
    void refused(quint64 id, int eventId, int error);
    void drain();

    mpv_handle *m_handle = nullptr;
    Wakeup *m_wakeup = nullptr;
    QObject *m_loop = nullptr; // on the creating thread: the drains are queued to it
    Handler m_listener;
    std::unordered_map<quint64, Handler> m_replies;
    quint64 m_nextReply = 1u << 20; // apart from the players' observation ids
};

} // namespace services
