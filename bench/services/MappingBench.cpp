// Cost of turning a decoded answer into records, against the raw decode of the same bytes.
// Goal: GetChats of 2,000 chats decoded and mapped within 3x of the raw decode (counter x_raw).
#include "services/WireMapping.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Gives serialized bytes rather than objects, because the benchmarks start from what arrives over
// the wire. The content depends on the index only, so the decode alone and the decode with mapping
// work on identical input.
std::string chatListBytes(int count)
{
    wire::ChatList list;
    for (int i = 0; i < count; ++i) {
        wire::Chat *c = list.add_chats();
        c->set_id("dm_u_" + std::to_string(1000 + i) + "_u_me");
        c->set_name("Собеседник " + std::to_string(i));
        c->set_av("linear-gradient(135deg, #FF7C5C, #7C5CFF)");
        c->set_txt("С" + std::to_string(i % 10));
        c->set_avatar_url("/media/avatars/" + std::to_string(i) + ".jpg");
        c->set_online(i % 3 == 0);
        // One chat in 50, 40 of 2,000, gets a preview with a control byte in it, so the mapping
        // meets both forms of preview.
        c->set_prev(i % 50 == 0 ? std::string("Вы: \x01TLKE1:eyJ2IjoyLCJmcm9tIjoiYSJ9")
                                : "Последнее сообщение в чате номер " + std::to_string(i));
        c->set_time("12:" + std::to_string(10 + i % 50));
        c->set_time_unix(1765700000 + i);
        c->set_unread(i % 7);
        c->set_pin(i < 5);
        c->set_peer_id("u_" + std::to_string(1000 + i));
        // A quarter of the chats are groups; for the rest the kind is empty, which proto3 leaves
        // out of the bytes when the field has no presence.
        c->set_kind(i % 4 == 0 ? "group" : "");
        c->set_my_perms(0xffff);
        c->set_member_count(i % 4 == 0 ? 120 : 2);
        // mutable_pinned() creates the nested message on first use, so it exists only on every
        // tenth chat and the mapping has to handle both cases.
        if (i % 10 == 0) {
            c->mutable_pinned()->set_name("Анна");
            c->mutable_pinned()->set_text("Закреплённое сообщение");
            c->set_pinned_message_id("m" + std::to_string(i));
        }
    }
    return list.SerializeAsString();
}

std::string historyBytes(int count)
{
    wire::MessageList list;
    for (int i = 0; i < count; ++i) {
        wire::Message *m = list.add_messages();
        m->set_id("m" + std::to_string(100000 + i));
        m->set_seq(1000 + i);
        m->set_out(i % 2 == 0);
        m->set_text(
            "Привет! Это сообщение номер " + std::to_string(i) + " с **разметкой** и ссылкой https://example.org");
        m->set_time("12:3" + std::to_string(i % 10));
        m->set_time_unix(1765700000 + i);
        m->set_sender("Анна Смирнова");
        m->set_sender_id("u_42");
        auto *react = m->add_reacts();
        react->set_e("👍");
        react->set_n(3);
        // Of 60 messages, 12 have a reply and 9 have a media entry. Message 35 has both, as does
        // message 0.
        if (i % 5 == 0) {
            m->mutable_reply()->set_text("цитата");
            m->mutable_reply()->set_msg_id("m1");
        }
        if (i % 7 == 0) {
            auto *media = m->add_media();
            media->set_url("/media/p" + std::to_string(i) + ".jpg");
            media->set_name("photo.jpg");
            media->set_size(123456);
        }
    }
    return list.SerializeAsString();
}

// Times the raw decode and the decode plus mapping of every iteration; x_raw is their ratio.
template <typename List, typename Map> void decodeAndMap(benchmark::State &state, const std::string &bytes, Map map)
{
    // Summed over all iterations and divided once at the end, so a single slow iteration weighs
    // only by its share of the time.
    Clock::duration raw{}, total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Made after t0, so building the empty list counts as part of the raw decode.
        List list;
        list.ParseFromString(bytes);
        const auto t1 = Clock::now();
        auto records = map(list);
        benchmark::DoNotOptimize(records);
        // Taken before the list and the records are destroyed. Freeing them is therefore outside
        // x_raw, though it is inside the time the library reports.
        const auto t2 = Clock::now();
        raw += t1 - t0;
        total += t2 - t0;
    }
    // The total contains the raw part, so 1.0 would mean free mapping: 2 ms raw and 5 ms in total
    // give 2.5, within the goal of 3. The lower bound of one tick avoids dividing by zero.
    state.counters["x_raw"] = double(total.count()) / double(std::max<Clock::rep>(raw.count(), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_DecodeChatList2000(benchmark::State &state)
{
    // Encoded once, before the loop. This benchmark has no clock reads inside an iteration, so it
    // shows the decode by itself.
    const std::string bytes = chatListBytes(2000);
    for (auto _ : state) {
        wire::ChatList list;
        list.ParseFromString(bytes);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeChatList2000);

void BM_DecodeAndMapChatList2000(benchmark::State &state)
{
    // The list type is named because it cannot be deduced from the arguments; the type of the
    // mapping function can.
    decodeAndMap<wire::ChatList>(state, chatListBytes(2000), [](const wire::ChatList &list) {
        QList<model::Chat> chats;
        // Reserved up front, so the result does not regrow while 2,000 chats are appended and the
        // ratio reflects the mapping itself.
        chats.reserve(list.chats_size());
        for (const wire::Chat &c : list.chats())
            chats.push_back(services::chatFromWire(c));
        return chats;
    });
}
BENCHMARK(BM_DecodeAndMapChatList2000);

void BM_DecodeAndMapHistoryPage60(benchmark::State &state)
{
    // The same measurement on a small page of richer records. With 60 messages, fixed costs per
    // call weigh more than in the list of 2,000 chats.
    decodeAndMap<wire::MessageList>(state, historyBytes(60), [](const wire::MessageList &list) {
        std::vector<model::Message> messages;
        messages.reserve(std::size_t(list.messages_size()));
        for (const wire::Message &m : list.messages())
            messages.push_back(services::messageFromWire(m));
        return messages;
    });
}
BENCHMARK(BM_DecodeAndMapHistoryPage60);

} // namespace

BENCHMARK_MAIN();
