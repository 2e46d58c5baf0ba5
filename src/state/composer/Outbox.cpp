/*
 * Holds texts awaiting acknowledgement in memory and passes the whole list to the snapshot store
 * as JSON after a change. The first add or takeEarlier that finds a store loads what it kept, and
 * what is loaded goes both to the pending list and to a second one that takeEarlier hands over.
 * While the context has no store, entries live in memory alone.
 */
#include "state/composer/Outbox.h"

#include "state/StateContext.h"
#include "state/StatePorts.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace state {

model::Json OutboxEntry::toJson() const
{
    model::Json json = model::Json::object();
    json["clientId"] = model::jsonText(clientId);
    json["chatId"] = model::jsonText(chatId);
    json["text"] = model::jsonText(text);
    if (reply)
        json["reply"] = reply->toJson();
    if (!threadRootId.isEmpty())
        json["threadRootId"] = model::jsonText(threadRootId);
    return json;
}

std::optional<OutboxEntry> OutboxEntry::fromJson(const model::Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    auto text = [&](const char *key) {
        const auto it = json.find(key);
        return it == json.end() ? QString() : model::textOf(*it);
    };
    OutboxEntry entry;
    entry.clientId = text("clientId");
    entry.chatId = text("chatId");
    entry.text = text("text");
    entry.threadRootId = text("threadRootId");
    if (const auto it = json.find("reply"); it != json.end()) {
        // A quote that is present but can't be read drops the whole entry instead of yielding a
        // text without its quote.
        entry.reply = model::ReplyQuote::fromJson(*it);
        if (!entry.reply)
            return std::nullopt;
    }
    // Trimming serves the test alone: the entry keeps its text with the spaces around it.
    if (entry.clientId.isEmpty() || entry.chatId.isEmpty() || entry.text.trimmed().isEmpty())
        return std::nullopt;
    return entry;
}

Outbox::Outbox(StateContext &ctx)
    : m_ctx(ctx)
{ }

QString Outbox::newClientId()
{
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // Ids made within the same millisecond differ by this part alone. At 1 ms after the epoch with
    // a random 255 the id is "3e8-ff".
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    return QString::number(micros, 16) + QLatin1Char('-') + QString::number(random, 16);
}

void Outbox::add(OutboxEntry entry)
{
    // Loading comes before the append, since write hands over the full list and would otherwise
    // leave out the stored entries.
    readStored();
    m_entries.push_back(std::move(entry));
    write();
}

void Outbox::remove(const QString &clientId)
{
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const OutboxEntry &e) { return e.clientId == clientId; });
    if (m_entries.size() != before)
        write();
}

bool Outbox::holds(const QString &clientId) const
{
    return std::any_of(
        m_entries.begin(), m_entries.end(), [&](const OutboxEntry &e) { return e.clientId == clientId; });
}

QCoro::Task<> Outbox::settle()
{
    if (SnapshotStore *store = m_ctx.snapshots())
        co_await store->settleOutbox();
}

std::vector<OutboxEntry> Outbox::takeEarlier()
{
    readStored();
    return std::exchange(m_earlier, {});
}

void Outbox::readStored()
{
    if (m_read)
        return;
    SnapshotStore *store = m_ctx.snapshots();
    if (!store)
        return;
    // Set once a store is there, so a call made without one leaves the loading to a later call.
    m_read = true;
    for (const model::Json &json : store->readOutbox()) {
        std::optional<OutboxEntry> entry = OutboxEntry::fromJson(json);
        // An id already in memory is skipped, so it isn't reported as an earlier entry either.
        if (!entry || holds(entry->clientId))
            continue;
        m_entries.push_back(*entry);
        m_earlier.push_back(std::move(*entry));
    }
}

void Outbox::clear()
{
    m_entries.clear();
    m_earlier.clear();
    // The next use loads again, from whatever store the context then gives.
    m_read = false;
}

void Outbox::write()
{
    SnapshotStore *store = m_ctx.snapshots();
    if (!store)
        return;
    std::vector<model::Json> entries;
    entries.reserve(m_entries.size());
    for (const OutboxEntry &e : m_entries)
        entries.push_back(e.toJson());
    store->writeOutbox(std::move(entries));
}

} // namespace state
