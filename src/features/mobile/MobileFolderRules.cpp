/*
 * Stateless rules behind the mobile folder screens: the long-press menu with its outcomes and
 * position, the folder editor's page changes, the chat picker's candidates and the landing row of
 * a drag. Each function computes its result from its arguments or returns a fixed table, so a
 * caller keeps the current FolderEditorView itself and replaces it with what folderEditorStep
 * returns. A menu flows from folderMenuEntries, whose entries carry an action, to
 * folderMenuOutcome, which says how that action ends. Nothing here changes a folder or a chat
 * list.
 */
#include "features/mobile/MobileFolderRules.h"

#include <algorithm>
#include <cmath>

namespace mobile {

namespace {
const QString kPencil = QStringLiteral("M12 20h9M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z");
const QString kPlus = QStringLiteral("M12 5v14M5 12h14");
const QString kBell = QStringLiteral("M18 8a6 6 0 0 0-12 0c0 7-3 9-3 9h18s-3-2-3-9M13.7 21a2 2 0 0 1-3.4 0");
const QString kLink
    = QStringLiteral("M10 13a5 5 0 0 0 7.5.5l3-3a5 5 0 0 0-7-7l-1.7 1.7M14 11a5 5 0 0 0-7.5-.5l-3 3a5 5 0 0 "
                     "0 7 7l1.7-1.7");
const QString kBin = QStringLiteral("M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14");
const QString kReorder = QStringLiteral("M4 6h16M4 12h11M4 18h6M18 15v6M15 18h6");
} // namespace

// Starts from the four entries that suit every folder and appends the rest, so the order of the
// pushes is the order on screen. The braces fill FolderMenuEntry by position: the fourth value is
// danger, the fifth separatorAbove, and a reordering of those fields would silently swap the two
// flags.
std::vector<FolderMenuEntry> folderMenuEntries(const model::Folder &folder)
{
    std::vector<FolderMenuEntry> entries{
        {QStringLiteral("Настроить"), kPencil, FolderMenuAction::Edit},
        {QStringLiteral("Добавить чаты"), kPlus, FolderMenuAction::AddChats},
        {QStringLiteral("Включить уведомления"), kBell, FolderMenuAction::Notify},
        {QStringLiteral("Поделиться"), kLink, FolderMenuAction::Share},
    };
    // Both tests must pass: a folder with the id "all" gets no delete entry even when its builtIn
    // flag is not set.
    if (!folder.builtIn && folder.id != QLatin1String("all"))
        entries.push_back({QStringLiteral("Удалить"), kBin, FolderMenuAction::Delete, true});
    entries.push_back({QStringLiteral("Упорядочить вкладки"), kReorder, FolderMenuAction::Reorder, false, true});
    return entries;
}

// The braces follow the order closes, deletes, toast. The switch has no default, so a compiler
// that checks enum switches can point out a new action left without a case; until it gets one, it
// falls to the last return and leaves the menu open.
FolderMenuOutcome folderMenuOutcome(FolderMenuAction action)
{
    switch (action) {
    case FolderMenuAction::Edit:
    case FolderMenuAction::AddChats:
    case FolderMenuAction::Reorder:
        return {}; // the shell closes the menu as it opens the next page
    case FolderMenuAction::Notify:
    case FolderMenuAction::Share:
        return {true, false, {}};
    case FolderMenuAction::Delete:
        return {true, true, QStringLiteral("Папка удалена")};
    }
    return {};
}

QPointF folderMenuOrigin(QPointF anchor, QSizeF screen)
{
    // The lower bound is applied last and so wins when the screen is too small and hi falls below
    // lo; std::clamp requires lo <= hi and would be undefined there.
    const auto bound = [](double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); };
    // On a 390 × 844 screen a press at (300, 700) asks for (280, 712) and gets (130, 484), the
    // right and bottom limits.
    return {bound(anchor.x() - 20, 10, screen.width() - 250 - 10), bound(anchor.y() + 12, 10, screen.height() - 360)};
}

// The table is built on the first call and shared by later ones, so the returned reference stays
// valid between calls and callers need no copy.
const std::vector<FolderChatType> &folderChatTypes()
{
    static const std::vector<FolderChatType> kTypes{
        {QStringLiteral("contacts"), QStringLiteral("Контакты"), QStringLiteral("#2E9BF0"),
            QStringLiteral("M20 21v-2a4 4 0 0 0-4-4H8a4 4 0 0 0-4 4v2M12 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8Z")},
        {QStringLiteral("nonContacts"), QStringLiteral("Не контакты"), QStringLiteral("#FF9F40"),
            QStringLiteral("M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM22 21v-2a4 4 0 "
                           "0 0-3-3.9M16 3.1a4 4 0 0 1 0 7.8")},
        {QStringLiteral("groups"), QStringLiteral("Группы"), QStringLiteral("#34C759"),
            QStringLiteral(
                "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8ZM19 8v6M22 11h-6")},
        {QStringLiteral("channels"), QStringLiteral("Каналы"), QStringLiteral("#FF5C5C"),
            QStringLiteral(
                "M3 11v2a1 1 0 0 0 1 1h3l5 4V6L7 10H4a1 1 0 0 0-1 1ZM16 8a5 5 0 0 1 0 8M19 5a9 9 0 0 1 0 14")},
        {QStringLiteral("bots"), QStringLiteral("Боты"), QStringLiteral("#A75CFF"),
            QStringLiteral("M5 8h14v11H5ZM12 8V4M9 13h.01M15 13h.01M9 16h6")},
    };
    return kTypes;
}

const QStringList &folderEmojiGrid()
{
    static const QStringList kGrid{QStringLiteral("😀"), QStringLiteral("😂"), QStringLiteral("🥹"),
        QStringLiteral("😊"), QStringLiteral("😍"), QStringLiteral("😘"), QStringLiteral("😎"), QStringLiteral("🤩"),
        QStringLiteral("🤔"), QStringLiteral("😐"), QStringLiteral("😴"), QStringLiteral("😭"), QStringLiteral("😡"),
        QStringLiteral("🥳"), QStringLiteral("🤯"), QStringLiteral("😱"), QStringLiteral("🙃"),
        QStringLiteral("😇"), QStringLiteral("🤗"), QStringLiteral("🤭"), QStringLiteral("🤤"),
        QStringLiteral("😋"), QStringLiteral("😛"), QStringLiteral("🤪"), QStringLiteral("🥲"), QStringLiteral("😬"),
        QStringLiteral("🙄"), QStringLiteral("😤"), QStringLiteral("🥺"), QStringLiteral("😅"), QStringLiteral("👍"),
        QStringLiteral("👎"), QStringLiteral("👌"), QStringLiteral("🙏"), QStringLiteral("👏"), QStringLiteral("🙌"),
        QStringLiteral("🤝"), QStringLiteral("💪"), QStringLiteral("🔥"), QStringLiteral("✨")};
    return kGrid;
}

std::vector<model::Chat> folderCandidates(
    const std::vector<model::Chat> &chats, const QSet<QString> &archived, const QString &query)
{
    // Trimming comes before the empty test, so a query of spaces alone filters nothing.
    // Lower-casing once here and each name below makes the match a case-insensitive substring
    // search.
    const QString q = query.trimmed().toLower();
    std::vector<model::Chat> out;
    for (const model::Chat &chat : chats) {
        if (archived.contains(chat.id))
            continue;
        if (!q.isEmpty() && !chat.name.toLower().contains(q))
            continue;
        // The chat is copied, so the result does not depend on the lifetime of the input list.
        out.push_back(chat);
    }
    return out;
}

// Fills in just the id, name and avatar fields; the others keep the defaults of model::Chat.
model::Chat placeholderChat(const QString &id)
{
    model::Chat chat;
    chat.id = id;
    chat.name = id;
    chat.av = QStringLiteral("#555");
    chat.txt = QStringLiteral("?");
    return chat;
}

FolderEditorView folderEditorOpened(bool startInPicker)
{
    return {startInPicker, false, {}};
}

// Each transition builds a fresh view, so the picker's query is dropped on entering and on
// leaving. The cross in the picker leads back to the main view, also when folderEditorOpened
// started in the picker; a second cross then returns nullopt and closes the page.
std::optional<FolderEditorView> folderEditorStep(const FolderEditorView &view, FolderEditorEvent event)
{
    switch (event) {
    case FolderEditorEvent::AddChats:
        return FolderEditorView{true, false, {}};
    case FolderEditorEvent::AddExclusions:
        return FolderEditorView{true, true, {}};
    case FolderEditorEvent::Cross:
        if (view.picker)
            return FolderEditorView{false, false, {}};
        return std::nullopt;
    }
    return view;
}

int folderDropIndex(int from, double offset, double rowHeight, int count)
{
    // With no rows or no measured height there is nothing to divide by or clamp to, so the row
    // stays where it was.
    if (count <= 0 || rowHeight <= 0)
        return from;
    // lround rounds halves away from zero, so a row moves once it is dragged half a height. With
    // rows of 52 px, an offset of 130 is 2.5 rows and counts as 3: from 1 the target is 4, which a
    // list of 4 clamps to 3.
    const int to = from + int(std::lround(offset / rowHeight));
    return std::clamp(to, 0, count - 1);
}

QString folderEditorTitle(const FolderEditorView &view)
{
    return view.picker ? QStringLiteral("Включить чаты") : QStringLiteral("Настройка");
}

} // namespace mobile
