/*
 * Connects the search state with the views: it copies the current hits into one SearchLists value,
 * flattens built rows into variant maps, and opens a chosen user, group or message through the
 * profile lookup. A user or group row holds a position in the lists it was built from, so the same
 * snapshot has to be passed when that row is opened.
 */
#include "features/sidebar/SearchResultLists.h"

#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/SearchState.h"
#include "state/profiles/ProfileLookup.h"

#include <QVariantMap>

namespace sidebar {

SearchLists searchListsOf(const state::AppState &app)
{
    SearchLists lists;
    const state::SearchState *search = app.search();
    lists.chats = search->chatHits();
    lists.users = search->userResults();
    lists.groups = search->groupResults();
    lists.messages = search->messageHits();
    lists.query = search->sidebarQuery();
    // Indexed by id so that a message row can find its chat's name and picture without scanning
    // the list.
    for (const model::Chat &c : app.chatList()->chats())
        lists.chatsById.insert(c.id, c);
    return lists;
}

QVariantList resultRowMaps(const std::vector<ResultRow> &rows)
{
    QVariantList out;
    out.reserve(qsizetype(rows.size()));
    // The kind's numeric value is the index here, so the names must follow the order of
    // ResultRow::Kind, and a new kind needs its name added.
    static const char *const kKinds[] = {"header", "chat", "user", "group", "message"};
    for (const ResultRow &r : rows) {
        out << QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kKinds[int(r.kind)])},
            {QStringLiteral("key"), r.key}, {QStringLiteral("title"), r.title},
            {QStringLiteral("subtitle"), r.subtitle}, {QStringLiteral("time"), r.time},
            {QStringLiteral("gradient"), r.gradient}, {QStringLiteral("initials"), r.initials},
            {QStringLiteral("photo"), r.photo}, {QStringLiteral("verified"), r.verified},
            {QStringLiteral("community"), r.community}, {QStringLiteral("saved"), r.saved},
            {QStringLiteral("chatId"),
                r.kind == ResultRow::Kind::Chat || r.kind == ResultRow::Kind::Message ? r.chatId : QString()}};
    }
    return out;
}

std::optional<QString> openLookupResult(state::ProfileLookup &lookup, const ResultRow &row, const SearchLists &lists)
{
    switch (row.kind) {
    case ResultRow::Kind::User:
        // An index outside the snapshot opens nothing.
        if (row.index >= 0 && row.index < int(lists.users.size()))
            lookup.openDmWithUser(lists.users[size_t(row.index)]);
        return std::nullopt;
    case ResultRow::Kind::Group:
        if (row.index < 0 || row.index >= int(lists.groups.size()))
            return std::nullopt;
        lookup.openGroupResult(lists.groups[size_t(row.index)]);
        return lists.groups[size_t(row.index)].id;
    case ResultRow::Kind::Message:
        lookup.openChatAtMessage(row.chatId, row.messageId);
        return row.chatId;
    case ResultRow::Kind::Chat:
    case ResultRow::Kind::Header:
        break;
    }
    return std::nullopt;
}

} // namespace sidebar
