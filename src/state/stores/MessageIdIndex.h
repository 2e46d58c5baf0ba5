#pragma once

#include "state/stores/HistoryMerge.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace state {

// The ids of one chat's loaded messages. Open addressing over slots of eight bytes (a part of the id's hash
// and where its entry is), the entries kept dense in the order they came: a probe for an id that is not held,
// as most of an older page's are, reads one line of slots and no entry, key or record; an insert writes that
// line and the end of the entries. A long history's index stays a few hundred kilobytes that the probes share,
// where one node per id sent each probe to a line of its own.
class MessageIdIndex
{
public:
    void clear();
    // Room for this many ids without growing.
    void reserve(size_t count);
    size_t size() const { return m_entries.size(); }

    MessagePtr find(const QString &id) const;
    bool contains(const QString &id) const { return findEntry(id, hashOf(id)) != kNone; }
    // The id now finds this message, in place of any it found before.
    void assign(const QString &id, const MessagePtr &message);
    // The id finds this message unless it found one already; false then, and nothing changes.
    bool insertNew(const QString &id, const MessagePtr &message) { return insertNew(id, message, hashOf(id)); }
    // The same with the id's hash already taken: a batch hashes its ids and prefetches their slots first.
    bool insertNew(const QString &id, const MessagePtr &message, size_t hash);
    // The id finds nothing any more; false when it found nothing already.
    bool erase(const QString &id);
    static size_t hashOf(const QString &id);
    void prefetch(size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

private:
    struct Slot
    {
        quint32 tag = 0; // the high half of the hash
        quint32 entry = 0; // index into m_entries + 1; 0 is a free slot
    };
    struct Entry
    {
        QString id;
        MessagePtr message;
        size_t hash = 0;
    };

    static quint32 tagOf(size_t hash) { return quint32(quint64(hash) >> 32); }
    static constexpr size_t kNone = size_t(-1);
    // Where the id's entry is, or kNone.
    size_t findEntry(const QString &id, size_t hash) const;
    // Adds an entry for an id known not to be held.
    void add(const QString &id, const MessagePtr &message, size_t hash);
    void placeSlot(size_t hash, quint32 entry);
    // The slot that points at this entry.
    size_t slotOf(size_t hash, quint32 entry) const;
    void rehash(size_t slotCount);

    std::vector<Slot> m_slots; // a power of two, at most half taken
    std::vector<Entry> m_entries;
};

} // namespace state
