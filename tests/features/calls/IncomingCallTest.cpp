/*
 * Tests the three parts of an incoming call: the texts passed between the windows, the controller
 * that opens and closes the ringing window, and the card that answers inside it. The controller
 * encodes the ring into window arguments and creates the window through a port, replaced here by a
 * logging fake. The card's answer comes back as a method with a text payload, which the controller
 * decodes and hands to the callbacks of the latest show(). Shows and closes run strictly one after
 * another, even when they are started without waiting.
 */
#include "features/calls/IncomingCall.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace calls;

namespace {

struct Windows : CallWindowPort
{
    // Ids start at 1 because 0 is what create() returns on failure.
    quint64 next = 1;
    bool fail = false;
    QStringList log;
    QCoro::Task<quint64> create(QString arguments) override
    {
        // Decodes the arguments to log the chat id, so the log shows which ring a window was made
        // for and the encoding is exercised on the way.
        log << QStringLiteral("create ") + IncomingArgs::decode(arguments).chatId;
        co_return fail ? 0 : next++;
    }
    void hide(quint64 id) override { log << QStringLiteral("hide %1").arg(id); }
    // Not logged, so the exact comparison of the log covers only creating, hiding and sending.
    void focus(quint64) override { }
    bool send(quint64 id, const QString &method, const QString &) override
    {
        log << QStringLiteral("%1 %2").arg(method).arg(id);
        return true;
    }
};

TEST(IncomingCallTexts, KindsInitialsAndReplies)
{
    // "invite:g1" carries its own chat id, which replaces c1. With nothing after the colon there
    // is no id to use, so the text is kept whole as the kind and c1 stays.
    EXPECT_EQ(parseRemoteCallKind(QStringLiteral("invite:g1"), QStringLiteral("c1")),
        std::make_pair(QStringLiteral("g1"), QStringLiteral("invite")));
    EXPECT_EQ(parseRemoteCallKind(QStringLiteral("invite:"), QStringLiteral("c1")),
        std::make_pair(QStringLiteral("c1"), QStringLiteral("invite:")));
    EXPECT_EQ(parseRemoteCallKind(QStringLiteral("ring"), QStringLiteral("c1")),
        std::make_pair(QStringLiteral("c1"), QStringLiteral("ring")));

    // Given initials win over the name. Without them the first letter of the name is used in upper
    // case, and "?" stands in when both are empty.
    EXPECT_EQ(incomingInitials(QStringLiteral("БК"), QStringLiteral("Борис")), QStringLiteral("БК"));
    EXPECT_EQ(incomingInitials({}, QStringLiteral("борис")), QStringLiteral("Б"));
    EXPECT_EQ(incomingInitials({}, {}), QStringLiteral("?"));

    struct Case
    {
        const char *text;
        const char *chatId;
        std::optional<bool> video;
    };
    // A reply is either JSON or a bare chat id. Text that cannot be read as JSON, or whose chatId
    // has the wrong type, is taken whole as the id, while a null chatId gives an empty one.
    const Case cases[] = {
        {R"({"chatId":"c1","video":true})", "c1", true},
        {R"({"chatId":"c1","video":null})", "c1", std::nullopt},
        {R"({"chatId":null,"video":false})", "", false},
        {R"({"chatId":"c1","video":"yes"})", "c1", std::nullopt}, // only the flag is dropped
        {R"({"chatId":5,"video":true})", R"({"chatId":5,"video":true})", std::nullopt},
        {R"({broken)", R"({broken)", std::nullopt},
        {"c7", "c7", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto [chatId, video] = decodeIncomingReply(QString::fromLatin1(c.text));
        EXPECT_EQ(chatId, QString::fromLatin1(c.chatId)) << c.text;
        EXPECT_EQ(video, c.video) << c.text;
    }
    // An undecided video choice is written as null, so the key is present in the reply either way.
    EXPECT_EQ(
        encodeIncomingReply(QStringLiteral("c1"), std::nullopt), QStringLiteral(R"({"chatId":"c1","video":null})"));

    // The second field, the chat to join, is left empty and must come out as the ring's own chat:
    // "joinChatId" is "c1" below.
    IncomingRingInfo ring{QStringLiteral("c1"), {}, QStringLiteral("video"), QStringLiteral("Boris"),
        QStringLiteral("u2"), QStringLiteral("g"), QStringLiteral("B")};
    EXPECT_EQ(encodeIncomingArgs(ring, 0xFF7C5CFF),
        QStringLiteral(R"({"w":"incoming","chatId":"c1","joinChatId":"c1","mode":"video","callerName":"Boris",)"
                       R"("callerId":"u2","avatar":"g","initials":"B","accent":4286340351})"));
    // The accent has its top bit set, so it does not fit a signed 32-bit number. The round trip
    // would lose it if decoding went through an int.
    const IncomingArgs back = IncomingArgs::decode(encodeIncomingArgs(ring, 0xFF112233));
    EXPECT_TRUE(back.isVideo());
    EXPECT_EQ(back.accent, 0xFF112233u);
}

TEST(IncomingCallChain, ShowsAndClosesRunInOrderAndRepliesReachTheLatestCallbacks)
{
    Windows windows;
    IncomingCallController controller(windows);
    QStringList answers;
    IncomingRingInfo one{QStringLiteral("c1"), {}, QStringLiteral("audio"), {}, {}, {}, {}};
    IncomingRingInfo two{QStringLiteral("c2"), {}, QStringLiteral("audio"), {}, {}, {}, {}};
    // All three operations are started before any is awaited. The log must still show each
    // finished in turn: window 1 is hidden and told to close before window 2 is created.
    auto a = controller.show(one, 0, [&](const QString &c, std::optional<bool>) { answers << "first " + c; }, {});
    auto b = controller.show(
        two, 0, [&](const QString &c, std::optional<bool> v) { answers << "second " + c + (v && *v ? " video" : ""); },
        [&](const QString &c) { answers << "declined " + c; });
    auto c = controller.close();
    EXPECT_TRUE(wait(std::move(a)));
    EXPECT_TRUE(wait(std::move(b)));
    wait(std::move(c));
    EXPECT_EQ(windows.log,
        (QStringList{QStringLiteral("create c1"), QStringLiteral("hide 1"), QStringLiteral("window_close 1"),
            QStringLiteral("create c2"), QStringLiteral("hide 2"), QStringLiteral("window_close 2")}));
    // A late reply of the first window reaches the current callbacks with its own chat id.
    controller.handleMessage(QStringLiteral("accept"), QStringLiteral(R"({"chatId":"c1","video":true})"));
    // The callbacks stay in place after close(), so answers still arrive. This payload is a bare
    // id, and an unknown method such as "other" calls neither callback.
    controller.handleMessage(QStringLiteral("decline"), QStringLiteral("c2"));
    controller.handleMessage(QStringLiteral("other"), QStringLiteral("c2"));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("second c1 video"), QStringLiteral("declined c2")}));

    // The port now returns 0 instead of an id. show() reports false and no window is remembered,
    // so a later close has nothing to act on.
    windows.fail = true;
    EXPECT_FALSE(wait(controller.show(one, 0, {}, {})));
    EXPECT_EQ(controller.window(), 0u);
}

// The first answer settles a card: the later decline and the "window_close" send nothing and do
// not shut it down again. The second pass builds a new card, which would stay silent if that state
// were shared between cards.
TEST(IncomingCallCard, EachWindowRepliesOnceAndClosesItselfOnce)
{
    for (int window = 0; window < 2; ++window) {
        QStringList replies;
        int shutdowns = 0;
        IncomingCard card(
            IncomingArgs::decode(QStringLiteral(R"({"chatId":"c%1","mode":"audio","callerName":""})").arg(window)),
            [&](const QString &m, const QString &t) {
                replies << m + ' ' + t;
                return true;
            },
            [&] { ++shutdowns; });
        EXPECT_EQ(card.initials(), QStringLiteral("?"));
        card.accept(false);
        card.decline();
        card.handleMessage(QStringLiteral("window_close"));
        EXPECT_EQ(replies, QStringList{QStringLiteral("accept {\"chatId\":\"c%1\",\"video\":false}").arg(window)});
        EXPECT_EQ(shutdowns, 1) << window;
    }
}

} // namespace
