/*
 * Builds one flat row list from a snapshot of search hits, in the fixed order chats, people,
 * groups, messages. The category selects the sections, and a section without hits adds nothing,
 * not even its header. User and group rows carry an index into their source list, while chat and
 * message rows carry ids, and opening a row relies on these.
 */
#include "features/sidebar/SearchResultRows.h"

#include "util/Handles.h"
#include "util/SearchMatch.h"

namespace sidebar {

QString userSubtitle(const model::UserResult &user)
{
    QStringList extra;
    // The main handle is taken out first, so the caption covers only the additional ones and does
    // not repeat it.
    for (const QString &name : user.usernames)
        if (!util::sameHandle(name, user.username))
            extra << name;
    QStringList parts;
    if (!user.username.isEmpty())
        parts << util::atHandle(user.username);
    const QString caption = util::extraHandlesCaption(extra);
    if (!caption.isEmpty())
        parts << caption;
    // Joining a list avoids a stray separator when the handle or the caption is absent.
    return parts.join(QStringLiteral(" · "));
}

// The caller supplies both words; a channel with the username "news" and the word "Канал" gives
// "Канал · @news".
QString groupSubtitle(const model::GroupResult &group, const QString &channel, const QString &group_)
{
    QString out = group.channel ? channel : group_;
    if (!group.username.isEmpty())
        out += QStringLiteral(" · @") + group.username;
    return out;
}

std::vector<ResultRow> resultRows(const SearchLists &lists, const QString &category)
{
    using Kind = ResultRow::Kind;
    const bool all = category == QLatin1String("all");
    std::vector<ResultRow> rows;
    auto header = [&](const char *text) {
        // A single-category view needs no headings, so the calls below add a row only for "all".
        if (!all)
            return;
        ResultRow r;
        r.kind = Kind::Header;
        r.key = QString::fromUtf8(text);
        rows.push_back(r);
    };
    // A category that matches no section leaves the result empty.
    auto wants = [&](const char *cat, bool any) { return any && (all || category == QLatin1String(cat)); };

    if (wants("chats", !lists.chats.isEmpty())) {
        header("Чаты");
        for (const auto &c : lists.chats) {
            // Both kinds count as channels, and this is tested before the group flag, so a chat
            // with both shows "Канал" while community still follows the flag.
            const bool channel = c.kind == QLatin1String("channel") || c.kind == QLatin1String("guild_news");
            ResultRow r;
            r.kind = Kind::Chat;
            // The prefix keeps keys of different kinds apart: a chat and a user with the id "7"
            // become "chat:7" and "user:7".
            r.key = QStringLiteral("chat:") + c.id;
            r.title = c.name;
            r.subtitle = channel ? QStringLiteral("Канал") : c.group ? QStringLiteral("Группа") : QString();
            r.gradient = c.av;
            r.initials = c.txt;
            r.photo = c.saved ? QString() : c.avatarUrl;
            r.verified = c.verified;
            r.community = c.group;
            r.saved = c.saved;
            r.chatId = c.id;
            rows.push_back(r);
        }
    }
    if (wants("people", !lists.users.empty())) {
        header("Глобальный поиск");
        for (size_t i = 0; i < lists.users.size(); ++i) {
            const auto &u = lists.users[i];
            ResultRow r;
            r.kind = Kind::User;
            r.key = QStringLiteral("user:") + u.id;
            r.title = u.name;
            r.subtitle = userSubtitle(u);
            r.gradient = u.avatar;
            r.initials = u.initials;
            r.photo = u.avatarUrl;
            r.verified = u.verified;
            // The position in lists.users, which openLookupResult uses to get the full record
            // back.
            r.index = int(i);
            rows.push_back(r);
        }
    }
    if (wants("groups", !lists.groups.empty())) {
        header("Группы и каналы");
        for (size_t i = 0; i < lists.groups.size(); ++i) {
            const auto &g = lists.groups[i];
            ResultRow r;
            r.kind = Kind::Group;
            r.key = QStringLiteral("group:") + g.id;
            r.title = g.name;
            r.subtitle = groupSubtitle(g, QStringLiteral("Канал"), QStringLiteral("Группа"));
            r.gradient = g.av;
            r.initials = g.txt;
            r.photo = g.avatarUrl;
            r.index = int(i);
            rows.push_back(r);
        }
    }
    if (wants("messages", !lists.messages.isEmpty())) {
        header("Сообщения");
        for (const auto &hit : lists.messages) {
            const auto it = lists.chatsById.constFind(hit.chatId);
            const bool known = it != lists.chatsById.cend();
            ResultRow r;
            r.kind = Kind::Message;
            r.key = QStringLiteral("msg:") + hit.chatId + QLatin1Char(':') + hit.message.id.value_or(QString());
            // A hit may belong to a chat that is not in chatsById; its row then shows the chat id
            // as title and has no picture data.
            r.title = known ? it->name : hit.chatId;
            r.subtitle = util::snippet(hit.message.text.value_or(QString()), lists.query);
            r.time = hit.message.timeLabel();
            r.gradient = known ? it->av : QString();
            r.initials = known ? it->txt : QString();
            // A saved chat's photo is withheld here as in the chat rows, and the saved flag tells
            // the view which case it is.
            r.photo = known && !it->saved ? it->avatarUrl : QString();
            r.saved = known && it->saved;
            r.chatId = hit.chatId;
            r.messageId = hit.message.id.value_or(QString());
            rows.push_back(r);
        }
    }
    return rows;
}

} // namespace sidebar
