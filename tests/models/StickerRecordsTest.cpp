/*
 * Pins the stored and sent forms of stickers, custom emoji, folders and sticker packs, along with
 * the prefix tests that sort media addresses. The expected JSON is spelled out in full, so a
 * change in key order, in defaults or in which keys are left out fails here. Reading is strict
 * about types and needs an id in the records tried, but fills other absent fields with defaults. A
 * record with a wrong field yields an empty optional and not a partly filled object.
 */
#include "models/CustomEmoji.h"
#include "models/CustomSticker.h"
#include "models/Folder.h"
#include "models/MediaUrl.h"
#include "models/StickerPack.h"

#include <gtest/gtest.h>

using model::CustomSticker;
using model::Json;

TEST(CustomSticker, WireFormBytes)
{
    // The fields are given as id, format, data, pack and emoji. An empty pack is still written,
    // while an empty emoji leaves its key out.
    CustomSticker sticker{
        QStringLiteral("s1"), QStringLiteral("svg"), QStringLiteral("<svg viewBox=\"0 0 1 1\"/>"), {}, {}};
    EXPECT_EQ(sticker.toWire(),
        QStringLiteral(R"(cst:{"id":"s1","format":"svg","data":"<svg viewBox=\"0 0 1 1\"/>","pack":""})"));
    sticker.emoji = QStringLiteral("😀");
    sticker.pack = QStringLiteral("p/1");
    // Compared as UTF-8 bytes: the emoji stands as itself and not as an escape, and the slash in
    // the pack is not escaped either.
    EXPECT_EQ(sticker.toWire().toUtf8(),
        QByteArray(R"(cst:{"id":"s1","format":"svg","data":"<svg viewBox=\"0 0 1 1\"/>","pack":"p/1","emoji":"😀"})"));
    EXPECT_EQ(CustomSticker::fromWire(sticker.toWire()), sticker);
}

TEST(CustomSticker, FromWireGivesNothingOnAnyFailure)
{
    // The rows cover a missing or wrongly cased prefix, no body, broken or cut JSON, a body that
    // is not an object, a missing id, fields of the wrong type, and text after the closing brace.
    const char *refused[] = {
        "",
        "cst:",
        "cst:[1,2]",
        "cst:{\"format\":\"svg\"}",
        "CST:{\"id\":\"s1\"}",
        "cst:{\"id\":\"s1\"",
        "cst:{\"id\":7}",
        "cst:{\"id\":\"s1\",\"data\":false}",
        "cst:\"s1\"",
        "tlk:tlk_joy",
        "cst:{\"id\":\"s1\"} trailing",
    };
    for (const char *text : refused)
        EXPECT_FALSE(CustomSticker::fromWire(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(CustomSticker::fromWire(std::nullopt));
    EXPECT_FALSE(CustomSticker::isWire(std::nullopt));
    // Only the prefix is looked at, so a true answer does not promise that fromWire can read the
    // rest.
    EXPECT_TRUE(CustomSticker::isWire(QStringLiteral("cst:x")));

    const std::optional<CustomSticker> bare = CustomSticker::fromWire(QStringLiteral("cst:{\"id\":\"s1\"}"));
    ASSERT_TRUE(bare);
    // Only the id is required. The format falls back to svg and the other fields stay empty.
    EXPECT_EQ(*bare, (CustomSticker{QStringLiteral("s1"), QStringLiteral("svg"), {}, {}, {}}));
}

TEST(CustomSticker, DataIsUrlAndCopyWith)
{
    CustomSticker sticker{
        QStringLiteral("s"), QStringLiteral("svg"), QStringLiteral("/media/s.svg"), {}, QStringLiteral("x")};
    EXPECT_TRUE(sticker.dataIsUrl());
    sticker.data = QStringLiteral("https://h/s.svg");
    EXPECT_TRUE(sticker.dataIsUrl());
    sticker.data = QStringLiteral("<svg/>");
    EXPECT_FALSE(sticker.dataIsUrl());
    // Only the pack is named, so the data and emoji are carried over from the original.
    const CustomSticker moved = sticker.copyWith({.pack = QStringLiteral("p")});
    EXPECT_EQ(moved.pack, QStringLiteral("p"));
    EXPECT_EQ(moved.data, sticker.data);
    EXPECT_EQ(moved.emoji, sticker.emoji);
}

TEST(MediaUrl, Predicates)
{
    struct Case
    {
        const char *text;
        bool remote, hosted, remoteOrBlob;
    };
    const Case cases[] = {
        {"https://h/a", true, true, true},
        {"http://h/a", true, true, true},
        {"httpx", true, false, true},
        {"/media/a", false, true, false},
        {"", false, false, false},
        {"HTTPS://h/a", false, false, false},
        {"blob:abc", false, false, true},
        {"C:/a.png", false, false, false},
        {"media/a", false, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(model::isRemoteUrl(text), c.remote) << c.text;
        EXPECT_EQ(model::isHostedMediaUrl(text), c.hosted) << c.text;
        EXPECT_EQ(model::isRemoteOrBlobUrl(text), c.remoteOrBlob) << c.text;
    }
}

TEST(CustomEmoji, DefaultsAndAsSticker)
{
    const std::optional<model::CustomEmoji> emoji = model::CustomEmoji::fromJson(Json::parse(R"({"id":"e1"})"));
    ASSERT_TRUE(emoji);
    // The fallback here is image, while a sticker without a format becomes svg. asSticker has to
    // carry image across.
    EXPECT_EQ(emoji->format, QStringLiteral("image"));
    EXPECT_EQ(emoji->toJson().dump(), R"({"id":"e1","format":"image","data":""})");
    const CustomSticker sticker = emoji->asSticker();
    EXPECT_EQ(sticker, (CustomSticker{QStringLiteral("e1"), QStringLiteral("image"), {}, {}, {}}));
    // A name cannot stand in for the missing id.
    EXPECT_FALSE(model::CustomEmoji::fromJson(Json::parse(R"({"name":"x"})")));
}

TEST(Folder, DefaultsAllKeysAndListTypes)
{
    const std::optional<model::Folder> folder = model::Folder::fromJson(Json::parse(R"({"id":"f1"})"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->emoji, QStringLiteral("📁"));
    EXPECT_EQ(folder->color, QStringLiteral("#7C5CFF"));
    EXPECT_TRUE(folder->included.isEmpty() && folder->excluded.isEmpty() && folder->types.isEmpty());
    // Unlike the optional sticker emoji, each folder key is written even at its default, including
    // the empty lists and the false flag.
    EXPECT_EQ(folder->toJson().dump(),
        R"({"id":"f1","name":"","emoji":"📁","color":"#7C5CFF","included":[],"excluded":[],"types":[],"builtIn":false})");

    model::Folder full{QStringLiteral("all"), QStringLiteral("Все"), QStringLiteral("💬"), QStringLiteral("#fff"),
        {QStringLiteral("c1")}, {QStringLiteral("c2")}, {QStringLiteral("groups")}, true};
    EXPECT_EQ(model::Folder::fromJson(full.toJson()), full);

    // A wrong element inside a list, or a plain string in place of one, refuses the whole folder.
    // A null is let through, as an absent key is.
    EXPECT_FALSE(model::Folder::fromJson(Json::parse(R"({"id":"f1","included":[1]})")));
    EXPECT_FALSE(model::Folder::fromJson(Json::parse(R"({"id":"f1","types":"groups"})")));
    EXPECT_TRUE(model::Folder::fromJson(Json::parse(R"({"id":"f1","types":null,"emoji":null})")));
}

TEST(StickerPack, CoverOnlyWhenPresent)
{
    EXPECT_EQ((model::StickerPack{QStringLiteral("p"), QStringLiteral("P"), std::nullopt}).toJson().dump(),
        R"({"id":"p","name":"P"})");
    // The key depends on whether the optional holds a value, not on whether the text is empty: an
    // empty QString is written as "", and nullopt leaves the key out.
    EXPECT_EQ((model::StickerPack{QStringLiteral("p"), QStringLiteral("P"), QString()}).toJson().dump(),
        R"({"id":"p","name":"P","coverStickerId":""})");
}
