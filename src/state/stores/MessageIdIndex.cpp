#include "state/stores/MessageIdIndex.h"

#include "util/TextHash.h"

#include <algorithm>

namespace state {

namespace {
constexpr size_t kMinSlots = 16;

size_t slotsFor(size_t count)
{
    size_t n = kMinSlots;
    while (n < count * 2)
        n <<= 1;
    return n;
}
} // namespace

void MessageIdIndex::clear()
{
    m_slots.clear();
    m_entries.clear();
}

void MessageIdIndex::reserve(size_t count)
{
    m_entries.reserve(count);
    if (const size_t wanted = slotsFor(count); wanted > m_slots.size())
        rehash(wanted);
}

size_t MessageIdIndex::hashOf(const QString &id)
{
    return util::TextHash{}(id);
}

size_t MessageIdIndex::findEntry(const QString &id, size_t hash) const
{
    if (m_slots.empty())
        return kNone;
    const size_t mask = m_slots.size() - 1;
    const quint32 tag = tagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        if (slot.entry == 0)
            return kNone;
        // The entry is read only when the slot's half of the hash matches: rarely, for an id not held.
        if (slot.tag == tag) {
            const Entry &e = m_entries[slot.entry - 1];
            if (e.hash == hash && e.id == id)
                return slot.entry - 1;
        }
    }
}

MessagePtr MessageIdIndex::find(const QString &id) const
{
    const size_t at = findEntry(id, hashOf(id));
    return at == kNone ? MessagePtr() : m_entries[at].message;
}

void MessageIdIndex::assign(const QString &id, const MessagePtr &message)
{
    const size_t hash = hashOf(id);
    if (const size_t at = findEntry(id, hash); at != kNone)
        m_entries[at].message = message;
    else
        add(id, message, hash);
}

bool MessageIdIndex::insertNew(const QString &id, const MessagePtr &message, size_t hash)
{
    if (findEntry(id, hash) != kNone)
        return false;
    add(id, message, hash);
    return true;
}

void MessageIdIndex::add(const QString &id, const MessagePtr &message, size_t hash)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        rehash(std::max(kMinSlots, m_slots.size() * 2));
    m_entries.push_back(Entry{id, message, hash});
    placeSlot(hash, quint32(m_entries.size()));
}

void MessageIdIndex::placeSlot(size_t hash, quint32 entry)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].entry != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{tagOf(hash), entry};
}

size_t MessageIdIndex::slotOf(size_t hash, quint32 entry) const
{
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].entry != entry)
        i = (i + 1) & mask;
    return i;
}

bool MessageIdIndex::erase(const QString &id)
{
    const size_t hash = hashOf(id);
    const size_t at = findEntry(id, hash);
    if (at == kNone)
        return false;
    const size_t mask = m_slots.size() - 1;
    // The last entry moves into the hole, so the entries stay dense; its slot follows it.
    const size_t last = m_entries.size() - 1;
    size_t hole = slotOf(hash, quint32(at + 1));
    if (at != last) {
        m_slots[slotOf(m_entries[last].hash, quint32(last + 1))].entry = quint32(at + 1);
        m_entries[at] = std::move(m_entries[last]);
    }
    m_entries.pop_back();
    // Linear probing has no tombstones: the slots after the hole that could sit in it move back.
    m_slots[hole] = Slot{};
    for (size_t i = (hole + 1) & mask; m_slots[i].entry != 0; i = (i + 1) & mask) {
        const size_t home = m_entries[m_slots[i].entry - 1].hash & mask;
        // Whether `home` lies cyclically in (hole, i]: then the slot stays where it is.
        const bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (stays)
            continue;
        m_slots[hole] = m_slots[i];
        m_slots[i] = Slot{};
        hole = i;
    }
    return true;
}

void MessageIdIndex::rehash(size_t slotCount)
{
    // From the entries' own hashes: no key is read again.
    m_slots.assign(slotCount, Slot{});
    for (size_t i = 0; i < m_entries.size(); ++i)
        placeSlot(m_entries[i].hash, quint32(i + 1));
}

} // namespace state
