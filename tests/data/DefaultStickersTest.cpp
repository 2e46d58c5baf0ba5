/*
 * Checks the built-in sticker table and its loading, first with the static lookups alone, then
 * with a counting reader in place of the assets, and last with the real asset store. The counting
 * reader shows when files are read and what one failure does to the list. The last test goes past
 * loading and renders each table entry's animation, so an asset that is readable but blank fails
 * too.
 */
#include "data/DefaultStickers.h"
#include "data/AssetStore.h"

#include <QImage>

#include <gtest/gtest.h>
#include <rlottie.h>

using data::DefaultStickers;

TEST(DefaultStickers, EmojiForNeedsNoLoading)
{
    EXPECT_EQ(DefaultStickers::table().size(), 36);
    EXPECT_EQ(DefaultStickers::emojiFor(QStringLiteral("tlk_zipper")), QString::fromUcs4(U"\U0001F910"));
    EXPECT_EQ(DefaultStickers::emojiFor(QStringLiteral("tlk_in_clouds")),
        QString::fromUcs4(U"\U0001F636\u200D\U0001F32B\uFE0F"));
    // An id needs both the prefix and a known name: "salute" lacks the first and "tlk_nope" the
    // second, and both give an empty string rather than an error.
    EXPECT_TRUE(DefaultStickers::emojiFor(QStringLiteral("salute")).isEmpty());
    EXPECT_TRUE(DefaultStickers::emojiFor(QStringLiteral("tlk_nope")).isEmpty());
    EXPECT_EQ(DefaultStickers::referenceFor(QStringLiteral("tlk_salute")), QStringLiteral("tlk:tlk_salute"));
    EXPECT_EQ(DefaultStickers::idFromReference(QStringLiteral("tlk:tlk_salute")), QStringLiteral("tlk_salute"));
    EXPECT_FALSE(DefaultStickers::idFromReference(QStringLiteral("cst:{}")));
    EXPECT_FALSE(DefaultStickers::idFromReference(std::nullopt));
}

TEST(DefaultStickers, OneMissingAssetGives35InTableOrderAndNoRetry)
{
    int reads = 0;
    DefaultStickers stickers([&reads](const QString &path) -> std::optional<QString> {
        ++reads;
        if (path == QStringLiteral("assets/stickers/joy.json"))
            return std::nullopt;
        return QStringLiteral("{\"asset\":\"%1\"}").arg(path);
    });
    // Nothing is found before ensureLoaded(), and the lookup must not start a load itself: a read
    // made here would push the count below past 36.
    EXPECT_FALSE(stickers.byId(QStringLiteral("tlk_salute")));

    const QList<model::CustomSticker> first = stickers.ensureLoaded();
    EXPECT_EQ(reads, 36);
    ASSERT_EQ(first.size(), 35);
    // row moves only for entries that loaded, so the list is compared with the table closed up
    // over the gap left by "joy".
    qsizetype row = 0;
    for (const DefaultStickers::Row &entry : DefaultStickers::table()) {
        if (entry.name == QStringLiteral("joy"))
            continue;
        EXPECT_EQ(first[row].id, QStringLiteral("tlk_") + entry.name);
        EXPECT_EQ(first[row].emoji, entry.emoji);
        ++row;
    }
    EXPECT_FALSE(stickers.byId(QStringLiteral("tlk_joy")));
    EXPECT_EQ(DefaultStickers::emojiFor(QStringLiteral("tlk_joy")), QString::fromUcs4(U"\U0001F602"));

    const std::optional<model::CustomSticker> salute = stickers.byId(QStringLiteral("tlk_salute"));
    ASSERT_TRUE(salute);
    EXPECT_EQ(*salute,
        (model::CustomSticker{QStringLiteral("tlk_salute"), QStringLiteral("lottie"),
            QStringLiteral("{\"asset\":\"assets/stickers/salute.json\"}"), QStringLiteral("talvik"),
            QString::fromUcs4(U"\U0001FAE1")}));

    // The second call must return the same 35 stickers with the count still at 36, so even the
    // failed read is not tried again.
    EXPECT_EQ(stickers.ensureLoaded(), first);
    EXPECT_EQ(reads, 36);
}

TEST(DefaultStickers, ShippedSetLoadsFromTheAssetStore)
{
    DefaultStickers &stickers = DefaultStickers::instance();
    const QList<model::CustomSticker> all = stickers.ensureLoaded();
    // This has to stop the test on a wrong size, since first() and last() must not be called on an
    // empty list.
    ASSERT_EQ(all.size(), 36);
    EXPECT_EQ(all.first().id, QStringLiteral("tlk_astonished"));
    EXPECT_EQ(all.last().id, QStringLiteral("tlk_zipper"));
    EXPECT_TRUE(stickers.byId(QStringLiteral("tlk_salute")));
    EXPECT_FALSE(data::AssetStore::text(QStringLiteral("assets/stickers/none.json")));
}

// Every shipped asset must be an animation the player accepts, with frames, a size and visible pixels.
TEST(DefaultStickers, EveryAssetParsesAsAnAnimation)
{
    for (const DefaultStickers::Row &entry : DefaultStickers::table()) {
        SCOPED_TRACE(entry.name.toStdString());
        const std::optional<QString> text = data::AssetStore::text(DefaultStickers::assetPath(entry.name));
        ASSERT_TRUE(text);
        EXPECT_LT(text->size(), 16 * 1024);
        std::unique_ptr<rlottie::Animation> animation
            = rlottie::Animation::loadFromData(text->toStdString(), entry.name.toStdString(), "", false);
        ASSERT_TRUE(animation);
        EXPECT_GT(animation->totalFrame(), 1u);
        size_t width = 0, height = 0;
        animation->size(width, height);
        EXPECT_EQ(width, 512u);
        EXPECT_EQ(height, 512u);

        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The surface draws straight into the image's memory, so the pixel format and the bytes
        // per line must match; the fill before it is needed because a new QImage has undefined
        // pixels.
        rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), 64, 64, size_t(image.bytesPerLine()));
        animation->renderSync(0, surface);
        int opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        // 64 * 64 / 10 is 409 in whole numbers, so at least 410 of the 4096 pixels must have some
        // alpha in frame 0.
        EXPECT_GT(opaque, 64 * 64 / 10);
    }
}
