// Record JSON from outside: nesting is limited before anything recursive sees it, and texts come back
// exactly as written.
#include "models/Chat.h"
#include "models/CustomSticker.h"
#include "models/Json.h"
#include "models/Message.h"

#include "util/JsonText.h"

#include <gtest/gtest.h>

#include <functional>

using model::Json;

namespace {

// Builds depth opening brackets, a 0 and as many closing ones, so 2 gives [[0]]. A depth of 0
// gives a plain 0, which lets the readers below pass depth - 1 when they test depth 1. The
// argument must not be negative, since the cast to size_t would turn it into a huge length.
std::string nestedArray(int depth)
{
    return std::string(size_t(depth), '[') + "0" + std::string(size_t(depth), ']');
}

// Each reader gets a document whose deepest point is `depth` levels down, counting its own outer object.
TEST(OutsideJson, NestingDepthTable)
{
    struct Reader
    {
        const char *name;
        std::function<bool(int depth)> accepts;
    };
    const Reader readers[] = {
        {"parseJson",
            [](int depth) { return model::parseJson("{\"media\":" + nestedArray(depth - 1) + "}").has_value(); }},
        {"Message from parsed text",
            [](int depth) {
                // The document must pass two stages, and a refusal at either one counts as not
                // accepted. The && also keeps an empty parse result from being dereferenced.
                const auto json = model::parseJson("{\"id\":\"m\",\"x\":" + nestedArray(depth - 1) + "}");
                return json && model::Message::fromJson(*json).has_value();
            }},
        {"CustomSticker::fromWire",
            [](int depth) {
                const std::string data = nestedArray(depth - 1);
                const QString wire = QStringLiteral("cst:{\"id\":\"s\",\"data\":\"d\",\"x\":%1}")
                                         .arg(QString::fromLatin1(data.c_str()));
                return model::CustomSticker::fromWire(wire).has_value();
            }},
    };
    // Depth 1 is the outer object holding a plain number. The limit itself must pass and one level
    // more must fail, which pins the comparison as inclusive. 20000 stands for input deep enough
    // to threaten the stack of a recursive reader.
    const std::pair<int, bool> depths[]
        = {{1, true}, {util::kJsonMaxDepth, true}, {util::kJsonMaxDepth + 1, false}, {20000, false}};
    for (const Reader &reader : readers) {
        for (const auto &[depth, accepted] : depths)
            EXPECT_EQ(reader.accepts(depth), accepted) << reader.name << " at depth " << depth;
    }
}

TEST(OutsideJson, LeadingByteOrderMarkSurvivesTheRecordReader)
{
    // The mark has to be the first character, because UTF-8 decoders commonly take a leading
    // U+FEFF for an encoding signature and drop it. Anywhere else in the text it would prove
    // nothing.
    const QString text = QStringLiteral("\uFEFFAnn");
    model::Message message;
    message.id = QStringLiteral("m1");
    message.text = text;
    const auto readMessage = model::Message::fromJson(*model::parseJson(model::dumpCompact(message.toJson())));
    ASSERT_TRUE(readMessage);
    EXPECT_EQ(readMessage->text, text);

    model::Chat chat;
    chat.id = QStringLiteral("c1");
    chat.name = text;
    const auto readChat = model::Chat::fromJson(*model::parseJson(model::dumpCompact(chat.toJson())));
    ASSERT_TRUE(readChat);
    EXPECT_EQ(readChat->name, text);

    model::CustomSticker sticker;
    sticker.id = QStringLiteral("s1");
    sticker.data = QStringLiteral("\uFEFF<svg/>");
    const auto readSticker = model::CustomSticker::fromWire(sticker.toWire());
    ASSERT_TRUE(readSticker);
    EXPECT_EQ(readSticker->data, sticker.data);
}

} // namespace
