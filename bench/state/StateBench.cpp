// Application state costs: the chat-list poll against the raw decode, an older page into a long history
// against one into a short one, live messages into the open chat and into another one, and the memory of a
// large session.
#include "services/WireMapping.h"
#include "state/AppState.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string chatListBytes(int count, int round)
{
    wire::ChatList list;
    for (int i = 0; i < count; ++i) {
        wire::Chat *c = list.add_chats();
        c->set_id("dm_u_" + std::to_string(1000 + i) + "_u_me");
        c->set_name("Собеседник " + std::to_string(i));
        c->set_av("linear-gradient(135deg, #FF7C5C, #7C5CFF)");
        c->set_txt("С" + std::to_string(i % 10));
        c->set_prev("Последнее сообщение в чате номер " + std::to_string(i + (i % 100 == 0 ? round : 0)));
        c->set_time_unix(1765700000 + i + (i % 100 == 0 ? round : 0));
        c->set_unread(i % 7);
        c->set_peer_id("u_" + std::to_string(1000 + i));
        c->set_member_count(2);
    }
    return list.SerializeAsString();
}

// GetChats bytes → records → merged into the shown list; x_raw is the ratio to decoding the bytes alone.
void BM_ChatListPoll2000(benchmark::State &state)
{
    const std::string bytes[2] = {chatListBytes(2000, 0), chatListBytes(2000, 1)};
    state::ChatListModel model;
    state::ChatList current;
    SteadyClock::duration raw{}, total{};
    int round = 0;
    for (auto _ : state) {
        const std::string &b = bytes[round++ % 2];
        const auto t0 = SteadyClock::now();
        wire::ChatList list;
        list.ParseFromString(b);
        const auto t1 = SteadyClock::now();
        state::ChatList fresh;
        fresh.reserve(size_t(list.chats_size()));
        for (const auto &c : list.chats())
            fresh.push_back(services::chatFromWire(c));
        fresh = state::dedupeChats(std::move(fresh), QStringLiteral("u_me"));
        state::ChatList merged = state::mergePolledChats(current, std::move(fresh), {});
        if (!state::samePollSignature(current, merged)) {
            model.setChats(merged);
            current = std::move(merged);
        }
        const auto t2 = SteadyClock::now();
        raw += t1 - t0;
        total += t2 - t0;
    }
    state.counters["x_raw"] = double(total.count()) / double(std::max<SteadyClock::rep>(raw.count(), 1));
}
BENCHMARK(BM_ChatListPoll2000)->Unit(benchmark::kMicrosecond);

state::MessageList messages(int from, int count)
{
    state::MessageList out;
    for (int i = from; i < from + count; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("m%1").arg(i);
        m->seq = i;
        m->text = QStringLiteral("Сообщение %1").arg(i);
        out.push_back(std::move(m));
    }
    return out;
}

// Walked between rounds to leave every cache level as cold for a short history as for a long one: the set-up
// of a long history alone pushes the merge's own data out, so a warm short run against a cold long one measures
// the set-up's footprint as much as the merge. Larger than the last-level cache.
void evictCaches()
{
    static std::vector<char> sweep(64 << 20, 1);
    static volatile char sink;
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + 1);
    sink = sweep[sweep.size() / 2];
}

// An older page of 60 into a history of `range(0)` messages of the open chat, model attached; with `range(1)`,
// every cache is cold when the merge starts.
void BM_OlderPageInto(benchmark::State &state)
{
    const int history = int(state.range(0));
    const bool cold = state.range(1) != 0;
    util::ManualClock clock;
    state::AppState::Ports ports;
    ports.clock = &clock;
    state::AppState app(ports);
    // The held records are made once: made and freed on every round, their memory went back to the system
    // inside the timed merge (the first free there trims the heap), which is the setup's cost, not the merge's.
    const state::MessageList held = messages(1'000'000, history);
    for (auto _ : state) {
        state.PauseTiming();
        // Appended, as merged pages build the store's lists: a copy of `held` has no room in front, and every
        // round's page paid for a new map of the deque, which paging back pays only now and then.
        state::MessageList list;
        for (const auto &m : held)
            list.push_back(m);
        app.history()->setList(QStringLiteral("c"), std::move(list));
        app.nav()->setActive(QStringLiteral("c"));
        app.history()->showActive();
        (void)app.history()->containsId(QStringLiteral("c"), QStringLiteral("m1")); // index built, as after use
        const state::MessageList page = messages(1'000'000 - 60, 60);
        if (cold)
            evictCaches();
        state.ResumeTiming();
        // The merge alone: the app's window would give the newest rows of so long a list back at once.
        app.history()->store().prependOlder(QStringLiteral("c"), page);
        state.PauseTiming();
        app.nav()->setActive(QString());
        app.history()->showActive();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OlderPageInto)
    ->ArgNames({"history", "cold"})
    ->ArgsProduct({{60, 10'000}, {0}})
    ->Unit(benchmark::kMicrosecond);
// A round's sweep takes far longer than its merge: a fixed count of rounds, not a time to fill.
BENCHMARK(BM_OlderPageInto)
    ->ArgNames({"history", "cold"})
    ->ArgsProduct({{60, 10'000}, {1}})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// Live messages into the open chat of a 2,000-chat list with its models attached.
void BM_LiveMessagesOpenChat(benchmark::State &state)
{
    util::ManualClock clock;
    state::AppState::Ports ports;
    ports.clock = &clock;
    state::AppState app(ports);
    state::ChatList chats;
    for (int i = 0; i < 2000; ++i) {
        model::Chat c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = c.id;
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    app.nav()->openChat(QStringLiteral("c1000"));
    qint64 n = 0;
    for (auto _ : state) {
        model::Message m;
        m.id = QStringLiteral("live%1").arg(n);
        m.seq = ++n;
        m.text = QStringLiteral("Привет");
        m.senderId = QStringLiteral("u2");
        m.timeUnix = 1'765'000'000 + n; // as the service sends every message
        app.live()->ingestRemote(QStringLiteral("c1000"), std::move(m));
        if (n % 1000 == 0)
            clock.advance(5000); // debounced snapshot writes fall due now and then
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveMessagesOpenChat);

// A message into a chat that is not open, of a 2,000-chat list with the ordered proxies attached: the chat's
// row changes and moves to the top of the list.
void BM_LiveMessageOtherChat(benchmark::State &state)
{
    util::ManualClock clock;
    state::AppState::Ports ports;
    ports.clock = &clock;
    state::AppState app(ports);
    state::ChatList chats;
    for (int i = 0; i < 2000; ++i) {
        model::Chat c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = c.id;
        c.prev = QStringLiteral("…");
        c.timeUnix = 1'700'000'000 - i;
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    app.nav()->openChat(QStringLiteral("c0"));
    qint64 n = 0;
    for (auto _ : state) {
        model::Message m;
        m.id = QStringLiteral("other%1").arg(n);
        m.seq = ++n;
        m.text = QStringLiteral("Привет");
        m.senderId = QStringLiteral("u2");
        // Always the last of the list: the longest move.
        const QString chatId = app.order()->visibleModel()->chatAt(1999).id;
        clock.advance(1000);
        app.live()->ingestRemote(chatId, std::move(m));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveMessageOtherChat)->Unit(benchmark::kMicrosecond);

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const auto fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// Resident memory added by 1,000 chats and 10,000 loaded messages (counter mib).
void BM_SessionMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 before = residentBytes();
        util::ManualClock clock;
        state::AppState::Ports ports;
        ports.clock = &clock;
        auto app = std::make_unique<state::AppState>(ports);
        state::ChatList chats;
        for (int i = 0; i < 1000; ++i) {
            model::Chat c;
            c.id = QStringLiteral("chat-%1").arg(i);
            c.name = QStringLiteral("Собеседник номер %1").arg(i);
            c.prev = QStringLiteral("Последнее сообщение в этом чате, достаточно длинное");
            c.av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
            chats.push_back(c);
        }
        app->chatList()->setChats(chats);
        for (int k = 0; k < 10; ++k) {
            state::MessageList list = messages(k * 1000, 1000);
            for (auto &m : list)
                m->text = QStringLiteral("Привет! Это сообщение средней длины с **разметкой** %1").arg(m->seq);
            app->history()->setList(QStringLiteral("chat-%1").arg(k), std::move(list));
        }
        app->nav()->openChat(QStringLiteral("chat-0"));
        const qint64 after = residentBytes();
        state.counters["mib"] = double(after - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(app);
    }
}
BENCHMARK(BM_SessionMemory)->Iterations(1);

} // namespace
