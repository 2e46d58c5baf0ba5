/*
 * Checks the layer between Qt texts and JSON, and the reader that records use to pull typed keys
 * out of an object. Failures come back as results with an error text and are not thrown. The
 * reader keeps going after a bad key with a default value, so the caller asks once at the end
 * whether all went well.
 */
#include "models/JsonReader.h"
#include "models/Json.h"

#include <gtest/gtest.h>

using model::Json;
using model::JsonReader;

TEST(JsonText, Utf16TextsSurviveTheUtf8Crossing)
{
    // Mixes Cyrillic, a character that needs a surrogate pair, a control character that JSON must
    // escape, and a trailing variation selector that could easily get lost.
    const QString text = QString::fromUcs4(U"Привет \U0001F44D \u001F") + QChar(0xFE0F);
    const Json value = model::jsonText(text);
    EXPECT_EQ(model::textOf(value), text);
    EXPECT_EQ(model::textOf(*model::parseJson(value.dump())), text);
    // A value that is not a text reads as empty.
    EXPECT_TRUE(model::textOf(Json(5)).isEmpty());
}

TEST(JsonText, ParseFailureIsAResultNotAnException)
{
    QString error;
    EXPECT_FALSE(model::parseJson("{\"a\":", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(model::parseJson("\"\\ud800\"")); // a lone surrogate escape
    EXPECT_FALSE(model::parseJson("\"\xff\xfe\"")); // raw bytes that are not UTF-8
}

TEST(JsonText, DumpNeverThrowsOnBadUtf8)
{
    // The byte FF cannot occur in UTF-8. The library's plain dump throws on it by default; here it
    // comes out as EF BF BD, the replacement character U+FFFD.
    const Json value = std::string("a\xff");
    EXPECT_EQ(model::dumpCompact(value), "\"a\xEF\xBF\xBD\"");
}

TEST(JsonReader, NumbersTruncateAndRejectWhatDoesNotFitIn64Bits)
{
    struct Case
    {
        const char *json;
        std::optional<qint64> number; // what a "number" key reads, nothing = error
        std::optional<qint64> integer; // what an "integer" key reads, nothing = error
    };
    // An integer key goes by the written form, so 2.0 is refused although its value is whole. A
    // number key cuts towards zero: -2.9 gives -2. 9223372036854775808 is one above the 64-bit
    // maximum and fails both ways. Null reads as 0 without an error.
    const Case cases[] = {
        {"2", 2, 2},
        {"2.9", 2, std::nullopt},
        {"-2.9", -2, std::nullopt},
        {"2.0", 2, std::nullopt},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {"-1e19", std::nullopt, std::nullopt},
        {"null", 0, 0},
        {"\"2\"", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Json object = {{"k", Json::parse(c.json)}};
        JsonReader numbers(object, "T");
        const qint64 n = numbers.number("k");
        EXPECT_EQ(numbers.ok(), c.number.has_value());
        if (c.number) {
            EXPECT_EQ(n, *c.number);
        }
        // A second reader is needed because an error stays with its reader: after a failed number
        // read, ok() would be false whatever integer() did.
        JsonReader integers(object, "T");
        const qint64 i = integers.integer("k");
        EXPECT_EQ(integers.ok(), c.integer.has_value());
        if (c.integer) {
            EXPECT_EQ(i, *c.integer);
        }
    }
}

TEST(JsonReader, FirstErrorIsKeptAndNamesRecordAndKey)
{
    const Json object = {{"a", 1}, {"b", "x"}};
    JsonReader in(object, "Thing");
    // Both keys hold the wrong type. Each read returns its default, and only the first failure is
    // reported by finish.
    EXPECT_TRUE(in.text("a").isEmpty());
    EXPECT_FALSE(in.flag("b"));
    QString error;
    EXPECT_FALSE(in.finish(&error));
    EXPECT_EQ(error, QStringLiteral("Thing: \"a\" must be a text"));

    // A reader over something other than an object has failed before any key is read.
    JsonReader notObject(Json::array(), "Thing");
    EXPECT_FALSE(notObject.ok());
}
