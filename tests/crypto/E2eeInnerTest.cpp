/*
 * Tests how the "e2j:" JSON payload carried in a message's text is decoded and merged into a
 * model::Message. decode() turns text into an E2eeInner whose members are optional, and applyTo()
 * writes the members that are present over the message's own values. fromParts() goes the other
 * way and builds the inner from a text, a forward, a poll and a reply quote. The apply tests start
 * from messages with known old values, so that a kept value can be told from a replaced one.
 */
#include "crypto/E2eeInner.h"

#include "models/Message.h"

#include <gtest/gtest.h>

using crypto::E2eeInner;
using crypto::E2eePollOption;

namespace {

// Gives a message with text and a two-option poll, ids "1" and "2", whose old values the tests
// look for after applying a payload.
model::Message pollMessage()
{
    model::Message m;
    m.text = QStringLiteral("cipher");
    model::PollData poll;
    poll.question = QStringLiteral("old q");
    for (const auto &[id, text] : {std::pair{"1", "one"}, std::pair{"2", "two"}}) {
        model::PollOption option;
        option.id = QString::fromLatin1(id);
        option.text = QString::fromLatin1(text);
        poll.options.push_back(option);
    }
    m.poll = poll;
    return m;
}

TEST(E2eeInnerTest, MalformedPayloadsAreThePlainText)
{
    // Each case has the prefix but breaks in its own way: an array for the object, a number as
    // body, cut-off JSON, or a wrong type in r, p.q or f.n. One bad member rejects the whole
    // payload, and the text comes back with its prefix.
    const QString cases[] = {QStringLiteral("e2j:[1]"), QStringLiteral("e2j:{\"b\":5}"), QStringLiteral("e2j:{"),
        QStringLiteral("e2j:{\"r\":true}"), QStringLiteral("e2j:{\"p\":{\"q\":1}}"),
        QStringLiteral("e2j:{\"f\":{\"n\":[]}}")};
    for (const QString &text : cases) {
        const E2eeInner inner = E2eeInner::decode(text);
        EXPECT_EQ(inner.text, text);
        EXPECT_FALSE(inner.replyText || inner.pollQuestion || inner.pollOptions || inner.forwardName);
    }
    EXPECT_EQ(E2eeInner::decode(QStringLiteral("just text")).text, QStringLiteral("just text"));
    EXPECT_TRUE(E2eeInner::isWrapped(QStringLiteral("e2j:{}")));
}

TEST(E2eeInnerTest, DecodesEveryMember)
{
    // The option list has three entries but gives two options: the numeric id 3 becomes "3" with
    // an empty text for null, and the bare 5 is skipped.
    const E2eeInner inner
        = E2eeInner::decode(QStringLiteral("e2j:{\"b\":\"body\",\"r\":\"quoted\",\"p\":{\"q\":\"Q?\",\"o\":[{\"i\":3,"
                                           "\"t\":null},5,{\"i\":\"x\",\"t\":\"X\"}]},"
                                           "\"f\":{\"n\":\"Ann\",\"i\":null}}"));
    EXPECT_EQ(inner.text, QStringLiteral("body"));
    EXPECT_EQ(inner.replyText, QStringLiteral("quoted"));
    EXPECT_EQ(inner.pollQuestion, QStringLiteral("Q?"));
    EXPECT_EQ(inner.pollOptions,
        (QList<E2eePollOption>{{QStringLiteral("3"), QString()}, {QStringLiteral("x"), QStringLiteral("X")}}));
    EXPECT_EQ(inner.forwardName, QStringLiteral("Ann"));
    EXPECT_EQ(inner.forwardId, std::nullopt);

    // texts come back exactly, a leading U+FEFF included
    const QString ann = QStringLiteral("\uFEFFAnn");
    EXPECT_EQ(E2eeInner::decode(QStringLiteral("e2j:{\"b\":\"%1\",\"r\":\"%1\"}").arg(ann)).replyText, ann);
    EXPECT_EQ(E2eeInner::decode(QStringLiteral("e2j:{\"b\":\"%1\"}").arg(ann)).text, ann);
}

TEST(E2eeInnerTest, ApplyWritesOnlyWhatThePayloadCarries)
{
    model::Message m = pollMessage();
    m.reply = model::ReplyQuote{QStringLiteral("Bob"), QStringLiteral("old"), QStringLiteral("r1")};
    m.forwarded = model::ForwardInfo{QStringLiteral("Orig"), QStringLiteral("o1")};
    const model::Message before = m;
    E2eeInner::decode(QStringLiteral("e2j:{}")).applyTo(m);
    model::Message expected = before;
    // "e2j:{}" is a valid payload without a body, so the old text is cleared while poll, reply and
    // forward stay.
    expected.text.reset();
    EXPECT_EQ(m, expected);

    // Options are matched by id, not by position: "2" changes options[1], while "9" matches
    // nothing and is not added.
    E2eeInner::decode(
        QStringLiteral("e2j:{\"b\":\"hi\",\"r\":\"new quote\",\"f\":{\"n\":\"\"},"
                       "\"p\":{\"q\":\"new q\",\"o\":[{\"i\":\"2\",\"t\":\"deux\"},{\"i\":\"9\",\"t\":\"x\"},"
                       "{\"i\":\"2\",\"t\":\"zwei\"}]}}"))
        .applyTo(m);
    EXPECT_EQ(m.text, QStringLiteral("hi"));
    // Only the quoted text is replaced; the name and id of the reply stay.
    EXPECT_EQ(m.reply, (model::ReplyQuote{QStringLiteral("Bob"), QStringLiteral("new quote"), QStringLiteral("r1")}));
    EXPECT_EQ(m.forwarded, before.forwarded); // an empty name changes nothing
    EXPECT_EQ(m.poll->question, QStringLiteral("new q"));
    EXPECT_EQ(m.poll->options[0].text, QStringLiteral("one"));
    EXPECT_EQ(m.poll->options[1].text, QStringLiteral("zwei")); // a later duplicate wins
    ASSERT_EQ(m.poll->options.size(), 2);
}

TEST(E2eeInnerTest, ApplyOnBareMessage)
{
    model::Message m;
    E2eeInner::decode(QStringLiteral("e2j:{\"r\":\"q\",\"p\":{\"q\":\"ignored\"},\"f\":{\"n\":\"Ann\",\"i\":\"a1\"}}"))
        .applyTo(m);
    // A missing reply or forward is created from the payload, but a missing poll is not.
    EXPECT_EQ(m.reply, (model::ReplyQuote{QString(), QStringLiteral("q"), QString()}));
    EXPECT_FALSE(m.poll);
    EXPECT_EQ(m.forwarded, (model::ForwardInfo{QStringLiteral("Ann"), QStringLiteral("a1")}));

    model::Message withPoll = pollMessage();
    E2eeInner::decode(QStringLiteral("e2j:{\"p\":{\"q\":\"only q\"}}")).applyTo(withPoll);
    EXPECT_EQ(withPoll.poll->question, QStringLiteral("only q"));
    // Without "o" in the payload the option texts stay as they were.
    EXPECT_EQ(withPoll.poll->options[1].text, QStringLiteral("two"));
}

TEST(E2eeInnerTest, FromParts)
{
    const model::Message m = pollMessage();
    const E2eeInner inner
        = E2eeInner::fromParts(QStringLiteral("t"), model::ForwardInfo{QStringLiteral("F"), std::nullopt}, m.poll,
            model::ReplyQuote{QStringLiteral("n"), QString(), QString()});
    EXPECT_EQ(inner.text, QStringLiteral("t"));
    EXPECT_FALSE(inner.replyText); // an empty quote text is left out
    EXPECT_EQ(inner.pollQuestion, QStringLiteral("old q"));
    EXPECT_EQ(inner.pollOptions->size(), 2);
    EXPECT_EQ(inner.forwardName, QStringLiteral("F"));
}

} // namespace
