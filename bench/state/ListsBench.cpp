// Chat-list costs on a large account: the ordered rows following one change, a read of the whole visible
// list, and the local half of the sidebar search.
#include "state/AppState.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kChats = 2000;
constexpr int kPins = 20;

struct LargeAccount
{
    util::ManualClock clock;
    std::unique_ptr<state::AppState> app;

    explicit LargeAccount(int messagesPerChat = 0, int chatsWithMessages = 0)
    {
        state::AppState::Ports ports;
        ports.clock = &clock;
        app = std::make_unique<state::AppState>(ports);
        std::vector<model::Chat> chats;
        QStringList pins;
        for (int i = 0; i < kChats; ++i) {
            model::Chat c;
            c.id = QStringLiteral("dm_u_%1_u_me").arg(1000 + i);
            c.name = QStringLiteral("Собеседник %1").arg(i);
            c.prev = QStringLiteral("Последнее сообщение в чате номер %1").arg(i);
            c.timeUnix = 1'765'700'000 + (i * 7919) % 100'000;
            c.pin = i % (kChats / kPins) == 0;
            if (c.pin)
                pins.prepend(c.id);
            chats.push_back(c);
        }
        app->chatList()->setChats(chats);
        app->chatList()->setPinOrder(pins);
        for (int i = 0; i < chatsWithMessages; ++i) {
            state::MessageList list;
            for (int m = 0; m < messagesPerChat; ++m) {
                auto msg = std::make_shared<model::Message>();
                msg->id = QStringLiteral("m%1_%2").arg(i).arg(m);
                msg->seq = m + 1;
                msg->text = QStringLiteral("Сообщение %1 о погоде, планах и встрече в пятницу").arg(m);
                list.push_back(std::move(msg));
            }
            app->history()->setList(chats[size_t(i)].id, std::move(list));
        }
        app->bumpChats();
    }
};

// One chat's new time reaching the ordered rows: the root row changes, the proxies move it (one move each).
void BM_VisibleModelAfterOneChange(benchmark::State &state)
{
    LargeAccount account;
    state::ChatListOrder *order = account.app->order();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = account.app->chatList()->chats()[size_t(kChats - 1 - (round++ % 100))].id;
        state.ResumeTiming();
        account.app->chatList()->modify(id, [&](model::Chat &c) { c.timeUnix = 1'800'000'000 + round; });
    }
    state.counters["rows"] = order->visibleModel()->count();
}
BENCHMARK(BM_VisibleModelAfterOneChange)->Unit(benchmark::kMicrosecond);

// The whole visible list read as records (the folder counts and suggestions do this).
void BM_VisibleChatsRead(benchmark::State &state)
{
    LargeAccount account;
    state::ChatListOrder *order = account.app->order();
    for (auto _ : state)
        benchmark::DoNotOptimize(order->visibleChats().size());
}
BENCHMARK(BM_VisibleChatsRead)->Unit(benchmark::kMicrosecond);

// Local hits of one key press: 2,000 chat names and 10,000 loaded messages (200 chats × 50), with a text that
// matches nothing, so every message is looked at.
void BM_LocalSearch(benchmark::State &state)
{
    LargeAccount account(50, 200);
    state::SearchState *search = account.app->search();
    const QString query = QStringLiteral("гроза");
    for (auto _ : state) {
        benchmark::DoNotOptimize(search->matchChats(query).size());
        benchmark::DoNotOptimize(search->matchLocalMessages(query).size());
    }
}
BENCHMARK(BM_LocalSearch)->Unit(benchmark::kMillisecond);

} // namespace
