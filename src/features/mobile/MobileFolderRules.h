#pragma once

#include "models/Chat.h"
#include "models/Folder.h"

#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mobile {

// What a folder menu entry does.
enum class FolderMenuAction { Edit, AddChats, Notify, Share, Delete, Reorder };

struct FolderMenuEntry
{
    QString label;
    QString icon; // SVG path data on a 24 × 24 box
    FolderMenuAction action;
    bool danger = false;
    bool separatorAbove = false;
};

// The menu of a folder: "Удалить" only for a folder of the user's own.
std::vector<FolderMenuEntry> folderMenuEntries(const model::Folder &folder);

// How a menu entry ends: whether the menu closes first, whether the folder goes, and the toast shown after.
// Entries with nothing to do on this platform close quietly: no toast claims a change that did not happen.
struct FolderMenuOutcome
{
    bool closes = false;
    bool deletes = false;
    QString toast;
};
FolderMenuOutcome folderMenuOutcome(FolderMenuAction action);

// The top-left corner of the 250 px menu panel for a long press at `anchor` on a screen of `screen`: 10 px from
// the left and top edges, at most w − 260 and h − 360. On a screen too small for both bounds the panel keeps to
// the top-left margin.
QPointF folderMenuOrigin(QPointF anchor, QSizeF screen);

// The chat types a folder takes in, in the picker's order.
struct FolderChatType
{
    QString id;
    QString label;
    QString color;
    QString icon;
};
const std::vector<FolderChatType> &folderChatTypes();

// The 40 glyphs of the folder editor's emoji grid.
const QStringList &folderEmojiGrid();

// The picker's candidates: every chat in list order except archived ones, narrowed by the trimmed,
// lower-cased query when it is not blank.
std::vector<model::Chat> folderCandidates(
    const std::vector<model::Chat> &chats, const QSet<QString> &archived, const QString &query);

// A chat id the list no longer knows still shows, named by its id.
model::Chat placeholderChat(const QString &id);

// The editor's pages: the main view, or the chat picker in include or exclusion mode.
struct FolderEditorView
{
    bool picker = false;
    bool exclusion = false;
    QString query;
    bool operator==(const FolderEditorView &) const = default;
};
enum class FolderEditorEvent { AddChats, AddExclusions, Cross };
FolderEditorView folderEditorOpened(bool startInPicker);
// The next view, or none when the page closes.
std::optional<FolderEditorView> folderEditorStep(const FolderEditorView &view, FolderEditorEvent event);
QString folderEditorTitle(const FolderEditorView &view);

// The manager's drop: positions in the shown list (without the built-in folder) to positions in the folders.
inline std::pair<int, int> folderStoredPositions(int shownFrom, int shownTo)
{
    return {shownFrom + 1, shownTo + 1};
}

// Where a row dragged by `offset` px from position `from` lands, in a list of `count` rows of `rowHeight`:
// counted in the list without the dragged row.
int folderDropIndex(int from, double offset, double rowHeight, int count);

} // namespace mobile
