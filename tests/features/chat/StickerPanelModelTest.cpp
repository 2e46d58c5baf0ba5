// The panel's emoji blocks (recents first), the search over names and keywords, and the sticker rows of the
// chosen pack, over the real application state.
#include "features/chat/StickerPanelModel.h"
#include "state/AppStateFixture.h"
#include "state/EmojiKeywords.h"
#include "state/StickerState.h"

#include <QAbstractItemModelTester>
#include <QTest>

using chat::StickerPanelModel;

// Checks the sticker panel's model without any view, over the fixture's application with one
// account chosen. Emoji picks and search go through the panel, while packs and stickers are
// changed in StickerState, and the panel's lists must follow. A model tester watches the sticker
// rows throughout, so each change of pack also checks that the model announces its rows properly.
class StickerPanelTest : public AppStateTest
{
protected:
    StickerPanelModel panel;
    // In Fatal mode a breach of the item model rules aborts the test program at once. It is reset
    // before the base TearDown, so it does not watch the model while the application goes away.
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override
    {
        AppStateTest::SetUp();
        // Must come before useAccount, which would otherwise start with a signed-in account.
        account.in = false; // nothing syncs in the background here
        app->useAccount(QStringLiteral("u1"));
        panel.setApp(app.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            panel.stickers(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        AppStateTest::TearDown();
    }
    QString blockLabel(int i) const
    {
        return panel.emojiBlocks().at(i).toMap().value(QStringLiteral("label")).toString();
    }
};

TEST_F(StickerPanelTest, RecentEmojiComeFirstOnceThereAreAny)
{
    // With no picks yet there is no block for recents, just the eight categories. The first pick
    // adds one in front, which makes nine.
    ASSERT_EQ(panel.emojiBlocks().size(), 8);
    EXPECT_EQ(blockLabel(0), QStringLiteral("Смайлы и эмоции"));
    EXPECT_EQ(blockLabel(7), QStringLiteral("Флаги"));
    const QVariantMap first = panel.emojiBlocks().at(0).toMap();
    EXPECT_GT(first.value(QStringLiteral("glyphs")).toStringList().size(), 100);

    panel.pickEmoji(QStringLiteral("😀"));
    panel.pickEmoji(QStringLiteral("🐱"));
    ASSERT_EQ(panel.emojiBlocks().size(), 9);
    const QVariantMap recent = panel.emojiBlocks().at(0).toMap();
    EXPECT_EQ(recent.value(QStringLiteral("icon")).toString(), QStringLiteral("🕘"));
    EXPECT_EQ(recent.value(QStringLiteral("label")).toString(), QStringLiteral("Часто используемые"));
    // The latest pick comes first: the cat was picked second and leads the list.
    EXPECT_EQ(recent.value(QStringLiteral("glyphs")).toStringList(), QStringList({"🐱", "😀"}));
}

TEST_F(StickerPanelTest, SearchFindsByEnglishNameAndRussianKeyword)
{
    // The panel started the load; a second caller does not wait for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return state::EmojiKeywords::loaded(); }, 10000));
    panel.setQuery(QStringLiteral("heart"));
    // The heart can be written with or without the variation selector that asks for its colour
    // form. These are different strings, so either is accepted.
    EXPECT_TRUE(
        panel.emojiResults().contains(QStringLiteral("❤")) || panel.emojiResults().contains(QStringLiteral("❤️")));
    EXPECT_GT(panel.emojiResults().size(), 5);
    // The Russian words are in the keyword data, which is why the test waits for the load before
    // searching.
    panel.setQuery(QStringLiteral("кот"));
    EXPECT_TRUE(panel.emojiResults().contains(QStringLiteral("🐱")));
    panel.setQuery(QStringLiteral("zzqqxx"));
    EXPECT_TRUE(panel.emojiResults().isEmpty());
}

TEST_F(StickerPanelTest, StickerRowsFollowTheChosenPack)
{
    state::StickerState *stickers = app->stickers();
    // Kept for the end of the test, where choosing the built-in pack must give the same count
    // again.
    const int builtIns = panel.stickers()->rowCount();
    ASSERT_GT(builtIns, 0) << "no pack chosen: every sticker";
    const model::StickerPack mine = stickers->createStickerPack(QStringLiteral("Мои"));
    // Creating a pack also makes it the panel's active one, without a call to choosePack. It is
    // still empty, so the rows drop to 0.
    EXPECT_EQ(panel.activePackId(), mine.id);
    EXPECT_EQ(panel.stickers()->rowCount(), 0);
    model::CustomSticker s;
    s.id = QStringLiteral("st_1");
    s.format = QStringLiteral("emoji");
    s.data = QStringLiteral("🙂");
    s.pack = mine.id;
    // The sticker names the active pack, so its row appears without the pack being chosen again.
    stickers->addCustomSticker(s);
    ASSERT_EQ(panel.stickers()->rowCount(), 1);
    const QModelIndex row = panel.stickers()->index(0);
    EXPECT_EQ(row.data(chat::StickerGridModel::StickerIdRole).toString(), QStringLiteral("st_1"));
    panel.choosePack(QStringLiteral("talvik"));
    // The count is back to the one from the start: st_1 sits in its own pack and adds nothing
    // here.
    EXPECT_EQ(panel.stickers()->rowCount(), builtIns);
}
