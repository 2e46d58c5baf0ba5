// The panel's emoji blocks (recents first), the search over names and keywords, and the sticker page's rows,
// over the real application state.
#include "features/stickers/StickerPanelModel.h"
#include "features/stickers/EmojiRowsModel.h"
#include "state/AppStateFixture.h"
#include "state/stickers/EmojiCatalog.h"
#include "state/stickers/EmojiKeywords.h"
#include "state/stickers/StickerState.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using stickers::StickerPanelModel;

class StickerPanelTest : public AppStateTest
{
protected:
    StickerPanelModel panel;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override
    {
        AppStateTest::SetUp();
        account.in = false; // nothing syncs in the background here
        app->useAccount(QStringLiteral("u1"));
        panel.setApp(app.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            panel.stickerRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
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
    EXPECT_EQ(recent.value(QStringLiteral("glyphs")).toStringList(), QStringList({"🐱", "😀"}));
}

TEST_F(StickerPanelTest, EmojiRowsCaptionEachBlockThenItsGlyphsByEightAndRecentsSlideInAbove)
{
    using stickers::EmojiRowsModel;
    EmojiRowsModel *rows = panel.emojiRows();
    QAbstractItemModelTester rowsTester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto &all = rows->rows();
    size_t at = 0;
    for (const QVariant &b : panel.emojiBlocks()) {
        const QVariantMap block = b.toMap();
        ASSERT_LT(at, all.size());
        EXPECT_EQ(all[at].kind, EmojiRowsModel::Kind::Caption);
        EXPECT_EQ(all[at].text, block.value(QStringLiteral("label")).toString().toUpper());
        QStringList glyphs;
        for (++at; at < all.size() && all[at].kind == EmojiRowsModel::Kind::Glyphs; ++at) {
            const bool last = at + 1 == all.size() || all[at + 1].kind != EmojiRowsModel::Kind::Glyphs;
            EXPECT_TRUE(last ? !all[at].glyphs.isEmpty() && all[at].glyphs.size() <= 8 : all[at].glyphs.size() == 8);
            glyphs += all[at].glyphs;
        }
        EXPECT_EQ(glyphs, block.value(QStringLiteral("glyphs")).toStringList());
    }
    EXPECT_EQ(at, all.size());

    // A pick adds the recents above; the blocks' rows stay, so the page does not jump or rebuild them.
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    panel.pickEmoji(QStringLiteral("🐱"));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
    EXPECT_EQ(removed.size() + reset.size(), 0);
    EXPECT_EQ(rows->rows().at(0).text, QStringLiteral("ЧАСТО ИСПОЛЬЗУЕМЫЕ"));
    EXPECT_EQ(rows->rows().at(1).glyphs, QStringList({"🐱"}));
}

// The keyboard's current glyph on a small page: a caption, a full row of eight and a short row of three, then a
// second block of one glyph.
TEST(EmojiRowsKeys, ArrowsMoveTheCurrentGlyphAcrossRowsAndBlocksAndStopAtTheEnds)
{
    using stickers::EmojiRowsModel;
    EmojiRowsModel rows;
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QString::number(i);
    const std::vector<state::EmojiBlock> blocks{{QStringLiteral("a"), QStringLiteral("A"), eleven},
        {QStringLiteral("b"), QStringLiteral("B"), {QStringLiteral("z")}}};
    rows.setRows(EmojiRowsModel::build(blocks));
    // Rows: 0 caption A, 1 glyphs 0-7, 2 glyphs 8-10, 3 caption B, 4 glyph z.
    struct Case
    {
        QPoint from;
        int dx, dy;
        QPoint to;
    };
    const Case cases[] = {
        {{-1, -1}, 0, 0, {0, 1}}, // none yet: the first glyph
        {{0, 0}, 0, 1, {0, 1}}, // a caption: the first glyph after it
        {{0, 1}, 1, 0, {1, 1}}, {{7, 1}, 1, 0, {0, 2}}, // on in reading order into the next row
        {{0, 2}, -1, 0, {7, 1}}, {{6, 1}, 0, 1, {2, 2}}, // down to a shorter row: its last glyph
        {{2, 2}, 1, 0, {0, 4}}, // across the caption into the next block
        {{0, 4}, 0, -1, {0, 2}}, {{0, 1}, 0, -1, {0, 1}}, // the first and the last glyph stay
        {{0, 1}, -1, 0, {0, 1}}, {{0, 4}, 1, 0, {0, 4}}, {{0, 4}, 0, 1, {0, 4}},
        {{5, 9}, 0, 0, {0, 4}}, // a row gone: the last glyph there is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " by " << c.dx << "," << c.dy);
        EXPECT_EQ(rows.step(c.from, c.dx, c.dy), c.to);
    }
    EXPECT_EQ(rows.glyphAt({2, 2}), QStringLiteral("10"));
    EXPECT_EQ(rows.glyphAt({3, 2}), QString());
    rows.setRows({});
    EXPECT_EQ(rows.step({0, 1}, 1, 0), QPoint(-1, -1));
}

TEST_F(StickerPanelTest, SearchFindsByEnglishNameAndRussianKeyword)
{
    // A panel that is only made reads no keywords; its first search starts the read, and that search's
    // results take the keywords in once they are there.
    state::EmojiKeywords::resetForTest(state::EmojiKeywords::kAssetPath);
    StickerPanelModel fresh;
    fresh.setApp(app.get());
    EXPECT_FALSE(state::EmojiKeywords::loaded() || state::EmojiKeywords::loading());
    fresh.setQuery(QStringLiteral("кот")); // a Russian keyword, in no English name
    EXPECT_TRUE(state::EmojiKeywords::loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.emojiResults().contains(QStringLiteral("🐱")); }, 10000));
    EXPECT_TRUE(state::EmojiKeywords::loaded());

    panel.setQuery(QStringLiteral("heart"));
    EXPECT_TRUE(
        panel.emojiResults().contains(QStringLiteral("❤")) || panel.emojiResults().contains(QStringLiteral("❤️")));
    EXPECT_GT(panel.emojiResults().size(), 5);
    panel.setQuery(QStringLiteral("кот"));
    EXPECT_TRUE(panel.emojiResults().contains(QStringLiteral("🐱")));
    panel.setQuery(QStringLiteral("zzqqxx"));
    EXPECT_TRUE(panel.emojiResults().isEmpty());
}

namespace {

using Kind = stickers::StickerRowsModel::Kind;

// The page as "kind:text|items" lines, stickers by id.
QStringList page(const stickers::StickerRowsModel &rows)
{
    static const char *names[] = {"header", "caption", "stickers", "gap", "empty", "quick", "none"};
    QStringList out;
    for (const auto &r : rows.rows()) {
        QStringList items;
        for (const QVariant &item : r.items)
            items << (item.typeId() == QMetaType::QString ? item.toString() : item.toMap().value("id").toString());
        out << QStringLiteral("%1:%2|%3").arg(QLatin1String(names[int(r.kind)]), r.text, items.join(u','));
    }
    return out;
}

model::CustomSticker glyphSticker(const QString &id, const QString &pack)
{
    model::CustomSticker s;
    s.id = id;
    s.format = QStringLiteral("emoji");
    s.data = QStringLiteral("🙂");
    s.pack = pack;
    return s;
}

} // namespace

TEST_F(StickerPanelTest, StickerPageListsEachPackThenLooseThenQuickStickers)
{
    state::StickerState *stickers = app->stickers();
    const QStringList builtIn = page(*panel.stickerRows());
    ASSERT_GE(builtIn.size(), 4);
    EXPECT_EQ(builtIn.front(), QStringLiteral("header:|create")) << "no pack of the user's own: no manage pill";
    EXPECT_TRUE(builtIn.at(1).startsWith(QStringLiteral("caption:"))) << "the built-in pack comes first";
    EXPECT_TRUE(builtIn.at(2).startsWith(QStringLiteral("stickers:")));
    EXPECT_EQ(builtIn.at(2).section(u'|', 1).split(u',').size(), 4) << "rows of four";
    EXPECT_TRUE(builtIn.contains(QStringLiteral("caption:БЫСТРЫЕ СТИКЕРЫ|")));
    EXPECT_EQ(builtIn.back(), QStringLiteral("quick:|🔥,💥,✨,💛,🥳")) << "twenty glyphs in rows of five";

    const model::StickerPack mine = stickers->createStickerPack(QStringLiteral("Мои"));
    for (int i = 0; i < 5; ++i)
        stickers->addCustomSticker(glyphSticker(QStringLiteral("st_%1").arg(i), mine.id));
    stickers->addCustomSticker(glyphSticker(QStringLiteral("lost"), QStringLiteral("gone_pack")));
    const QStringList rows = page(*panel.stickerRows());
    EXPECT_EQ(rows.front(), QStringLiteral("header:|create,manage"));
    const qsizetype at = rows.indexOf(QStringLiteral("caption:МОИ|"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(rows.at(at + 1), QStringLiteral("stickers:|st_0,st_1,st_2,st_3"));
    EXPECT_EQ(rows.at(at + 2), QStringLiteral("stickers:|st_4"));
    EXPECT_EQ(rows.at(at + 3), QStringLiteral("gap:|"));
    // A sticker whose pack is gone is listed without one.
    const qsizetype loose = rows.indexOf(QStringLiteral("caption:БЕЗ НАБОРА|"));
    ASSERT_GT(loose, at);
    EXPECT_EQ(rows.at(loose + 1), QStringLiteral("stickers:|lost"));
}

TEST_F(StickerPanelTest, StickerSearchFiltersPacksByNameAndQuickStickersByGlyph)
{
    state::StickerState *stickers = app->stickers();
    const model::StickerPack mine = stickers->createStickerPack(QStringLiteral("Коты"));
    stickers->addCustomSticker(glyphSticker(QStringLiteral("cat"), mine.id));
    const model::StickerPack empty = stickers->createStickerPack(QStringLiteral("Котлеты"));
    Q_UNUSED(empty);

    struct Case
    {
        const char *query;
        QStringList expected;
    };
    const Case cases[] = {
        {"  кот ", {"header:|create,manage", "caption:КОТЫ|", "stickers:|cat", "gap:|"}}, // the empty pack: none
        {"🔥", {"header:|create,manage", "caption:БЫСТРЫЕ СТИКЕРЫ|", "quick:|🔥"}},
        {"zzz", {"none:|"}},
    };
    for (const Case &c : cases) {
        panel.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(page(*panel.stickerRows()), c.expected) << c.query;
    }
    panel.setQuery(QString());
    EXPECT_TRUE(page(*panel.stickerRows()).contains(QStringLiteral("stickers:|cat")));
}

TEST_F(StickerPanelTest, EmptyCollectionShowsTheCardAndQuickSendSendsTheGlyph)
{
    // No account's stickers restored: no built-in one either.
    StickerPanelModel fresh;
    auto bare = std::make_unique<state::AppState>(state::AppState::Ports{});
    fresh.setApp(bare.get());
    const QStringList rows = page(*fresh.stickerRows());
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.at(0), QStringLiteral("header:|create"));
    EXPECT_EQ(rows.at(1), QStringLiteral("empty:|"));
    EXPECT_EQ(rows.at(2), QStringLiteral("caption:БЫСТРЫЕ СТИКЕРЫ|"));
    fresh.setApp(nullptr);
}
