/*
 * Checks that parseJsonText turns bad or too deeply nested text into an empty result with an error
 * message, and that textFromUtf8 loses nothing silently. Depth is tried on both sides of
 * kJsonMaxDepth with text built by nested, and the same verdict is required for both JSON types.
 */
#include "util/JsonText.h"

#include <gtest/gtest.h>

#include <string>

using util::kJsonMaxDepth;

namespace {

// Wraps a single 0 in depth pairs, so nested(2) is "[[0]]". Passing an opening with a key builds
// nested objects the same way.
std::string nested(int depth, const std::string &open = "[", const std::string &close = "]")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "0";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(JsonText, NestingLimitTable)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"0", true},
        {nested(kJsonMaxDepth), true},
        {nested(kJsonMaxDepth + 1), false},
        {nested(kJsonMaxDepth, "{\"k\":", "}"), true},
        {nested(kJsonMaxDepth + 1, "{\"k\":", "}"), false},
        {nested(20000), false},
        {nested(20000, "{\"k\":", "}"), false},
        // brackets inside strings, escaped quotes included, are text, not nesting
        {"[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"]", true},
        // siblings do not add up
        {"[" + nested(kJsonMaxDepth - 1) + "," + nested(kJsonMaxDepth - 1) + "]", true},
        // an unterminated deep prefix is refused before the parser sees it
        {std::string(100000, '['), false},
    };
    for (const Case &c : cases) {
        QString error;
        const auto parsed = util::parseJsonText(c.text, &error);
        // The text is cut to 80 characters because some cases would print 100000.
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.text.substr(0, 80);
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.text.substr(0, 80);
        // The unordered JSON type has to reach the same verdict as the default one.
        EXPECT_EQ(util::parseJsonText<nlohmann::json>(c.text).has_value(), c.accepted);
    }
}

TEST(JsonText, BadTextIsAResultNotAnException)
{
    QString error;
    EXPECT_FALSE(util::parseJsonText(std::string_view("{\"a\":"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The byte 0xFF never occurs in UTF-8. This call also leaves out the error pointer.
    EXPECT_FALSE(util::parseJsonText(QByteArray("\"\xff\"")));
    EXPECT_EQ(*util::parseJsonText(QByteArray("{\"a\":[1]}")), nlohmann::ordered_json::parse("{\"a\":[1]}"));
}

TEST(JsonText, LeadingByteOrderMarkIsKeptAsText)
{
    // QString::fromUtf8 drops a leading U+FEFF, so a plain call to it would fail here.
    const QString ann = QStringLiteral("\uFEFFAnn");
    EXPECT_EQ(util::textFromUtf8(ann.toUtf8().toStdString()), ann);
    EXPECT_EQ(util::textFromUtf8("\xEF\xBB\xBF\xEF\xBB\xBF"), QString(2, QChar(0xFEFF)));
    EXPECT_EQ(util::textFromUtf8("a\xff"), QStringLiteral("a\uFFFD"));
    // A sequence cut off at the end is not dropped in silence, with or without the leading mark.
    EXPECT_EQ(util::textFromUtf8("x\xc3"), QStringLiteral("x\uFFFD"));
    EXPECT_EQ(util::textFromUtf8("\xEF\xBB\xBFx\xc3"), QStringLiteral("\uFEFFx\uFFFD"));
    EXPECT_EQ(util::textFromUtf8(""), QString());
}

} // namespace
