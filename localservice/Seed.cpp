/*
 * Builds the starting state of accounts, chats and messages, and answers link previews from a
 * small fixed table. seedWorld drives the work in a set order: accounts first, because replies
 * look up names in them, then empty chats, then their messages, then read marks. Channel posts are
 * made before the group and discussion messages that copy them. Picks come from one seeded
 * generator and times are offsets from kWorldStart, so reordering calls or changing message counts
 * alters the content that follows.
 */
#include "localservice/Seed.h"

#include "localservice/MediaServer.h"

#include "localservice/Secrets.h"
#include "localservice/Views.h"

#include <cstdint>

namespace localservice {

namespace {

// 2025-12-01 00:00 UTC: the seeded world happens before any real message.
constexpr std::int64_t kWorldStart = 1764547200;

// A small deterministic generator (the same numbers on every machine).
class Lcg
{
public:
    explicit Lcg(std::uint32_t seed)
        : m_state(seed)
    { }
    std::uint32_t next(std::uint32_t bound)
    {
        // Unsigned arithmetic wraps at 2^32, which keeps the sequence equal on all platforms. The
        // low eight bits are dropped because in a generator of this form they repeat after short
        // cycles. The result lies in 0..bound-1, so bound must not be zero.
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % bound;
    }

private:
    std::uint32_t m_state;
};

// fillChat picks an entry by a random number modulo the list size, so adding or removing a phrase
// changes the text of nearly all seeded chats, not just of one message.
const std::vector<std::string> kPhrases = {
    "Привет! Как дела?",
    "Всё отлично, спасибо",
    "Созвонимся вечером?",
    "Посмотри **этот** отчёт, там важное",
    "Код лежит в `main.cpp`, строка 42",
    "Это __очень__ срочно",
    "~~Отменяется~~ переносится на завтра",
    "Спойлер: ||финал неожиданный||",
    "Ссылка на документ: [план](https://example.org/plan)",
    "*Курсивом* выделил главное",
    "Ок 👍",
    "Кто идёт на обед?",
    "Я буду через десять минут",
    "```\nmake -j4\n```",
    "Отправил файл, проверь, пожалуйста",
    "Завтра в 10:00 встреча",
    "Отличная идея!",
    "Не забудь про \\*звёздочки\\*",
};

// Taken in turn rather than at random; seedWorld appends the post number, so repeated texts stay
// distinguishable.
const std::vector<std::string> kPosts = {
    "**Обновление 0.23**: новые темы оформления и быстрый поиск",
    "Мы перешли на новый сервер — всё работает быстрее",
    "Опрос недели: какой режим вы используете, светлый или тёмный?",
    "Совет: зажмите сообщение, чтобы ответить на него",
    "Плановые работы в воскресенье с 03:00 до 04:00",
};

// The last message of Anna's chat with Vera: a link whose preview the service knows.
constexpr const char *kReleaseNotesUrl = "https://zelmor.local/blog/release-0-23";

// One row of the preview table. The pointers refer to string literals, which live as long as the
// program, so nothing here owns memory.
struct KnownPreview
{
    const char *url;
    const char *title;
    const char *description;
    const char *siteName;
};

const KnownPreview kKnownPreviews[] = {
    {kReleaseNotesUrl, "Zelmor Chat 0.23", "Новые темы оформления, быстрый поиск и предпросмотр ссылок", "Zelmor"},
    {"https://example.org/plan", "План на квартал", "Сроки, ответственные и открытые вопросы", "example.org"},
};

const std::vector<std::string> kEmoji = {"👍", "❤️", "😂", "🔥", "🎉"};

Account makeAccount(const SeedAccount &s, const std::string &avatar)
{
    Account a;
    a.id = s.id;
    a.name = s.name;
    a.email = s.email;
    a.username = s.username;
    a.avatar = avatar;
    a.initials = initialsOf(s.name);
    // Hashing draws a random salt, so this field differs between runs even for the same password.
    a.passwordHash = secrets::hashPassword(s.password);
    a.totpSecret = s.totpSecret;
    a.createdAt = kWorldStart - 86400 * 30;
    return a;
}

StoredChat makeChat(const std::string &id, const std::string &kind, const std::string &name,
    const std::vector<std::string> &memberIds, const std::string &owner = {})
{
    StoredChat c;
    c.id = id;
    c.kind = kind;
    c.name = name;
    c.ownerId = owner;
    c.createdAt = kWorldStart - 86400;
    c.avatar = kind == "channel" ? "linear-gradient(135deg,#FF8A3D,#E8443B)"
                                 : (kind == "group" ? "linear-gradient(135deg,#3BA7E8,#2F6FE0)" : "");
    // The owner gets that role only if also listed in memberIds. Direct chats pass no owner, which
    // makes both people plain members, and their empty kind leaves the avatar empty too.
    for (const auto &m : memberIds)
        c.members.push_back(Member::of(m, m == owner ? "owner" : "member"));
    return c;
}

// Appends a message with the next id of the state and the next sequence number of the chat, so the
// order of calls fixes both. The returned reference points into chat.messages; finish with it
// before adding to the same chat again.
StoredMessage &add(
    State &state, StoredChat &chat, const std::string &sender, const std::string &text, std::int64_t time)
{
    StoredMessage m;
    m.id = state.newId("m");
    m.seq = chat.nextSeq++;
    m.senderId = sender;
    m.text = text;
    m.timeUnix = time;
    chat.messages.push_back(std::move(m));
    return chat.messages.back();
}

std::string nameOf(const State &state, const std::string &id)
{
    for (const auto &a : state.accounts) {
        if (a.id == id)
            return a.name;
    }
    return {};
}

// Fills a chat with `count` messages from its members: every 7th replies to an earlier one, every
// 5th carries reactions.
void fillChat(State &state, StoredChat &chat, int count, std::int64_t start, Lcg &rng)
{
    for (int i = 0; i < count; ++i) {
        // The sender is drawn in its own statement before the phrase, which fixes the order of the
        // two draws and so the generated world.
        const std::string &sender = chat.members[rng.next(std::uint32_t(chat.members.size()))].userId;
        StoredMessage &m = add(
            state, chat, sender, kPhrases[rng.next(std::uint32_t(kPhrases.size()))], start + std::int64_t(i) * 97);
        // Replies fall on i = 6, 13, 20 and so on. The new message is already at size - 1, so size
        // - 4 is the one three places before it: in a chat that started empty, message 6 quotes
        // message 3. Name and text are copied into the reply beside the id.
        if (i % 7 == 6 && chat.messages.size() > 3) {
            const StoredMessage &quoted = chat.messages[chat.messages.size() - 4];
            m.replyMsgId = quoted.id;
            m.replyName = nameOf(state, quoted.senderId);
            m.replyText = quoted.text;
        }
        if (i % 5 == 4) {
            StoredReaction r{kEmoji[rng.next(std::uint32_t(kEmoji.size()))], {}};
            for (const auto &member : chat.members) {
                // The draw stands first in the condition, so it happens for each member whatever
                // the list holds. The first member is taken in any case, because the list is still
                // empty, so a reaction never lacks a user.
                if (rng.next(2) == 0 || r.userIds.empty())
                    r.userIds.push_back(member.userId);
            }
            m.reactions.push_back(std::move(r));
        }
    }
}

// Puts the read mark of each member unreadLeft messages before the last one: with a last sequence
// number of 600 and 3 left unread, the mark is 597. It stops at 0 for short or empty chats.
void readAll(StoredChat &chat, int unreadLeft = 0)
{
    const std::int64_t last = chat.messages.empty() ? 0 : chat.messages.back().seq;
    for (auto &m : chat.members)
        m.readSeq = std::max<std::int64_t>(0, last - unreadLeft);
}

} // namespace

bool seededLinkPreview(const std::string &url, talvik::LinkPreview &out)
{
    for (const KnownPreview &known : kKnownPreviews) {
        // The address must match exactly; a different case or a trailing slash is a miss, and out
        // is then left untouched.
        if (url != known.url)
            continue;
        out.set_url(known.url);
        out.set_title(known.title);
        out.set_description(known.description);
        out.set_site_name(known.siteName);
        out.set_kind("web");
        return true;
    }
    return false;
}

std::vector<SeedAccount> seedAccounts(const std::vector<std::string> &passwords)
{
    std::vector<SeedAccount> out = {
        {"u1", "Анна Смирнова", "anna@zelmor.local", "anna", "anna-local-1", ""},
        {"u2", "Борис Ковалёв", "boris@zelmor.local", "boris", "boris-local-2", ""},
        {"u3", "Вера Лебедева", "vera@zelmor.local", "vera", "vera-local-3", "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"},
    };
    // Replacement is all or nothing and goes by position: a list of two passwords leaves all three
    // defaults in place.
    if (passwords.size() == out.size()) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].password = passwords[i];
    }
    return out;
}

std::vector<SeedStaff> seedStaff()
{
    return {
        {{"staff_admin", "Глеб Администратор", "admin@zelmor.local", "gleb_admin", "admin-local-4", ""}, true, 0},
        {{"staff_full", "Дина Модератор", "dina@zelmor.local", "dina_mod", "dina-local-5", ""}, false, 1023},
        {{"staff_queue", "Егор Дежурный", "egor@zelmor.local", "egor_mod", "egor-local-6", ""}, false, 1},
    };
}

State seedWorld(const std::vector<SeedAccount> &accounts)
{
    State state;
    const char *avatars[] = {"linear-gradient(135deg,#7C5CFF,#5B3BE8)", "linear-gradient(135deg,#2BC48A,#14946A)",
        "linear-gradient(135deg,#FF6FA8,#D9407E)"};
    for (std::size_t i = 0; i < accounts.size(); ++i)
        state.accounts.push_back(makeAccount(accounts[i], avatars[i % 3]));
    // Boris and Vera have photos (generated by the media side); Anna keeps her gradient.
    for (Account &account : state.accounts) {
        if (account.id == "u2" || account.id == "u3")
            account.avatarUrl = MediaServer::seededAvatarPath(account.id);
    }
    // Staff get accounts but no chats, since the member lists below name u1 to u3 only. The admin
    // flag and mask are set here because makeAccount knows only the common fields.
    for (const SeedStaff &staff : seedStaff()) {
        Account account = makeAccount(staff.account, avatars[0]);
        account.staffAdmin = staff.admin;
        account.staffMask = staff.mask;
        state.accounts.push_back(std::move(account));
    }
    state.nextId = 7; // u1..u3 and the chats 4..6 are named below

    // The four fillChat calls share this generator, so changing the message count of one chat
    // shifts the picks in the chats filled after it.
    Lcg rng(20251201);
    state.chats.push_back(makeChat(seedchats::kAnnaBoris, "", "", {"u1", "u2"}));
    state.chats.push_back(makeChat(seedchats::kAnnaVera, "", "", {"u1", "u3"}));
    state.chats.push_back(makeChat(seedchats::kBorisVera, "", "", {"u2", "u3"}));
    state.chats.push_back(makeChat(seedchats::kGroup, "group", "Общий чат", {"u1", "u2", "u3"}, "u1"));
    state.chats.push_back(makeChat(seedchats::kChannel, "channel", "Новости Zelmor", {"u1", "u2", "u3"}, "u1"));
    state.chats.push_back(makeChat(seedchats::kLongHistory, "group", "Длинная история", {"u1", "u2"}, "u1"));
    state.chats.push_back(makeChat(seedchats::kDiscussion, "group", "Обсуждение новостей", {"u1", "u2", "u3"}, "u1"));
    // References are taken only once all seven chats are in place, since a further push_back could
    // move them. The indexes follow the order of the calls above.
    StoredChat &annaBoris = state.chats[0];
    StoredChat &annaVera = state.chats[1];
    StoredChat &borisVera = state.chats[2];
    StoredChat &group = state.chats[3];
    StoredChat &channel = state.chats[4];
    StoredChat &longHistory = state.chats[5];
    group.description = "Все трое в одном чате";
    channel.description = "Новости и советы";
    channel.username = "zelmor_news"; // public: its link previews before signing in

    // Channel posts first: the group forwards some of them.
    for (int i = 0; i < 200; ++i) {
        // Posts are one hour apart and numbered from 1, so index 198 carries "(#199)".
        StoredMessage &post
            = add(state, channel, "u1", kPosts[std::size_t(i) % kPosts.size()] + " (#" + std::to_string(i + 1) + ")",
                kWorldStart + std::int64_t(i) * 3600);
        if (i % 4 == 0)
            post.reactions.push_back({kEmoji[std::size_t(i) % kEmoji.size()], {"u2", "u3"}});
    }
    fillChat(state, annaBoris, 600, kWorldStart + 1000, rng);
    fillChat(state, annaVera, 400, kWorldStart + 2000, rng);
    fillChat(state, borisVera, 300, kWorldStart + 3000, rng);
    fillChat(state, group, 500, kWorldStart + 4000, rng);
    // Turns every 25th group message into a forward, 20 in all: message 50 takes post 50 / 25 = 2,
    // which is "(#3)". Id, sender and time stay those of the generated message.
    for (std::size_t i = 0; i < group.messages.size(); i += 25) {
        const StoredMessage &post = channel.messages[(i / 25) % channel.messages.size()];
        StoredMessage &m = group.messages[i];
        m.text = post.text;
        m.replyMsgId.clear();
        m.forwardFromName = channel.name;
        m.forwardFromId = channel.id;
    }
    group.pinnedMessageId = group.messages[10].id;
    // Replaces the text of the last generated message instead of adding one, so the chat keeps its
    // 400 messages. The URL is the one seededLinkPreview looks for.
    annaVera.messages.back().text = std::string("Заметки к выпуску: ") + kReleaseNotesUrl;

    // Odd numbers come from u1 and even ones from u2, 30 seconds apart. The last is at -400000 +
    // 10000 * 30, which is 100000 seconds before kWorldStart, so this whole chat is older than the
    // others.
    for (int i = 1; i <= seedchats::kLongHistoryCount; ++i)
        add(state, longHistory, i % 2 ? "u1" : "u2", "Сообщение №" + std::to_string(i), kWorldStart - 400000 + i * 30);

    // The channel's discussion: a word of welcome, then the copy of one post (its thread's root) and the
    // comments on it, all before the channel's newest post.
    StoredChat &discussion = state.chats[6];
    StoredChat &news = channel;
    discussion.description = "Комментарии к постам канала";
    discussion.linkedChatId = news.id;
    news.linkedChatId = discussion.id;
    // Post numbers start at 1 and indexes at 0. The reference stays usable below because the
    // following messages go into the discussion, not into the channel.
    const StoredMessage &post = news.messages[std::size_t(seedchats::kCommentedPost - 1)];
    add(state, discussion, "u1", "Здесь обсуждаем посты канала", post.timeUnix - 600);
    StoredMessage &root = add(state, discussion, news.ownerId, post.text, post.timeUnix);
    root.forwardFromId = news.id;
    root.forwardFromName = news.name;
    root.discussionPostId = post.id;
    // Copied because the comments are added to the same chat, which may move root.
    const std::string rootId = root.id;
    const char *comments[][2] = {{"u2", "Отличная новость!"}, {"u3", "А когда следующее обновление?"},
        {"u1", "Уже готовим, следите за каналом"}};
    static_assert(std::size(comments) == seedchats::kSeedComments);
    // Comments come 300, 600 and 900 seconds after the post, well before the next post an hour
    // later. The thread id is set on the message that add has just returned.
    for (std::size_t i = 0; i < std::size(comments); ++i)
        add(state, discussion, comments[i][0], comments[i][1], post.timeUnix + 300 * std::int64_t(i + 1)).threadRootId
            = rootId;

    // Read marks are computed from the last sequence number, so this has to follow the last added
    // message.
    readAll(annaBoris, 3);
    readAll(annaVera);
    readAll(borisVera, 1);
    readAll(group, 5);
    readAll(channel);
    readAll(longHistory);
    readAll(discussion);
    // The results of member() are used unchecked; this relies on u1 and u3 being in the member
    // lists given above.
    annaBoris.member("u1")->pin = true;
    channel.member("u3")->mute = true;
    return state;
}

} // namespace localservice
