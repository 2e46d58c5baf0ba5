// The folder pages' rules of the narrow layout: the menu's entries and what they do, where the menu opens,
// the editor's views, the picker's candidates and where a dragged folder lands.
#include "features/mobile/MobileFolderRules.h"

#include <gtest/gtest.h>

namespace {

using namespace mobile;

// Uses the id as the name too, since these tests tell folders apart by id and the builtIn flag
// alone.
model::Folder folder(const char *id, bool builtIn = false)
{
    model::Folder f;
    f.id = QString::fromLatin1(id);
    f.name = f.id;
    f.builtIn = builtIn;
    return f;
}

// Keeps the order of the entries, so comparing the result checks their sequence as well as their
// presence.
QStringList labels(const std::vector<FolderMenuEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.label;
    return out;
}

TEST(MobileFolderRules, MenuOffersDeleteOnlyForOwnFolders)
{
    const QStringList own{QStringLiteral("Настроить"), QStringLiteral("Добавить чаты"),
        QStringLiteral("Включить уведомления"), QStringLiteral("Поделиться"), QStringLiteral("Удалить"),
        QStringLiteral("Упорядочить вкладки")};
    // Derived from the full list, so a built-in folder must show the other five entries in the
    // same order.
    QStringList builtIn = own;
    builtIn.removeAll(QStringLiteral("Удалить"));
    EXPECT_EQ(labels(folderMenuEntries(folder("f_1"))), own);
    EXPECT_EQ(labels(folderMenuEntries(folder("all", true))), builtIn);
    // The flag is off here, which shows that the id "all" by itself withholds deletion.
    EXPECT_EQ(labels(folderMenuEntries(folder("all"))), builtIn); // the id alone is enough
    EXPECT_EQ(labels(folderMenuEntries(folder("f_2", true))), builtIn);

    const auto entries = folderMenuEntries(folder("f_1"));
    // Both checks are equalities, so they also fail when an entry other than Delete is marked
    // dangerous or one other than Reorder gets a separator.
    for (const auto &e : entries) {
        EXPECT_EQ(e.danger, e.action == FolderMenuAction::Delete) << e.label.toStdString();
        EXPECT_EQ(e.separatorAbove, e.action == FolderMenuAction::Reorder) << e.label.toStdString();
    }
}

TEST(MobileFolderRules, MenuOutcomesClaimOnlyWhatHappens)
{
    struct Case
    {
        FolderMenuAction action;
        bool closes, deletes;
        const char16_t *toast;
    };
    const Case cases[] = {
        {FolderMenuAction::Edit, false, false, u""}, // the shell closes it while opening the editor
        {FolderMenuAction::AddChats, false, false, u""},
        {FolderMenuAction::Reorder, false, false, u""},
        {FolderMenuAction::Notify, true, false, u""}, // nothing to switch on here: no success toast
        {FolderMenuAction::Share, true, false, u""}, // nothing copied: no success toast
        {FolderMenuAction::Delete, true, true, u"Папка удалена"},
    };
    // Closing and deleting are checked separately, because Notify and Share close the menu without
    // deleting anything.
    for (const Case &c : cases) {
        const FolderMenuOutcome out = folderMenuOutcome(c.action);
        EXPECT_EQ(out.closes, c.closes) << int(c.action);
        EXPECT_EQ(out.deletes, c.deletes) << int(c.action);
        EXPECT_EQ(out.toast, QString::fromUtf16(c.toast)) << int(c.action);
    }
}

TEST(MobileFolderRules, MenuPanelStaysOnScreen)
{
    struct Case
    {
        QPointF anchor;
        QSizeF screen;
        QPointF origin;
    };
    // The origin is the anchor moved by 20 to the left and 12 down, then held inside the screen.
    // The anchor (415, 795) gives (395, 807), which is pulled back to 420 − 260 = 160 and 800 −
    // 360 = 440. The anchor (5, −30) gives (−15, −18), and both are raised to the margin of 10. On
    // the 200 by 300 screen the far bounds are both −60, so the margin has to be applied last.
    const Case cases[] = {
        {{100, 100}, {420, 800}, {80, 112}},
        {{415, 795}, {420, 800}, {160, 440}}, // right and bottom bounds: w − 260, h − 360
        {{0, 0}, {420, 800}, {10, 12}}, {{5, -30}, {420, 800}, {10, 10}},
        {{150, 150}, {200, 300}, {10, 10}}, // bounds crossed: the top-left margin wins
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderMenuOrigin(c.anchor, c.screen), c.origin) << c.anchor.x() << "," << c.anchor.y();
}

TEST(MobileFolderRules, EditorViewsFollowTheirTable)
{
    // The first flag is set in both picker views, the second tells exclusions from inclusions, and
    // the third member holds the search query.
    const FolderEditorView main{false, false, {}};
    const FolderEditorView include{true, false, {}};
    const FolderEditorView exclude{true, true, {}};
    EXPECT_EQ(folderEditorOpened(false), main);
    EXPECT_EQ(folderEditorOpened(true), include);

    struct Case
    {
        FolderEditorView from;
        FolderEditorEvent event;
        // An empty optional means there is no next view, which is a different result from
        // returning to the main view.
        std::optional<FolderEditorView> to;
    };
    // Starts with a query typed in, so the step back to main also proves that the query doesn't
    // survive.
    const FolderEditorView searching{true, true, QStringLiteral("ann")};
    const Case cases[] = {
        {main, FolderEditorEvent::AddChats, include}, {main, FolderEditorEvent::AddExclusions, exclude},
        {searching, FolderEditorEvent::Cross, main}, // the query is cleared on the way back
        {include, FolderEditorEvent::Cross, main}, // opened in the picker: the cross leads to the main view
        {main, FolderEditorEvent::Cross, std::nullopt}, // the page closes
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderEditorStep(c.from, c.event), c.to) << int(c.event);
    // Both pickers share one title, so the title alone can't tell a user which list is being
    // edited.
    EXPECT_EQ(folderEditorTitle(include), QStringLiteral("Включить чаты"));
    EXPECT_EQ(folderEditorTitle(exclude), QStringLiteral("Включить чаты"));
    EXPECT_EQ(folderEditorTitle(main), QStringLiteral("Настройка"));
}

TEST(MobileFolderRules, CandidatesSkipArchivedChatsAndMatchTheTrimmedQuery)
{
    std::vector<model::Chat> chats;
    for (const char *name : {"Anna", "Boris", "Ann's group", "Archive me"}) {
        model::Chat c;
        // The index keeps the ids unique, since the first three letters alone would clash: Anna
        // becomes "ann0" and Ann's group "ann2". The size is read before the push, so numbering
        // starts at 0.
        c.id = QString::fromLatin1(name).left(3).toLower() + QString::number(chats.size());
        c.name = QString::fromLatin1(name);
        chats.push_back(c);
    }
    // Archiving goes by id. The query "arch" would match this chat's name, so its empty result
    // below comes from the archive filter and not from a failed match.
    const QSet<QString> archived{chats[3].id};
    const auto names = [&](const QString &query) {
        QStringList out;
        for (const auto &c : folderCandidates(chats, archived, query))
            out << c.name;
        return out;
    };
    struct Case
    {
        const char *query;
        QStringList names;
    };
    // A query of blanks trims down to nothing and lists every unarchived chat in its original
    // order. " ANN " is trimmed and compared without regard to case, so it finds both Anna and
    // Ann's group.
    const Case cases[] = {
        {"", {QStringLiteral("Anna"), QStringLiteral("Boris"), QStringLiteral("Ann's group")}},
        {"   ", {QStringLiteral("Anna"), QStringLiteral("Boris"), QStringLiteral("Ann's group")}},
        {" ANN ", {QStringLiteral("Anna"), QStringLiteral("Ann's group")}},
        {"arch", {}}, // archived chats never show
        {"zzz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromLatin1(c.query)), c.names) << c.query;
}

TEST(MobileFolderRules, DropIndexCountsWithoutTheDraggedRow)
{
    struct Case
    {
        int from;
        double offset;
        int to;
    };
    // With rows 62 high and four of them, the target is the start row plus the offset in rows,
    // rounded and held between 0 and 3. An offset of 30 is 0.48 rows and stays at 0, while 32 is
    // 0.52 and moves to 1. From row 3, −250 is about −4 rows, which gives −1 and is held at 0.
    const Case cases[] = {{3, -250, 0}, {3, -1000, 0}, {0, 62, 1}, {0, 30, 0}, {0, 32, 1}, {1, 5000, 3}, {2, 0, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(folderDropIndex(c.from, c.offset, 62, 4), c.to) << c.from << " " << c.offset;
    // With no rows the last index would be −1, so the result has to be pinned to 0 instead.
    EXPECT_EQ(folderDropIndex(0, 100, 62, 0), 0);
}

TEST(MobileFolderRules, TablesOfTypesAndEmoji)
{
    QStringList ids;
    for (const auto &t : folderChatTypes())
        ids << t.id;
    EXPECT_EQ(ids,
        (QStringList{QStringLiteral("contacts"), QStringLiteral("nonContacts"), QStringLiteral("groups"),
            QStringLiteral("channels"), QStringLiteral("bots")}));
    // Stops the test on a wrong size, because first() and last() need a list that isn't empty.
    ASSERT_EQ(folderEmojiGrid().size(), 40);
    EXPECT_EQ(folderEmojiGrid().first(), QStringLiteral("😀"));
    EXPECT_EQ(folderEmojiGrid().last(), QStringLiteral("✨"));
    // Built from an id alone, which doubles as the visible name, while the other two values don't
    // depend on it.
    const model::Chat gone = placeholderChat(QStringLiteral("dm_x"));
    EXPECT_EQ(gone.name, QStringLiteral("dm_x"));
    EXPECT_EQ(gone.txt, QStringLiteral("?"));
    EXPECT_EQ(gone.av, QStringLiteral("#555"));
}

} // namespace
