// Envelopes dispatched per second through the server client's type dispatch.
#include "gen/Wire.h"
#include "services/TalvikServiceImpl.h"

#include "support/TestService.h"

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

void BM_DispatchEnvelopes(benchmark::State &state)
{
    testsupport::TestService service; // the client needs a channel; nothing is called here
    services::TalvikCallbacks callbacks;
    std::int64_t sink = 0;
    callbacks.onMessage = [&](QString, model::Message) { ++sink; };
    callbacks.onTyping = [&](QString, QString, QString, QString) { ++sink; };
    callbacks.onRead = [&](QString, QString, qint64 seq, int) { sink += seq; };
    callbacks.onReact = [&](QString, QString, std::vector<model::Reaction> r, QString) { sink += qint64(r.size()); };
    callbacks.onPresence = [&](QString, bool) { ++sink; };
    callbacks.onEdit = [&](QString, QString, QString) { ++sink; };
    callbacks.onDelete = [&](QString, QString) { ++sink; };
    callbacks.onPinned = [&](QString, QString) { ++sink; };
    callbacks.onGuildEvent = [&](QString, QString) { ++sink; };
    callbacks.onRing = [&](QString, QString, QString, QString, QString) { ++sink; };
    services::TalvikServiceImpl client([] { return QString(); }, callbacks, service.makeChannel());
    const auto envelopes = mixedEnvelopes();
    for (auto _ : state) {
        for (const auto &e : envelopes)
            client.onEnvelope(e);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(envelopes.size()));
}
BENCHMARK(BM_DispatchEnvelopes);

} // namespace
