/*
 * Checks how a GIF record is built from a provider's answer and how it is stored. The provider
 * reader tries several shapes and renditions in a fixed order and settles for empty fields when
 * nothing fits. The reader of stored JSON is strict and refuses a key of the wrong type.
 */
#include "models/GifData.h"

#include <gtest/gtest.h>

using model::GifData;
using model::Json;

TEST(GifData, FromKlipyPicksRenditionsInOrder)
{
    const Json nested = Json::parse(R"({
        "id": 123, "slug": "cat-dance",
        "file": {
            "hd": {"webp": {"url": "https://k/hd.webp", "width": 999, "height": 999}},
            "md": {"gif": {"url": "https://k/md.gif", "width": 320.7, "height": 240}},
            "sm": {"webp": "https://k/sm.webp", "jpg": {"url": "https://k/sm.jpg"}}
        }
    })");
    // The hd rendition is passed over although it is the largest. md has no webp, so its gif
    // becomes the main address; the preview takes the webp from sm, which is given as a bare text
    // instead of an object.
    const GifData gif = GifData::fromKlipy(nested);
    EXPECT_EQ(gif.url, QStringLiteral("https://k/md.gif"));
    EXPECT_EQ(gif.previewUrl, QStringLiteral("https://k/sm.webp"));
    // A numeric id is turned into text, and the slug stands in for the missing title.
    EXPECT_EQ(gif.id, QStringLiteral("123"));
    EXPECT_EQ(gif.title, QStringLiteral("cat-dance"));
    // The size belongs to the chosen md gif, not to hd, and 320.7 is cut to 320.
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    EXPECT_TRUE(gif.e.isEmpty() && gif.label.isEmpty() && gif.bg.isEmpty());

    // Top-level address texts: the preview's first pick already finds "gif", so "jpg" is not reached.
    const Json flat = Json::parse(R"({"id":"a","title":"t","gif":"https://k/a.gif","jpg":"https://k/a.jpg",
                                      "width":100,"height":50.9})");
    const GifData plain = GifData::fromKlipy(flat);
    EXPECT_EQ(plain.url, QStringLiteral("https://k/a.gif"));
    EXPECT_EQ(plain.previewUrl, QStringLiteral("https://k/a.gif"));
    // Without a gif the mp4 becomes the main address, but the preview prefers the still jpg to the
    // video.
    const GifData still = GifData::fromKlipy(Json::parse(R"({"mp4":"https://k/a.mp4","jpg":"https://k/a.jpg"})"));
    EXPECT_EQ(still.url, QStringLiteral("https://k/a.mp4"));
    EXPECT_EQ(still.previewUrl, QStringLiteral("https://k/a.jpg"));
    EXPECT_EQ(plain.width, 100);
    EXPECT_EQ(plain.height, 50);

    // An empty url object is taken as the answer of the first pick; the mp4 pick finds nothing either.
    const Json empty = Json::parse(R"({"file":{"md":{"webp":{"url":""}}},"files":{"gif":"https://k/x.gif"}})");
    const GifData none = GifData::fromKlipy(empty);
    EXPECT_TRUE(none.url.isEmpty());
    EXPECT_TRUE(none.previewUrl.isEmpty());

    const Json mp4
        = Json::parse(R"({"files":{"mp4":{"url":"https://k/a.mp4"}},"dimensions":{"width":8,"height":"9"}})");
    // With only an mp4 the preview repeats the main address. The size comes from the separate
    // dimensions object, where a height given as text reads as 0 and does not fail the record.
    const GifData video = GifData::fromKlipy(mp4);
    EXPECT_EQ(video.url, QStringLiteral("https://k/a.mp4"));
    EXPECT_EQ(video.previewUrl, video.url);
    EXPECT_EQ(video.width, 8);
    EXPECT_EQ(video.height, 0);

    // Input that is not an object gives an empty record, so callers of this reader have no failure
    // to handle.
    const GifData junk = GifData::fromKlipy(Json::parse(R"([1,2])"));
    EXPECT_EQ(junk, GifData{});
}

TEST(GifData, JsonOmitsEmptyKeys)
{
    GifData tile;
    tile.e = QStringLiteral("🎉");
    tile.bg = QStringLiteral("#fff");
    // A negative width is left out of the JSON, just like an unset one.
    tile.width = -1;
    EXPECT_EQ(tile.toJson().dump(), "{\"e\":\"🎉\",\"bg\":\"#fff\"}");
    EXPECT_EQ(GifData::fromJson(Json::parse(R"({"width": 10.5})"))->width, 10);
    EXPECT_FALSE(GifData::fromJson(Json::parse(R"({"url": 1})")));
}
