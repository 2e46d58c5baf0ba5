// Snapshot write and read at the store's caps: a 200-chat list and a 60-message history, on real files.
#include "services/offline/OfflineStore.h"

#include "models/Chat.h"
#include "models/Message.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

using services::OfflineStore;

// The fields depend on the index alone, so repeated runs write the same bytes. Every fourth chat
// is a group with a member count of 40 plus its index.
model::Chat makeChat(int i)
{
    model::Chat chat;
    chat.id = QStringLiteral("dm_u%1_u%2").arg(i).arg(i + 1000);
    chat.name = QStringLiteral("Собеседник %1").arg(i);
    chat.av = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");
    chat.avatarUrl = QStringLiteral("/media/avatars/%1.jpg").arg(i);
    chat.prev = QStringLiteral("Последнее сообщение в чате номер %1 👍").arg(i);
    // Padded to two digits and wrapped at 60: index 7 gives "12:07".
    chat.time = QStringLiteral("12:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    chat.timeUnix = 1700000000 + i;
    chat.unread = i % 5;
    chat.peerId = QStringLiteral("u%1").arg(i + 1000);
    if (i % 4 == 0) {
        chat.group = true;
        chat.kind = QStringLiteral("group");
        chat.memberCount = 40 + i;
    }
    return chat;
}

model::Message makeMessage(int i)
{
    model::Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.seq = 1000 + i;
    m.out = i % 2 == 0;
    m.text = QStringLiteral("Сообщение %1 с **разметкой** и ссылкой [тут](https://example.org/%1)").arg(i);
    m.time = QStringLiteral("10:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    m.timeUnix = 1700000000 + i * 60;
    m.sender = QStringLiteral("Анна");
    m.senderId = QStringLiteral("u1");
    // Reactions on every third message and two photos on every fifth give the history a mix of
    // short and long records.
    if (i % 3 == 0)
        m.reacts = {model::Reaction{QStringLiteral("👍"), 3, true, {}}};
    if (i % 5 == 0) {
        model::MediaFile photo;
        photo.name = QStringLiteral("IMG_%1.jpg").arg(i);
        photo.size = 345678;
        photo.isImage = true;
        photo.kind = QStringLiteral("photo");
        photo.url = QStringLiteral("/media/p/%1.jpg").arg(i);
        photo.w = 1280;
        photo.h = 960;
        m.media = {photo, photo};
    }
    return m;
}

// The size comes from the store's own limit, so the benchmark follows when that limit changes. The
// result is already JSON, which keeps the cost of toJson() out of the timed saves.
OfflineStore::JsonList chatList()
{
    OfflineStore::JsonList list;
    for (int i = 0; i < OfflineStore::kMaxChats; ++i)
        list.push_back(makeChat(i).toJson());
    return list;
}

// Filled to the store's message limit, which the load benchmark later expects back in full.
OfflineStore::JsonList history()
{
    OfflineStore::JsonList list;
    for (int i = 0; i < OfflineStore::kMaxMessages; ++i)
        list.push_back(makeMessage(i).toJson());
    return list;
}

// A store pointed at a fresh folder for one benchmark.
class Snapshots
{
public:
    // Runs after the members are initialised, so the store exists by then. It is selected for "u1"
    // before a benchmark saves or loads anything.
    Snapshots() { store.use(QStringLiteral("u1")); }

private:
    QTemporaryDir m_dir; // before the store, which is made in it

public:
    // Public because the benchmarks call it directly. It is destroyed before m_dir, so the folder
    // is still there while the store shuts down.
    OfflineStore store{m_dir.path()};
};

// Saving and loading must name the same chat, or BM_LoadHistory would not find what it saved.
const QString kChatId = QStringLiteral("dm_u1_u2");

void BM_SaveChats(benchmark::State &state)
{
    // The library may call the function several times to settle on an iteration count; each call
    // gets an empty folder again.
    Snapshots snapshots;
    const auto list = chatList();
    // The save is a coroutine. waitFor blocks until it has finished, so an iteration covers a
    // whole save and not just its start.
    for (auto _ : state)
        QCoro::waitFor(snapshots.store.saveChats(list)); // includes the fsync of every write
}

void BM_LoadChats(benchmark::State &state)
{
    Snapshots snapshots;
    // Saved once outside the loop, so that only reading is timed.
    QCoro::waitFor(snapshots.store.saveChats(chatList()));
    for (auto _ : state) {
        auto chats = QCoro::waitFor(snapshots.store.loadChats());
        // An empty result or a short list marks the run as failed, because the time of an
        // incomplete read would look like a gain.
        if (!chats || chats->size() != size_t(OfflineStore::kMaxChats))
            state.SkipWithError("snapshot not read back");
        benchmark::DoNotOptimize(chats);
    }
}

void BM_SaveHistory(benchmark::State &state)
{
    Snapshots snapshots;
    const auto list = history();
    // Saves the same list under the same chat id each time, so the iterations are comparable.
    for (auto _ : state)
        QCoro::waitFor(snapshots.store.saveHistory(kChatId, list));
}

void BM_LoadHistory(benchmark::State &state)
{
    Snapshots snapshots;
    QCoro::waitFor(snapshots.store.saveHistory(kChatId, history()));
    for (auto _ : state) {
        auto messages = QCoro::waitFor(snapshots.store.loadHistory(kChatId));
        // The check runs inside the timed loop but costs next to nothing beside reading a file.
        if (!messages || messages->size() != size_t(OfflineStore::kMaxMessages))
            state.SkipWithError("snapshot not read back");
        benchmark::DoNotOptimize(messages);
    }
}

// Reported in microseconds, as the default of nanoseconds gives unwieldy numbers for file access.
BENCHMARK(BM_SaveChats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMicrosecond);

} // namespace
