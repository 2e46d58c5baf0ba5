// The offline snapshot keeps a 200-chat list and 60-message history pages; these are their JSON costs.
#include "models/Chat.h"
#include "models/Message.h"

#include <benchmark/benchmark.h>

namespace {

// Everything follows from the index, so each run measures the same data. Chat 3 gets the id
// "dm_u3_u1003".
model::Chat makeChat(int i)
{
    model::Chat chat;
    chat.id = QStringLiteral("dm_u%1_u%2").arg(i).arg(i + 1000);
    chat.name = QStringLiteral("Собеседник %1").arg(i);
    chat.av = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");
    chat.txt = QStringLiteral("С");
    chat.avatarUrl = QStringLiteral("/media/avatars/%1.jpg").arg(i);
    chat.prev = QStringLiteral("Последнее сообщение в чате номер %1 👍").arg(i);
    // The minute wraps at 60 and is padded to two digits: index 65 gives "12:05".
    chat.time = QStringLiteral("12:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    chat.timeUnix = 1700000000 + i;
    chat.unread = i % 5;
    chat.peerId = QStringLiteral("u%1").arg(i + 1000);
    chat.status = QStringLiteral("в сети");
    // Every fourth chat, 50 of the 200, is a group with a pinned quote, so the optional fields are
    // part of the measured cost without being in every record.
    if (i % 4 == 0) {
        chat.group = true;
        chat.kind = QStringLiteral("group");
        chat.memberCount = 40 + i;
        chat.pinned
            = model::ReplyQuote{QStringLiteral("Анна"), QStringLiteral("Закреплённое"), QStringLiteral("m%1").arg(i)};
    }
    return chat;
}

model::Message makeMessage(int i)
{
    model::Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.seq = 1000 + i;
    m.out = i % 2 == 0;
    // QString::arg replaces both places marked %1, so the number appears in the text and in the
    // link.
    m.text = QStringLiteral("Сообщение %1 с **разметкой** и ссылкой [тут](https://example.org/%1)").arg(i);
    m.time = QStringLiteral("10:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    m.timeUnix = 1700000000 + i * 60;
    m.sender = QStringLiteral("Анна");
    m.senderId = QStringLiteral("u1");
    // A third of the messages, 20 of 60, carry two reactions.
    if (i % 3 == 0)
        m.reacts
            = {model::Reaction{QStringLiteral("👍"), 3, true, {}}, model::Reaction{QStringLiteral("❤"), 1, false, {}}};
    // 12 of the 60 messages carry an album of two equal photos, which makes nested arrays part of
    // the page.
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
    // Message 7 quotes "m6", the one before it.
    if (i % 7 == 0)
        m.reply
            = model::ReplyQuote{QStringLiteral("Борис"), QStringLiteral("Цитата"), QStringLiteral("m%1").arg(i - 1)};
    return m;
}

// The record type is deduced from the function passed in, so chats and messages share this code as
// long as they have toJson().
template <typename T> model::Json makePage(int count, T (*make)(int))
{
    model::Json page = model::Json::array();
    for (int i = 0; i < count; ++i)
        page.push_back(make(i).toJson());
    return page;
}

template <typename T> void readPage(benchmark::State &state, int count, T (*make)(int))
{
    // Parse the stored text too: that is what a snapshot read pays.
    const std::string text = makePage(count, make).dump();
    for (auto _ : state) {
        const model::Json page = model::Json::parse(text);
        // DoNotOptimize keeps the compiler from dropping a conversion whose result nobody uses.
        for (const model::Json &json : page)
            benchmark::DoNotOptimize(T::fromJson(json));
    }
    // Counts records, not pages: ten iterations over 200 chats are 2,000 items.
    state.SetItemsProcessed(state.iterations() * count);
}

template <typename T> void writePage(benchmark::State &state, int count, T (*make)(int))
{
    // The records are made up front; the timed part is toJson() for each of them, the array and
    // the dump to text.
    QList<T> records;
    for (int i = 0; i < count; ++i)
        records.append(make(i));
    for (auto _ : state) {
        model::Json page = model::Json::array();
        for (const T &record : records)
            page.push_back(record.toJson());
        benchmark::DoNotOptimize(page.dump());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ChatListRead200(benchmark::State &state)
{
    readPage(state, 200, makeChat);
}
void BM_ChatListWrite200(benchmark::State &state)
{
    writePage(state, 200, makeChat);
}
void BM_HistoryPageRead60(benchmark::State &state)
{
    readPage(state, 60, makeMessage);
}
void BM_HistoryPageWrite60(benchmark::State &state)
{
    writePage(state, 60, makeMessage);
}

} // namespace

// Registered from outside the unnamed namespace, which works because its names are visible in the
// rest of this source file.
BENCHMARK(BM_ChatListRead200);
BENCHMARK(BM_ChatListWrite200);
BENCHMARK(BM_HistoryPageRead60);
BENCHMARK(BM_HistoryPageWrite60);
BENCHMARK_MAIN();
