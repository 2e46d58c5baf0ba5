// The sticker manager over the real application state: sections in pack order with the loose stickers last,
// the count line, the move targets, files added by drop, and the controls on a real window.
#include "features/common/StickerViewFixture.h"

#include "features/stickers/StickerManagerModel.h"

#include <QtQml/qqmlextensionplugin.h>

// Checks the sticker manager in two ways: the model is called directly for its sections, count
// line, move targets and added files, and the loaded QML is clicked for renaming, deleting, moving
// and closing. Both ways end in the same sticker state, where the tests read the outcome. The
// imports pull the statically linked QML plugins into the binary, without which the linker could
// drop them and the QML modules would not be found. Window tests prepare their packs and stickers
// before showing the view.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

using stickers::StickerManagerModel;

namespace {

// Reads one value of a row as text. A missing key or a row that is no map gives an empty string,
// so a comparison with real text fails instead of crashing.
QString field(const QVariant &row, const char *key)
{
    return row.toMap().value(QString::fromLatin1(key)).toString();
}

} // namespace

// The fixture's model serves the tests without a window; the window tests act through the loaded
// view and do not touch it.
class StickerManagerTest : public StickerViewTest
{
protected:
    StickerManagerModel manager;
    void SetUp() override
    {
        StickerViewTest::SetUp();
        manager.setApp(app.get());
    }
};

TEST_F(StickerManagerTest, SectionsFollowThePacksWithLooseStickersLast)
{
    ASSERT_FALSE(manager.sections().isEmpty());
    EXPECT_EQ(field(manager.sections().at(0), "packId"), state::StickerState::kBuiltInPackId)
        << "the built-in pack is listed like any other";
    // Taken before anything is added, because the count line below includes the stickers already
    // there.
    const int builtIns = int(stickers()->customStickers().size());
    const auto mine = stickers()->createStickerPack(QStringLiteral("Мои"));
    stickers()->addCustomSticker(sticker(QStringLiteral("st_a"), mine.id));
    // A pack id that no pack has and an empty pack id both lead to the loose section, which
    // therefore counts 2.
    stickers()->addCustomSticker(sticker(QStringLiteral("st_lost"), QStringLiteral("pack_gone")));
    stickers()->addCustomSticker(sticker(QStringLiteral("st_none"), QString()));
    stickers()->saveStickers();
    emit stickers()->stickersChanged();

    const QVariantList sections = manager.sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(field(sections.at(1), "name"), QStringLiteral("Мои"));
    EXPECT_TRUE(sections.at(1).toMap().value(QStringLiteral("active")).toBool()) << "a new pack becomes active";
    EXPECT_EQ(field(sections.at(2), "name"), QStringLiteral("Без набора"));
    EXPECT_TRUE(sections.at(2).toMap().value(QStringLiteral("loose")).toBool());
    EXPECT_EQ(sections.at(2).toMap().value(QStringLiteral("count")).toInt(), 2);
    // Loose stickers count in the total, but their section is no pack: three sections give 2
    // packs, and the three added stickers come on top of the starting number.
    EXPECT_EQ(manager.countLine(), QStringLiteral("%1 стикеров · 2 наборов").arg(builtIns + 3));

    // A loose sticker can go to any pack; a pack's sticker to the others only.
    EXPECT_EQ(manager.moveTargets(QString()).size(), 2);
    const QVariantList fromMine = manager.moveTargets(mine.id);
    // Of the two packs the sticker's own is left out, so the built-in one remains.
    ASSERT_EQ(fromMine.size(), 1);
    EXPECT_EQ(field(fromMine.at(0), "id"), state::StickerState::kBuiltInPackId);
    manager.moveSticker(QStringLiteral("st_none"), mine.id);
    // st_none joins st_a in the pack: 1 + 1 = 2.
    EXPECT_EQ(manager.sections().at(1).toMap().value(QStringLiteral("count")).toInt(), 2);
}

TEST_F(StickerManagerTest, CountLineKeepsItsWordFormsForOneOfEach)
{
    // Walks over a copy, since each deletion changes the pack list and could invalidate the
    // iteration.
    for (const auto &pack : std::vector(stickers()->stickerPacks()))
        stickers()->deleteStickerPack(pack.id);
    const auto only = stickers()->createStickerPack(QStringLiteral("Один"));
    stickers()->addCustomSticker(sticker(QStringLiteral("st_1"), only.id));
    emit stickers()->stickersChanged();
    // A total of 1 also shows that the deleted packs took their stickers with them; left behind as
    // loose ones they would be counted here.
    EXPECT_EQ(manager.countLine(), QStringLiteral("1 стикеров · 1 наборов"));
    EXPECT_TRUE(manager.moveTargets(only.id).isEmpty()) << "a single pack offers nowhere to move";
}

TEST_F(StickerManagerTest, DroppedFilesBecomeStickersAndFoldersAreIgnored)
{
    const auto pack = stickers()->createStickerPack(QStringLiteral("Файлы"));
    // Only a folder and a remote address: nothing happens, no toast.
    EXPECT_FALSE(
        manager.addFiles({QUrl::fromLocalFile(dir.path()), QUrl(QStringLiteral("https://x.test/a.png"))}, pack.id));
    EXPECT_TRUE(app->toast().isEmpty());
    // Nothing goes to the loose section.
    EXPECT_FALSE(manager.addFiles({write(QStringLiteral("a.png"), picture("PNG"))}, QString()));

    // One folder among usable files does not spoil the batch: it is skipped and the other two are
    // added.
    EXPECT_TRUE(manager.addFiles({write(QStringLiteral("a.png"), picture("PNG")), write(QStringLiteral("b.svg"), svg()),
                                     QUrl::fromLocalFile(dir.path())},
        pack.id));
    // The files are read after addFiles returns, so the toast has to arrive before the stickers
    // are counted.
    ASSERT_TRUE(waitToast(QStringLiteral("Добавлено стикеров: 2")));
    EXPECT_EQ(stickers()->stickersInPack(pack.id).size(), 2u);

    // True means that a local file was accepted for reading, not that it became a sticker; the
    // text file is turned down later, by the toast.
    EXPECT_TRUE(manager.addFiles({write(QStringLiteral("notes.txt"), "plain words")}, pack.id));
    EXPECT_TRUE(waitToast(QStringLiteral("Нужен PNG, JPG, GIF, WEBP, HEIC, SVG или Lottie")));
}

TEST_F(StickerManagerTest, WindowControlsRenameDeleteAndClose)
{
    stickers()->deleteStickerPack(state::StickerState::kBuiltInPackId); // its many stickers fill the window
    // The order matters: the pack made last is active, and this earlier one is the first left when
    // that pack is deleted.
    const auto other = stickers()->createStickerPack(QStringLiteral("Другое"));
    const auto pack = stickers()->createStickerPack(QStringLiteral("Старое"));
    stickers()->openStickerManager();
    show(QStringLiteral("StickerManager.qml"));
    QQuickItem *section = find(QStringLiteral("packSection_") + pack.id);
    ASSERT_TRUE(section);
    EXPECT_TRUE(find(section, QStringLiteral("emptyDropZone"))->isVisible()) << "an empty pack offers the drop zone";

    // Rename: the field holds the name; blanks change nothing, a trimmed text does.
    click(find(section, QStringLiteral("renamePack")));
    QQuickItem *field = find(QStringLiteral("renameField"));
    // The key press below goes to the window and from there to the focused item, so without focus
    // here it would not reach the field.
    ASSERT_TRUE(field && field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Старое"));
    field->setProperty("text", QStringLiteral("   "));
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(stickers()->packById(pack.id)->name, QStringLiteral("Старое"));
    click(find(section, QStringLiteral("renamePack")));
    // The field found at the first opening is used again, so it has to outlive the closing in
    // between.
    field->setProperty("text", QStringLiteral("  Новое "));
    click(find(QStringLiteral("rename_save")));
    EXPECT_EQ(stickers()->packById(pack.id)->name, QStringLiteral("Новое"));

    // Deleting the active pack makes the first remaining one active.
    ASSERT_EQ(stickers()->activePackId(), pack.id);
    // The section is looked up anew, so the click does not depend on the earlier item surviving
    // the rename.
    click(find(find(QStringLiteral("packSection_") + pack.id), QStringLiteral("deletePack")));
    EXPECT_FALSE(stickers()->packById(pack.id));
    EXPECT_EQ(stickers()->activePackId(), other.id);

    click(find(QStringLiteral("managerClose")));
    EXPECT_FALSE(stickers()->stickerManagerOpen());
}

TEST_F(StickerManagerTest, TileBadgesRemoveAndMoveAStickerOnTheWindow)
{
    stickers()->deleteStickerPack(state::StickerState::kBuiltInPackId);
    const auto a = stickers()->createStickerPack(QStringLiteral("A"));
    const auto b = stickers()->createStickerPack(QStringLiteral("B"));
    stickers()->addCustomSticker(sticker(QStringLiteral("st_x"), a.id));
    stickers()->addCustomSticker(sticker(QStringLiteral("st_y"), a.id));
    emit stickers()->stickersChanged();
    stickers()->openStickerManager();
    show(QStringLiteral("StickerManager.qml"));

    // A faded badge still takes taps.
    click(find(find(QStringLiteral("managerTile_st_x")), QStringLiteral("removeBadge")));
    EXPECT_FALSE(stickers()->stickerById(QStringLiteral("st_x")));

    // The badge is searched for inside its tile, so the tap reaches st_y's own badge; the menu
    // entry is then looked up from the whole view.
    click(find(find(QStringLiteral("managerTile_st_y")), QStringLiteral("moveBadge")));
    QQuickItem *target = find(QStringLiteral("moveTo_") + b.id);
    ASSERT_TRUE(target) << "the menu lists the other packs";
    click(target);
    // Moving changes the sticker's pack and keeps its id, by which it is still found.
    EXPECT_EQ(stickers()->stickerById(QStringLiteral("st_y"))->pack, b.id);
}
