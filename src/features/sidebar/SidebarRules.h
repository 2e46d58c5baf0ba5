#pragma once

#include "models/Chat.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sidebar {

// The sidebar's chip filter; the order is the order of the chips.
enum class ChatFilter { All, Dm, Group };

// What the list body shows; the first that applies wins.
enum class ListMode { Results, PreSearch, Archive, Chats };

// Where the preview line of a row comes from.
enum class PreviewSource { Typing, Draft, Preview };

struct PreviewLine
{
    PreviewSource source = PreviewSource::Preview;
    QString text; // the typing line, the draft on one line, or the message preview
    bool operator==(const PreviewLine &) const = default;
};

namespace rules {

constexpr int kCompactBelow = 150;
constexpr int kWideAgainWidth = 332;
constexpr int kSearchDelayMs = 300;
constexpr double kMenuWidth = 220;
constexpr int kSkeletonRows = 9;

inline bool isCompact(double sidebarWidth)
{
    return sidebarWidth < kCompactBelow;
}

// Keeps the chats the chip lets through, in their order.
std::vector<model::Chat> applyFilter(const std::vector<model::Chat> &chats, ChatFilter filter);
bool passes(const model::Chat &chat, ChatFilter filter);

// Left edge of the compose menu, right-aligned under its button and kept inside the window.
double composeMenuLeft(double buttonLeft, double buttonWidth);

ListMode listMode(const QString &query, bool searchFocused, bool archiveView);
// The query as stored, not trimmed: a query of spaces hides the entry.
bool showArchiveEntry(int archivedChats, int archivedGuilds, const QString &query);
bool showSkeleton(bool loadedOnce, int chatCount);
int chatListItemCount(bool archiveEntry, int pinnedCount, int otherCount);

// The index passed to the pin reorder for a drag that ended at `finalIndex` (counted after removal from
// `oldIndex`), or none when the chat stayed where it was.
std::optional<int> pinDropIndex(int oldIndex, int finalIndex, int count);

// Row preview precedence: someone typing, then the chat's draft line (the open chat's composer text or the
// saved draft; blank counts as none), then the preview line drawn as plain text. The saved-messages chat never
// shows typing.
PreviewLine previewLine(bool saved, const QString &typing, const QString &draft, const QString &preview);
QString oneLine(const QString &text);

inline bool showPinIcon(double lineWidth)
{
    return lineWidth > 72;
}
inline bool showTime(double lineWidth)
{
    return lineWidth > 96;
}
inline bool showPresence(bool saved, bool online)
{
    return online && !saved;
}
// The marks of a last own message not acknowledged yet and of one the service refused.
inline constexpr int kMarksPending = 3;
inline constexpr int kMarksFailed = 4;
// Own last messages in saved messages count as read; one not sent keeps its own mark.
int deliveryMarks(bool saved, int marks);
// The emoji of a status drawn as a glyph; statuses that name a picture (a path, a web address, a custom emoji)
// give nothing until the row can draw pictures.
QString emojiStatusGlyph(const QString &status);
// The address of a hosted status picture ("/..." or "http..."), trimmed; empty for any other status.
QString emojiStatusPicture(const QString &status);
// The custom emoji id of a "custom:" status (drawn from the user's own custom emoji), else empty.
QString emojiStatusCustomId(const QString &status);

// Search result tabs: "all" first, then the categories with results.
QStringList searchTabs(int chats, int users, int groups, int messages);
QString effectiveCategory(const QString &selected, const QStringList &tabs);

} // namespace rules
} // namespace sidebar
