// Envelopes dispatched per second through the server client's type dispatch.
#include "gen/Wire.h"
#include "services/LivePipeline.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

std::vector<wire::Envelope> mixedEnvelopes()
{
    std::vector<wire::Envelope> out;
    const char *types[] = {"typing", "read", "react", "presence", "edit", "delete", "pin", "", "guild", "ring"};
    for (int i = 0; i < 1000; ++i) {
        wire::Envelope e;
        e.set_type(types[i % 10]);
        e.set_chat_id("dm_u_1_u_" + std::to_string(i % 50));
        e.set_message_id("m" + std::to_string(i));
        e.set_typing_user("Анна");
        e.set_read_seq(1000 + i);
        if (e.type() == "react") {
            auto *r = e.add_reacts();
            r->set_e("👍");
            r->set_n(3);
        }
        if (e.type().empty()) {
            auto *m = e.mutable_message();
            m->set_id("m" + std::to_string(i));
            m->set_text("Привет, как дела?");
            m->set_seq(1000 + i);
            m->set_time_unix(1765700000 + i);
            m->set_sender_id("u_1");
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Counts what arrives, by kind, like a state layer that only looks at the event.
class CountingSink final : public services::LiveEventSink
{
public:
    std::int64_t total = 0;
    void onEvent(const services::LiveEvent &event) override { total += std::int64_t(event.index()) + 1; }
};

// The whole live path after the stream: pipeline, mapping to a typed event, the sink.
void BM_DispatchEnvelopes(benchmark::State &state)
{
    CountingSink sink;
    services::LivePipeline pipeline(sink);
    const auto envelopes = mixedEnvelopes();
    for (auto _ : state) {
        for (const auto &e : envelopes)
            pipeline.push(e);
    }
    benchmark::DoNotOptimize(sink.total);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(envelopes.size()));
}
BENCHMARK(BM_DispatchEnvelopes);

} // namespace
