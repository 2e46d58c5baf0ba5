#pragma once

#include "features/sidebar/SearchResultRows.h"

#include <QVariantList>

#include <optional>

namespace state {
class AppState;
class ProfileLookup;
} // namespace state

namespace sidebar {

// What every search list over the application state shares: the state's hits as one snapshot, the rows as the
// views read them, and the opening of a hit that goes through the lookup.

// The search state's current hits, the listed chats by id and the stored query.
SearchLists searchListsOf(const state::AppState &app);

// One {kind, key, title, subtitle, time, gradient, initials, photo, verified, community, saved, chatId} per
// row; chatId only for chat and message rows.
QVariantList resultRowMaps(const std::vector<ResultRow> &rows);

// Opens a user, group or message hit through the lookup and names the chat it brought up; none for a user, whose
// chat the state brings forward itself. A chat hit and a header open nothing here: each list opens a chat its own
// way.
std::optional<QString> openLookupResult(state::ProfileLookup &lookup, const ResultRow &row, const SearchLists &lists);

} // namespace sidebar
