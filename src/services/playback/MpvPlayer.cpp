/*
 * Plays media through one MpvCore, turning its events into Qt signals and its replies into
 * coroutine results. Observed properties reach onEvent() through the core's listener. A method
 * that awaits an answer shares a Pending state with its reply handler; finish() marks the state
 * done and schedules the coroutine's resumption. Opening is tracked apart, in m_open, because its
 * success is told by a file event and not by the command's reply. The destructor first detaches
 * the listener, then finishes whatever is still unanswered.
 */
#include "services/playback/MpvPlayer.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <mpv/client.h>

#include <chrono>
#include <coroutine>
#include <future>
#include <thread>

namespace services {

namespace {

// Passed to mpv_observe_property() and handed back in reply_userdata, which is how onEvent() tells
// the properties apart.
enum Observed : quint64 {
    kTimePos = 1,
    kDuration,
    kPause,
    kPausedForCache,
    kEofReached,
    kCacheTime,
    kWidth,
    kHeight,
    kDecoderDrops,
    kOutputDrops,
};

// Handles the scalar kinds; a nested map, a list or an empty node gives a null string.
QString nodeText(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_INT64:
        return QString::number(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return QString::number(node.u.double_);
    case MPV_FORMAT_FLAG:
        return node.u.flag ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

} // namespace

// A request's answer, awaited by one coroutine and resumed from the loop (never from inside an event handler or
// a destructor). An answer a going player never got keeps its failure value.
struct MpvPlayer::Pending
{
    virtual ~Pending() = default;
    // Null until the coroutine has suspended. If the answer comes earlier, done alone is enough:
    // await_ready() then skips the suspension.
    std::coroutine_handle<> waiting;
    bool done = false;
};

namespace {

template <typename T> struct Answer : MpvPlayer::Pending
{
    // Value-initialised to what a failure returns: false, an empty optional or an empty byte
    // array, depending on T.
    T value{};
};

// Set the value before calling this. The first call wins, so a request finished by the destructor
// is not resumed a second time by a late reply.
void finish(const std::shared_ptr<MpvPlayer::Pending> &state)
{
    if (state->done)
        return;
    state->done = true;
    // The lambda holds the state, so it outlives the player and the reply handler until the
    // coroutine has resumed.
    if (state->waiting)
        QTimer::singleShot(0, [state] { state->waiting.resume(); });
}

template <typename T> struct AnswerAwaiter
{
    std::shared_ptr<Answer<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
    // Moves the value out, so a state can be awaited by one coroutine only.
    T await_resume() { return std::move(state->value); }
};

// Gives null for a failed reply and for one without data, such as the zeroed event
// MpvCore::refused() builds, so handlers need a single test.
const mpv_event_property *propertyOf(const mpv_event &event)
{
    return event.error >= 0 && event.data ? static_cast<const mpv_event_property *>(event.data) : nullptr;
}

// Expects the map a raw screenshot returns. Entries may come in any order; one of an unexpected
// type is ignored and leaves its zero or null, which the check after the loop rejects.
QByteArray pngOf(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP)
        return {};
    int64_t w = 0, h = 0, stride = 0;
    const mpv_byte_array *data = nullptr;
    QByteArray format;
    const mpv_node_list *list = result.u.list;
    for (int i = 0; i < list->num; ++i) {
        const QByteArray key(list->keys[i]);
        const mpv_node &value = list->values[i];
        if (key == "w" && value.format == MPV_FORMAT_INT64)
            w = value.u.int64;
        else if (key == "h" && value.format == MPV_FORMAT_INT64)
            h = value.u.int64;
        else if (key == "stride" && value.format == MPV_FORMAT_INT64)
            stride = value.u.int64;
        else if (key == "format" && value.format == MPV_FORMAT_STRING)
            format = value.u.string;
        else if (key == "data" && value.format == MPV_FORMAT_BYTE_ARRAY)
            data = value.u.ba;
    }
    // Four bytes a pixel: a 1920x1080 frame needs a stride of at least 7680 and, at that stride,
    // 8294400 bytes of data. With less, QImage would read past the end of the buffer.
    if (!data || w <= 0 || h <= 0 || stride < w * 4 || int64_t(data->size) < stride * h
        || (format != "bgr0" && format != "bgra"))
        return {};
    // Wraps libmpv's buffer without copying it, so the node must stay alive until this function
    // returns. Format_RGB32 ignores the fourth byte, so "bgra" is treated as opaque.
    const QImage frame(static_cast<const uchar *>(data->data), int(w), int(h), int(stride), QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    frame.copy().save(&buffer, "PNG");
    return png;
}

} // namespace

std::unique_ptr<MpvPlayer> MpvPlayer::create(const MpvCore::Options &options)
{
    auto core = MpvCore::create(options);
    if (!core)
        return nullptr;
    return std::unique_ptr<MpvPlayer>(new MpvPlayer(std::move(core)));
}

MpvPlayer::MpvPlayer(std::shared_ptr<MpvCore> core)
    : m_core(std::move(core))
{
    // Observation is answered by the core as values change; reading them never asks the core.
    mpv_handle *h = m_core->handle();
    // The format asked for here selects the branch in onEvent(), so the two must be changed
    // together. libmpv also sends a first change event for each observed property.
    mpv_observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kWidth, "width", MPV_FORMAT_INT64);
    mpv_observe_property(h, kHeight, "height", MPV_FORMAT_INT64);
    mpv_observe_property(h, kDecoderDrops, "decoder-frame-drop-count", MPV_FORMAT_INT64);
    mpv_observe_property(h, kOutputDrops, "frame-drop-count", MPV_FORMAT_INT64);
    QPointer self(this);
    // The core may outlive the player, since a renderer can share it; the guarded pointer is null
    // once the player is gone.
    m_core->setListener([self](const mpv_event &event) {
        if (self)
            self->onEvent(event);
    });
}

MpvPlayer::~MpvPlayer()
{
    // Comes first, so that no further core event reaches a player that is going.
    m_core->setListener(nullptr);
    finishOpen(false);
    for (const std::weak_ptr<Pending> &asked : m_asked) {
        if (const std::shared_ptr<Pending> state = asked.lock())
            finish(state);
    }
}

// Registers a state so that the destructor can finish it. The list holds weak pointers, leaving
// ownership to the reply handler and the coroutine, and each call drops answered or vanished
// entries so that it does not grow.
template <typename T> std::shared_ptr<T> MpvPlayer::ask()
{
    std::erase_if(m_asked, [](const std::weak_ptr<Pending> &asked) {
        const std::shared_ptr<Pending> state = asked.lock();
        return !state || state->done;
    });
    auto state = std::make_shared<T>();
    m_asked.push_back(state);
    return state;
}

void MpvPlayer::finishOpen(bool ok)
{
    if (!m_open)
        return;
    // The cast holds because open() stores an Answer<bool> here. Moving from m_open empties it, so
    // a second call does nothing and a later playback error is no longer taken for a failed
    // opening.
    auto state = std::static_pointer_cast<Answer<bool>>(std::move(m_open));
    state->value = ok;
    finish(state);
}

QCoro::Task<bool> MpvPlayer::open(QString source)
{
    // A new opening ends the one before it, whose caller gets false.
    finishOpen(false);
    auto state = std::make_shared<Answer<bool>>();
    m_open = state;
    QPointer self(this);
    // An accepted loadfile only means that loading was started, so a good reply is ignored and
    // MPV_EVENT_FILE_LOADED gives the true. The comparison with m_open keeps a late refusal of an
    // earlier source from ending a newer opening.
    m_core->command({QByteArrayLiteral("loadfile"), source.toUtf8()}, [self, state](const mpv_event &event) {
        if (event.error < 0 && self && self->m_open == state)
            self->finishOpen(false);
    });
    // A named local, not a temporary inside the co_await, for the reason given in ClockDelay.h.
    AnswerAwaiter<bool> answer{state};
    co_return co_await answer;
}

void MpvPlayer::setSpeed(double speed)
{
    m_core->setDouble("speed", speed);
}

void MpvPlayer::setVolume(double percent)
{
    m_core->setDouble("volume", percent);
}

void MpvPlayer::setPaused(bool paused)
{
    m_core->setFlag("pause", paused);
}

void MpvPlayer::halt()
{
    // The file then ends with the reason "stop", which onEvent() passes over: neither endOfFile
    // nor failed is emitted.
    m_core->command({QByteArrayLiteral("stop")});
}

void MpvPlayer::seek(double seconds)
{
    // QByteArray::number() writes a point whatever the locale; three decimals turn 12.3456 into
    // "12.346".
    m_core->command({QByteArrayLiteral("seek"), QByteArray::number(seconds, 'f', 3), QByteArrayLiteral("absolute")});
}

QCoro::Task<bool> MpvPlayer::setAudioFilter(QString filter)
{
    auto state = ask<Answer<bool>>();
    // The handler holds the state and not the player, so a reply arriving after the player has
    // gone touches nothing freed.
    m_core->setString("af", filter.toUtf8(), [state](const mpv_event &event) {
        state->value = event.error >= 0;
        finish(state);
    });
    AnswerAwaiter<bool> answer{state};
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> MpvPlayer::audioFilter()
{
    auto state = ask<Answer<std::optional<QString>>>();
    m_core->get("af", MPV_FORMAT_STRING, [state](const mpv_event &event) {
        const mpv_event_property *property = propertyOf(event);
        // Left empty on failure, which keeps an unreadable filter chain apart from an empty one.
        if (property && property->format == MPV_FORMAT_STRING && property->data)
            state->value = QString::fromUtf8(*static_cast<char **>(property->data));
        finish(state);
    });
    AnswerAwaiter<std::optional<QString>> answer{state};
    co_return co_await answer;
}

QCoro::Task<std::optional<QVariantMap>> MpvPlayer::metadata()
{
    auto state = ask<Answer<std::optional<QVariantMap>>>();
    m_core->get("metadata", MPV_FORMAT_NODE, [state](const mpv_event &event) {
        const mpv_event_property *property = propertyOf(event);
        if (property && property->format == MPV_FORMAT_NODE && property->data) {
            const auto &node = *static_cast<const mpv_node *>(property->data);
            if (node.format == MPV_FORMAT_NODE_MAP) {
                QVariantMap out;
                const mpv_node_list *list = node.u.list;
                // Keys are lowercased so that lookups need not care how a file spells its tags; if
                // both "TITLE" and "title" occur, the later one wins. The texts are copied because
                // the node goes with the event.
                for (int i = 0; i < list->num; ++i)
                    out.insert(QString::fromUtf8(list->keys[i]).toLower(), nodeText(list->values[i]));
                state->value = std::move(out);
            }
        }
        finish(state);
    });
    AnswerAwaiter<std::optional<QVariantMap>> answer{state};
    co_return co_await answer;
}

QCoro::Task<QByteArray> MpvPlayer::screenshotPng()
{
    auto state = ask<Answer<QByteArray>>();
    m_core->command({QByteArrayLiteral("screenshot-raw"), QByteArrayLiteral("video")}, [state](const mpv_event &event) {
        if (event.error >= 0 && event.data)
            state->value = pngOf(static_cast<const mpv_event_command *>(event.data)->result);
        finish(state);
    });
    AnswerAwaiter<QByteArray> answer{state};
    co_return co_await answer;
}

// Blocks the calling thread for up to timeoutMs, unlike screenshotPng(), and needs no event loop
// to get its answer.
QByteArray MpvPlayer::screenshotPngWithin(int timeoutMs) const
{
    // Taken on a thread of its own that keeps the core: a core that does not answer in time is left to it.
    auto result = std::make_shared<std::promise<QByteArray>>();
    std::future<QByteArray> answer = result->get_future();
    // Detached, as joining would bring back the unlimited wait. The thread shares the promise, so
    // it can still store a result after the caller gave up, and if it is the core's last owner,
    // the core is ended from here.
    std::thread([core = m_core, result] {
        const char *args[] = {"screenshot-raw", "video", nullptr};
        mpv_node node;
        QByteArray png;
        if (mpv_command_ret(core->handle(), args, &node) >= 0) {
            png = pngOf(node);
            // Freed only after the PNG is made, since pngOf() reads the node's own pixel buffer,
            // and only on success, when the node has been filled.
            mpv_free_node_contents(&node);
        }
        // Set after a failed command too, so the caller gets its empty result at once and does not
        // wait out the timeout.
        result->set_value(png);
    }).detach();
    if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return {};
    return answer.get();
}

void MpvPlayer::onEvent(const mpv_event &event)
{
    QPointer self(this);
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        // A property without a value arrives as MPV_FORMAT_NONE and without data, so the double
        // and flag branches must not be entered for it.
        if (property->format == MPV_FORMAT_DOUBLE) {
            const double value = *static_cast<double *>(property->data);
            if (event.reply_userdata == kTimePos)
                emit positionChanged(value);
            else if (event.reply_userdata == kDuration)
                emit durationChanged(value);
            else if (event.reply_userdata == kCacheTime)
                emit bufferChanged(value);
        } else if (property->format == MPV_FORMAT_FLAG) {
            // libmpv stores a flag as an int, so it is read as one.
            const bool value = *static_cast<int *>(property->data) != 0;
            if (event.reply_userdata == kPause)
                emit playingChanged(!value);
            else if (event.reply_userdata == kPausedForCache)
                emit bufferingChanged(value);
            else if (event.reply_userdata == kEofReached)
                emit eofReachedChanged(value);
        } else if (property->format == MPV_FORMAT_INT64 || property->format == MPV_FORMAT_NONE) {
            // A property that lost its value counts as 0, which resets the drop counters and the
            // size when there is no video.
            const qint64 value = property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t *>(property->data) : 0;
            if (event.reply_userdata == kDecoderDrops) {
                m_decoderDrops = value;
            } else if (event.reply_userdata == kOutputDrops) {
                m_outputDrops = value;
            } else if (event.reply_userdata == kWidth || event.reply_userdata == kHeight) {
                QSize size = m_videoSize;
                if (event.reply_userdata == kWidth)
                    size.setWidth(int(value));
                else
                    size.setHeight(int(value));
                // Width and height come as separate events: going from 640x360 to 1920x1080, width
                // first, passes through 1920x360 and emits twice.
                if (size != m_videoSize) {
                    m_videoSize = size;
                    emit videoSizeChanged();
                }
            }
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        // Asked at once: the observed change can come after the end of a clip shorter than a moment.
        m_core->get("duration", MPV_FORMAT_DOUBLE, [self](const mpv_event &reply) {
            const mpv_event_property *property = propertyOf(reply);
            if (self && property && property->format == MPV_FORMAT_DOUBLE) {
                const double duration = *static_cast<double *>(property->data);
                // An unknown length given as zero does not replace a duration already announced.
                if (duration > 0)
                    emit self->durationChanged(duration);
            }
        });
        // This only schedules the coroutine waiting in open(), so bufferingChanged(false) goes out
        // before it resumes.
        finishOpen(true);
        emit bufferingChanged(false);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            emit endOfFile();
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // An error before the file has loaded is the answer to open(); after that nobody
            // awaits it, so it goes out as a signal.
            if (m_open)
                finishOpen(false);
            else
                emit failed(QString::fromUtf8(mpv_error_string(end->error)));
        }
        break;
    }
    default:
        break;
    }
}

} // namespace services
