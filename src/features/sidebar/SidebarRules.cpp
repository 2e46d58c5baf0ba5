/*
 * Holds the sidebar's decisions as functions of their arguments alone, with no shared state, so
 * the same input gives the same answer whenever they are called. SidebarModel and ChatLines feed
 * them live values: listMode picks the list body, previewLine the text under a name, and the
 * search helpers the tabs on offer.
 */
#include "features/sidebar/SidebarRules.h"

#include "util/Markdown.h"

#include <algorithm>

namespace sidebar::rules {

bool passes(const model::Chat &chat, ChatFilter filter)
{
    switch (filter) {
    case ChatFilter::Dm:
        return !chat.group;
    case ChatFilter::Group:
        return chat.group;
    case ChatFilter::All:
        break;
    }
    return true;
}

std::vector<model::Chat> applyFilter(const std::vector<model::Chat> &chats, ChatFilter filter)
{
    if (filter == ChatFilter::All)
        return chats;
    std::vector<model::Chat> out;
    std::copy_if(chats.begin(), chats.end(), std::back_inserter(out),
        [filter](const model::Chat &c) { return passes(c, filter); });
    return out;
}

double composeMenuLeft(double buttonLeft, double buttonWidth)
{
    // Right-aligns to the button: left 300 and width 40 give 120, while left 100 would give -80
    // and is held at 8.
    return std::clamp(buttonLeft + buttonWidth - kMenuWidth, 8.0, 2000.0);
}

ListMode listMode(const QString &query, bool searchFocused, bool archiveView)
{
    // Spaces alone are no search: a blank query with focus gives PreSearch.
    if (!query.trimmed().isEmpty())
        return ListMode::Results;
    if (searchFocused)
        return ListMode::PreSearch;
    if (archiveView)
        return ListMode::Archive;
    return ListMode::Chats;
}

bool showArchiveEntry(int archivedChats, int archivedGuilds, const QString &query)
{
    return archivedChats + archivedGuilds > 0 && query.isEmpty();
}

bool showSkeleton(bool loadedOnce, int chatCount)
{
    // Chats already at hand keep the skeleton away even before the first load is done.
    return !loadedOnce && chatCount == 0;
}

int chatListItemCount(bool archiveEntry, int pinnedCount, int otherCount)
{
    // The pinned chats share one item: an archive entry, 3 pinned and 10 others make 12.
    return (archiveEntry ? 1 : 0) + (pinnedCount > 0 ? 1 : 0) + otherCount;
}

std::optional<int> pinDropIndex(int oldIndex, int finalIndex, int count)
{
    if (count <= 0 || oldIndex < 0 || oldIndex >= count || finalIndex == oldIndex)
        return std::nullopt;
    // With 3 pinned chats, a drag from 0 to 5 is held to 2, the last place.
    return std::clamp(finalIndex, 0, count - 1);
}

QString oneLine(const QString &text)
{
    QString out = text;
    // The pair goes first, so a "\r\n" line break becomes one space, not two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : out)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return out;
}

PreviewLine previewLine(bool saved, const QString &typing, const QString &draft, const QString &preview)
{
    if (!saved && !typing.isEmpty())
        return {PreviewSource::Typing, typing};
    if (const QString trimmed = draft.trimmed(); !trimmed.isEmpty())
        return {PreviewSource::Draft, oneLine(trimmed)};
    return {PreviewSource::Preview, util::plainPreview(preview)};
}

int deliveryMarks(bool saved, int marks)
{
    // Checked before the clamp, which would turn 3 and 4 into 2.
    if (marks == kMarksPending || marks == kMarksFailed)
        return marks; // not sent, in the saved messages too
    // A mark of 1 is raised to 2 here, while 0 stays 0.
    if (saved && marks > 0)
        return 2;
    return std::clamp(marks, 0, 2);
}

QStringList searchTabs(int chats, int users, int groups, int messages)
{
    QStringList tabs{QStringLiteral("all")};
    if (chats > 0)
        tabs << QStringLiteral("chats");
    if (users > 0)
        tabs << QStringLiteral("people");
    if (groups > 0)
        tabs << QStringLiteral("groups");
    if (messages > 0)
        tabs << QStringLiteral("messages");
    return tabs;
}

QString effectiveCategory(const QString &selected, const QStringList &tabs)
{
    return tabs.contains(selected) ? selected : QStringLiteral("all");
}

QString emojiStatusGlyph(const QString &status)
{
    const QString s = status.trimmed();
    if (s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("custom:")))
        return {};
    return s;
}

QString emojiStatusPicture(const QString &status)
{
    const QString s = status.trimmed();
    return s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1String("http")) ? s : QString();
}

QString emojiStatusCustomId(const QString &status)
{
    const QString s = status.trimmed();
    // 7 is the length of "custom:", so "custom:42" gives "42"; a bare "custom:" gives the same
    // empty result as a status of another kind.
    return s.startsWith(QLatin1String("custom:")) ? s.mid(7) : QString();
}

} // namespace sidebar::rules
