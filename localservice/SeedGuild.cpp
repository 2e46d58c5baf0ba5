/*
 * Fills a state with one ready-made guild and gives its channels chats of the same ids. A table of
 * channel plans drives the work: an entry yields a channel record and a chat whose members,
 * messages and read marks are made in the same pass. Ids, senders, texts and times are computed
 * from counters, not drawn from state.nextId or a clock, so the result is repeatable. The guild
 * itself is built locally and appended last.
 */
#include "localservice/SeedGuild.h"

#include "localservice/GuildServiceImpl.h"

#include <algorithm>
#include <array>
#include <string>

namespace localservice {

namespace {

constexpr std::int64_t kStart = 1764547200; // 2025-12-01, Unix seconds

const std::array<const char *, 8> kLines = {
    "Кто сегодня на созвоне?",
    "Залил новую сборку, проверьте вход по QR",
    "Отличная работа!",
    "Посмотрю вечером",
    "Тесты зелёные 🎉",
    "Давайте обсудим в голосовом",
    "Ссылка на задачу в закрепе",
    "+1",
};

StoredChat channelChat(const std::string &id, const std::string &kind, const std::string &name)
{
    StoredChat chat;
    chat.id = id;
    chat.kind = kind;
    chat.name = name;
    chat.ownerId = "u1";
    chat.createdAt = kStart;
    for (const char *user : {"u1", "u2", "u3"})
        chat.members.push_back(Member::of(user, std::string(user) == "u1" ? "owner" : "member"));
    return chat;
}

} // namespace

void seedGuild(State &state)
{
    // A second run must stop here: the fixed ids below would otherwise be added to the state
    // twice.
    if (state.guild(seedguild::kGuild))
        return;
    StoredGuild g;
    g.id = seedguild::kGuild;
    g.name = "Zelmor Dev";
    g.description = "Сервер команды Zelmor";
    g.ownerId = "u1";
    g.accent = "#7C5CFF";
    // The guild takes milliseconds, while kStart and the message times are in seconds.
    g.createdAt = kStart * 1000;
    g.categories
        = {{"cat_info", "Информация", 0}, {"cat_text", "Текстовые каналы", 1}, {"cat_voice", "Голосовые каналы", 2}};
    struct Plan
    {
        const char *id;
        const char *kind;
        const char *name;
        const char *parent;
        int messages;
    };
    const Plan plans[] = {
        {seedguild::kNews, "guild_news", "правила", "cat_info", 0},
        {seedguild::kGeneral, "guild_text", "общий", "cat_text", 600},
        {"gch_dev", "guild_text", "разработка", "cat_text", 300},
        {"gch_offtopic", "guild_text", "оффтоп", "cat_text", 100},
        {seedguild::kVoice, "guild_voice", "Голосовой", "cat_voice", 0},
        {"gch_call", "guild_voice", "Созвон", "cat_voice", 0},
    };
    const char *users[] = {"u1", "u2", "u3"};
    int position = 0;
    int total = 0;
    for (const Plan &p : plans) {
        g.channels.push_back({p.id, p.kind, p.parent, position++});
        StoredChat chat = channelChat(p.id, p.kind, p.name);
        // total runs on across the channels while i restarts, so ids and times don't repeat: the
        // first message of gch_dev has i = 0 and total = 600, which makes it gm601 at kStart +
        // 36000 seconds, sent by u1.
        for (int i = 0; i < p.messages; ++i, ++total) {
            StoredMessage m;
            m.id = std::string("gm") + std::to_string(total + 1);
            m.seq = chat.nextSeq++;
            m.senderId = users[(i * 7 + total) % 3];
            m.text = kLines[std::size_t(i + total) % kLines.size()];
            m.timeUnix = kStart + std::int64_t(total) * 60;
            chat.messages.push_back(std::move(m));
        }
        if (std::string(p.id) == seedguild::kNews) {
            chat.description = "Правила и объявления сервера";
            StoredMessage m;
            // A fixed id outside the gm counter leaves total alone, and with it the ids and times
            // of later channels.
            m.id = "gm_rules";
            m.seq = chat.nextSeq++;
            m.senderId = "u1";
            m.text = "Будьте вежливы и пишите по теме канала.";
            m.timeUnix = kStart;
            chat.messages.push_back(std::move(m));
        }
        // Everything read but the last few messages of the general channel.
        for (Member &member : chat.members)
            member.readSeq
                = std::max<std::int64_t>(0, chat.nextSeq - 1 - (std::string(p.id) == seedguild::kGeneral ? 3 : 0));
        // In the general channel nextSeq has reached 601, so readSeq is 597 and messages 598 to
        // 600 stay unread; an empty voice channel has nextSeq 1 and gets 0.
        state.chats.push_back(std::move(chat));
    }
    g.systemChannelId = seedguild::kGeneral;
    // The @everyone role takes the guild's own id, and the members below don't list it.
    g.roles = {
        {g.id, "@everyone", "", false, false, guildbits::kEveryoneDefault, 0},
        {seedguild::kDeveloper, "Разработчик", "#7C5CFF", true, true,
            guildbits::kEveryoneDefault | guildbits::kCreateInvites, 1},
        {seedguild::kModerator, "Модератор", "#2BC48A", true, true,
            guildbits::kKickMembers | guildbits::kBanMembers | guildbits::kTimeoutMembers | guildbits::kManageMessages
                | guildbits::kViewAuditLog,
            2},
    };
    g.members = {{"u1", "", {}, g.createdAt, 0}, {"u2", "", {seedguild::kDeveloper}, g.createdAt, 0},
        {"u3", "", {seedguild::kModerator}, g.createdAt, 0}};
    g.log("u1", "guild_create", g.id, g.name, g.createdAt);
    state.guilds.push_back(std::move(g));
}

} // namespace localservice
