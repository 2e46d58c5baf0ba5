/*
 * Checks the seed data for attachment cards and sticker packs: the order and fields of the cards,
 * lookup by key, and that a caller may change a returned list without touching another.
 */
#include "data/SeedData.h"

#include <gtest/gtest.h>

TEST(SeedData, AttachPayloadsInOrder)
{
    const auto cards = data::attachPayloads();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].first, QStringLiteral("gallery"));
    EXPECT_EQ(cards[1].first, QStringLiteral("file"));
    EXPECT_EQ(cards[2].first, QStringLiteral("audio"));
    for (const auto &[key, card] : cards) {
        EXPECT_EQ(card.kind, key);
        EXPECT_TRUE(card.title.isEmpty() && card.sub.isEmpty());
        EXPECT_TRUE(card.tint.startsWith(QStringLiteral("linear-gradient(135deg,#")));
    }
    EXPECT_EQ(
        data::attachPayload(QStringLiteral("file"))->tint, QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C7A)"));
    // An unknown key gives no value, not a default card.
    EXPECT_FALSE(data::attachPayload(QStringLiteral("video")));
}

TEST(SeedData, StickerPacksAreFreshLists)
{
    QList<model::StickerPack> first = data::seedStickerPacks();
    const QList<model::StickerPack> second = data::seedStickerPacks();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].toJson().dump(), R"({"id":"talvik","name":"Zelmor Chat"})");
    // The edits go to the first list only; the second, taken before them, and a third, taken after
    // them, must both still hold the seed.
    first[0].name = QStringLiteral("changed");
    first.append(model::StickerPack{});
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].name, QStringLiteral("Zelmor Chat"));
    EXPECT_EQ(data::seedStickerPacks(), second);
}
