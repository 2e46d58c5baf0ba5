#include "services/playback/MpvPlayer.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <mpv/client.h>

#include <coroutine>

namespace services {

namespace {

enum Observed : quint64 { kTimePos = 1, kDuration, kPause, kPausedForCache, kEofReached, kCacheTime };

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

struct MpvPlayer::OpenState
{
    std::coroutine_handle<> waiting;
    std::optional<bool> result;
};

namespace {

struct OpenAwaiter
{
    std::shared_ptr<MpvPlayer::OpenState> state;
    bool await_ready() const noexcept { return state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
    bool await_resume() const noexcept { return state->result.value_or(false); }
};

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
    mpv_handle *h = m_core->handle();
    mpv_observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    QPointer self(this);
    m_core->setWakeup([self] {
        // On an mpv thread: only queue the drain to the player's own thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->drainEvents();
            },
            Qt::QueuedConnection);
    });
    // mpv wakes a client only once until it reads its queue, and a wakeup before this point was dropped.
    QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

MpvPlayer::~MpvPlayer()
{
    m_core->setWakeup(nullptr);
    finishOpen(false);
}

void MpvPlayer::finishOpen(bool ok)
{
    if (!m_open)
        return;
    auto state = std::move(m_open);
    state->result = ok;
    if (state->waiting) // resumed from the loop, never from inside an event handler or a destructor
        QTimer::singleShot(0, [state] { state->waiting.resume(); });
}

QCoro::Task<bool> MpvPlayer::open(QString source)
{
    finishOpen(false);
    auto state = std::make_shared<OpenState>();
    m_open = state;
    const QByteArray utf8 = source.toUtf8();
    const char *args[] = {"loadfile", utf8.constData(), nullptr};
    if (mpv_command(m_core->handle(), args) < 0)
        finishOpen(false);
    OpenAwaiter awaiter{state};
    const bool ok = co_await awaiter;
    co_return ok;
}

void MpvPlayer::setSpeed(double speed)
{
    mpv_set_property(m_core->handle(), "speed", MPV_FORMAT_DOUBLE, &speed);
}

void MpvPlayer::setVolume(double percent)
{
    mpv_set_property(m_core->handle(), "volume", MPV_FORMAT_DOUBLE, &percent);
}

void MpvPlayer::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    mpv_set_property(m_core->handle(), "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::halt()
{
    const char *args[] = {"stop", nullptr};
    mpv_command_async(m_core->handle(), 0, args);
}

void MpvPlayer::seek(double seconds)
{
    const QByteArray at = QByteArray::number(seconds, 'f', 3);
    const char *args[] = {"seek", at.constData(), "absolute", nullptr};
    mpv_command_async(m_core->handle(), 0, args);
}

bool MpvPlayer::setAudioFilter(const QString &filter)
{
    return mpv_set_property_string(m_core->handle(), "af", filter.toUtf8().constData()) >= 0;
}

std::optional<QString> MpvPlayer::audioFilter() const
{
    char *text = mpv_get_property_string(m_core->handle(), "af");
    if (!text)
        return std::nullopt;
    QString out = QString::fromUtf8(text);
    mpv_free(text);
    return out;
}

std::optional<QVariantMap> MpvPlayer::metadata() const
{
    mpv_node node;
    if (mpv_get_property(m_core->handle(), "metadata", MPV_FORMAT_NODE, &node) < 0)
        return std::nullopt;
    std::optional<QVariantMap> out;
    if (node.format == MPV_FORMAT_NODE_MAP) {
        out.emplace();
        const mpv_node_list *list = node.u.list;
        for (int i = 0; i < list->num; ++i)
            out->insert(QString::fromUtf8(list->keys[i]).toLower(), nodeText(list->values[i]));
    }
    mpv_free_node_contents(&node);
    return out;
}

QSize MpvPlayer::videoSize() const
{
    int64_t w = 0, h = 0;
    mpv_get_property(m_core->handle(), "width", MPV_FORMAT_INT64, &w);
    mpv_get_property(m_core->handle(), "height", MPV_FORMAT_INT64, &h);
    return QSize(int(w), int(h));
}

qint64 MpvPlayer::droppedFrames() const
{
    int64_t decoder = 0, output = 0;
    mpv_get_property(m_core->handle(), "decoder-frame-drop-count", MPV_FORMAT_INT64, &decoder);
    mpv_get_property(m_core->handle(), "frame-drop-count", MPV_FORMAT_INT64, &output);
    return qint64(decoder + output);
}

QByteArray MpvPlayer::screenshotPng() const
{
    const char *args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result;
    if (mpv_command_ret(m_core->handle(), args, &result) < 0)
        return {};
    QByteArray png;
    if (result.format == MPV_FORMAT_NODE_MAP) {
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
        if (data && w > 0 && h > 0 && stride >= w * 4 && int64_t(data->size) >= stride * h
            && (format == "bgr0" || format == "bgra")) {
            const QImage frame(
                static_cast<const uchar *>(data->data), int(w), int(h), int(stride), QImage::Format_RGB32);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            frame.copy().save(&buffer, "PNG");
        }
    }
    mpv_free_node_contents(&result);
    return png;
}

void MpvPlayer::drainEvents()
{
    QPointer self(this);
    while (self) {
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE) {
                const double value = *static_cast<double *>(property->data);
                if (event->reply_userdata == kTimePos)
                    emit positionChanged(value);
                else if (event->reply_userdata == kDuration)
                    emit durationChanged(value);
                else if (event->reply_userdata == kCacheTime)
                    emit bufferChanged(value);
            } else if (property->format == MPV_FORMAT_FLAG) {
                const bool value = *static_cast<int *>(property->data) != 0;
                if (event->reply_userdata == kPause)
                    emit playingChanged(!value);
                else if (event->reply_userdata == kPausedForCache)
                    emit bufferingChanged(value);
                else if (event->reply_userdata == kEofReached)
                    emit eofReachedChanged(value);
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED: {
            // Read at once: the observed change can come after the end of a clip shorter than a moment.
            double duration = 0;
            if (mpv_get_property(m_core->handle(), "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 && duration > 0)
                emit durationChanged(duration);
            if (!self)
                break;
            finishOpen(true);
            emit bufferingChanged(false);
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_EOF) {
                emit endOfFile();
            } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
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
}

} // namespace services
