#include "services/LivePipeline.h"

#include "services/EnvelopeOpener.h"
#include "services/LiveEventMapping.h"
#include "services/LiveLog.h"
#include "services/WireMapping.h"

#include <QHash>

#include <exception>
#include <list>
#include <optional>
#include <utility>
#include <vector>

namespace services {

namespace {

// An envelope waiting for its turn: its event once mapped (none when it means nothing).
struct Slot
{
    QString chatId;
    std::optional<LiveEvent> event;
    bool ready = false;
};

void logDropped(const QString &error)
{
    liveLogLine(QStringLiteral("[TalvikService] dropped malformed envelope: ") + error);
}

// Maps an envelope; a mapper failure drops it with one line.
std::optional<LiveEvent> mapped(const wire::Envelope &envelope)
{
    try {
        return liveEventFromWire(envelope);
    } catch (const std::exception &error) {
        logDropped(QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace

struct LivePipeline::Inner : std::enable_shared_from_this<LivePipeline::Inner>
{
    LiveEventSink *sink;
    EnvelopeOpener *opener;
    std::list<std::shared_ptr<Slot>> waiting;
    QHash<QString, int> waitingPerChat;
    bool closed = false;

    Inner(LiveEventSink &s, EnvelopeOpener *o)
        : sink(&s)
        , opener(o)
    { }

    // False once the pipeline is gone (the sink may have ended it).
    bool deliver(const LiveEvent &event)
    {
        if (closed)
            return false;
        const auto self = shared_from_this(); // the sink may drop the pipeline while it runs
        try {
            sink->onEvent(event);
        } catch (const std::exception &error) {
            logDropped(QString::fromUtf8(error.what()));
        } catch (...) {
            logDropped(QStringLiteral("unknown error"));
        }
        return !closed;
    }

    std::shared_ptr<Slot> enqueue(const QString &chatId)
    {
        auto slot = std::make_shared<Slot>();
        slot->chatId = chatId;
        waiting.push_back(slot);
        ++waitingPerChat[chatId];
        return slot;
    }

    // Delivers every ready event that no unopened envelope of its chat precedes.
    void flush()
    {
        std::vector<LiveEvent> out;
        QHash<QString, bool> blocked;
        for (auto it = waiting.begin(); it != waiting.end();) {
            Slot &slot = **it;
            if (!slot.ready) {
                blocked.insert(slot.chatId, true);
                ++it;
                continue;
            }
            if (blocked.contains(slot.chatId)) {
                ++it;
                continue;
            }
            if (slot.event)
                out.push_back(std::move(*slot.event));
            if (--waitingPerChat[slot.chatId] == 0)
                waitingPerChat.remove(slot.chatId);
            it = waiting.erase(it);
        }
        for (const LiveEvent &event : out) {
            if (!deliver(event))
                return;
        }
    }

    QCoro::Task<void> openInto(std::shared_ptr<Slot> slot, wire::Envelope envelope)
    {
        const std::weak_ptr<Inner> weak = weak_from_this();
        const bool sealedEdit = envelope.type() == "edit" && carriesEncryptedText(envelope);
        std::optional<wire::Envelope> opened;
        try {
            opened = co_await opener->open(std::move(envelope));
        } catch (...) {
            // Its slot still becomes ready below, so later events of the chat are not held back.
            logCurrentFailure(QStringLiteral("decryptEnvelope"));
        }
        const auto self = weak.lock();
        if (!self || self->closed)
            co_return; // the pipeline is gone: nothing more is delivered
        if (opened)
            slot->event = mapped(*opened);
        if (slot->event && sealedEdit) {
            if (auto *edit = std::get_if<EditEvent>(&*slot->event))
                edit->opened = true;
        }
        slot->ready = true;
        flush();
    }
};

LivePipeline::LivePipeline(LiveEventSink &sink, EnvelopeOpener *opener)
    : m_inner(std::make_shared<Inner>(sink, opener))
{ }

LivePipeline::~LivePipeline()
{
    m_inner->closed = true;
}

void LivePipeline::push(const wire::Envelope &envelope)
{
    Inner &inner = *m_inner;
    const bool open = inner.opener && carriesEncryptedText(envelope) && inner.opener->wantsToOpen(envelope);
    const QString chatId = wireText(envelope.chat_id());
    if (!open) {
        if (inner.waitingPerChat.isEmpty() || !inner.waitingPerChat.contains(chatId)) {
            if (auto event = mapped(envelope))
                inner.deliver(*event);
            return;
        }
        const auto slot = inner.enqueue(chatId);
        slot->event = mapped(envelope);
        slot->ready = true;
        return;
    }
    // The queued copy is the one opened; the caller's envelope stays as it came.
    launch(inner.openInto(inner.enqueue(chatId), envelope), QStringLiteral("decryptEnvelope"));
}

void LivePipeline::post(const LiveEvent &event)
{
    m_inner->deliver(event);
}

} // namespace services
