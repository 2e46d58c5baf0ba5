/*
 * Checks how the main window talks to the separate call window: the JSON that passes between them
 * and the controller that opens, closes and messages that window. A fake window port hands out ids
 * and records each request, while a hand-moved clock drives the repeated auth messages, so no real
 * window or waiting is involved. Messages from the call window go in through handleMessage() and
 * come out as callbacks. Opens, closes and admin changes run one after another in the order they
 * were asked for, and several tests rest on that order.
 */
#include "features/calls/CallWindowChannel.h"

#include "support/Wait.h"
#include "util/Clock.h"

#include <QPromise>

#include <gtest/gtest.h>
#include <qcorofuture.h>

using calls::CallSnapshot;
using calls::CallWinArgs;
using calls::CallWindowController;

namespace {

// Windows made by hand: each create gives the next id; every message is recorded with its window.
struct FakeWindows : calls::CallWindowPort
{
    // One message as it went out, with the window it was meant for, so a test can tell a message
    // to an old window from one to the new.
    struct Sent
    {
        quint64 id;
        QString method;
        QString text;
    };
    // Starts at 1 because 0 means no window, both as the result of a failed create and in
    // controller.window().
    quint64 nextId = 1;
    bool failCreate = false;
    std::shared_ptr<QPromise<void>> holdCreate; // set: a create waits until it finishes
    QList<QString> created;
    QList<quint64> hidden;
    QList<quint64> focused;
    QList<Sent> sent;
    // Keeps the order across different kinds of request, which the separate lists cannot show.
    QList<QString> log; // creates, hides and sends in order

    QCoro::Task<quint64> create(QString arguments) override
    {
        // Logged before any wait, so the log tells when a create was asked for, not when it was
        // done.
        log << QStringLiteral("create");
        // The local copy keeps the promise alive while this coroutine is suspended, even if the
        // test sets holdCreate to something else meanwhile.
        if (const auto hold = holdCreate)
            co_await hold->future();
        // A failed create uses up no id and records no arguments, so the next good one continues
        // the numbering without a hole.
        if (failCreate)
            co_return quint64(0);
        created << arguments;
        co_return nextId++;
    }
    void hide(quint64 id) override
    {
        hidden << id;
        log << QStringLiteral("hide %1").arg(id);
    }
    void focus(quint64 id) override { focused << id; }
    bool send(quint64 id, const QString &method, const QString &text) override
    {
        sent << Sent{id, method, text};
        log << QStringLiteral("%1 %2").arg(method).arg(id);
        return true;
    }
    // Counts messages to all windows together, since the start of the test.
    int count(const char *method) const
    {
        return int(
            std::count_if(sent.begin(), sent.end(), [&](const Sent &s) { return s.method == QLatin1String(method); }));
    }
};

// The controller works on the clock and the windows given to it, so they are declared first and
// destroyed after it.
struct ChannelFixture : ::testing::Test
{
    util::ManualClock clock;
    FakeWindows windows;
    CallWindowController controller{windows, clock};
};

// Missing fields take defaults, but a field of the wrong type rejects the whole snapshot.
TEST(CallSnapshotJson, EncodesInOrderAndDecodesStrictly)
{
    CallSnapshot s{QStringLiteral("c1"), 12, true, true,
        {{QStringLiteral("u1"), QStringLiteral("Анна"), false, true}, {QStringLiteral("u2"), {}, true, false}}};
    EXPECT_EQ(s.encode(),
        QStringLiteral(R"({"chatId":"c1","sec":12,"muted":true,"connected":true,"parts":[{"id":"u1","name":"Анна",)"
                       R"("mic":false,"speaking":true},{"id":"u2","name":"","mic":true,"speaking":false}]})"));
    EXPECT_EQ(CallSnapshot::decode(s.encode()), s);

    const auto partial = CallSnapshot::decode(QStringLiteral(R"({"sec":7.9,"parts":[{"id":"x"}]})"));
    ASSERT_TRUE(partial);
    // Fractions of a second are cut off, not rounded: 7.9 becomes 7.
    EXPECT_EQ(partial->sec, 7);
    ASSERT_EQ(partial->parts.size(), 1);
    EXPECT_TRUE(partial->parts[0].mic); // missing "mic" is a live microphone
    EXPECT_FALSE(partial->parts[0].speaking);

    // Covers text that is no JSON, a root that is not an object, and wrong types at the top level,
    // in the list of parts and inside a part.
    for (const char *bad : {"", "not json", "[]", R"({"parts":3})", R"({"sec":"12"})", R"({"muted":1})",
             R"({"parts":[{"id":5}]})", R"({"parts":[7]})"}) {
        EXPECT_FALSE(CallSnapshot::decode(QString::fromLatin1(bad))) << bad;
    }
}

// Reading is more lenient than for a snapshot: a bad field falls back to its default and the rest
// is still used.
TEST(CallWindowArgs, WrittenInKeyOrderAndReadWithDefaults)
{
    CallWinArgs a;
    a.chatId = QStringLiteral("c1");
    a.chatName = QStringLiteral("Борис");
    a.selfId = QStringLiteral("u-anna");
    a.video = true;
    a.publishMic = false;
    EXPECT_EQ(a.encode(),
        QStringLiteral(R"({"w":"callwin","chatId":"c1","chatName":"Борис","initials":"","avatar":"","avatarUrl":null,)"
                       R"("selfId":"u-anna","selfName":"","video":true,"group":false,"admin":false,)"
                       R"("accent":4286340351,"lobby":false,"publishMic":false})"));
    const CallWinArgs back = CallWinArgs::decode(a.encode());
    EXPECT_EQ(back.chatId, QStringLiteral("c1"));
    EXPECT_TRUE(back.video);
    EXPECT_FALSE(back.publishMic);
    // The same value as 4286340351 in the JSON above, which writes the colour as an unsigned
    // decimal number.
    EXPECT_EQ(back.accent, 0xFF7C5CFFu);

    const CallWinArgs empty = CallWinArgs::decode(QStringLiteral(R"({"w":"callwin","video":"yes","accent":1.5})"));
    EXPECT_EQ(empty.selfId, QStringLiteral("me"));
    EXPECT_FALSE(empty.video); // only true counts
    EXPECT_TRUE(empty.publishMic);
    // 1.5 is not a whole number, so no accent is set at all.
    EXPECT_FALSE(empty.accent);

    // The lobby shows only for a group call.
    EXPECT_FALSE(CallWinArgs::decode(QStringLiteral(R"({"lobby":true,"group":false})")).showLobby());
    // Both flags are needed; the line above has the lobby asked for without a group.
    EXPECT_TRUE(CallWinArgs::decode(QStringLiteral(R"({"lobby":true,"group":true})")).showLobby());
}

// A broken state is dropped, while the other known messages reach their callback even when their
// content is unreadable, with empty or zero values in place of what could not be read.
TEST_F(ChannelFixture, MessagesOfTheCallWindowReachTheCallbacks)
{
    QList<CallSnapshot> states;
    QList<std::tuple<QString, qint64, QString>> ended;
    QStringList asked;
    controller.onState = [&](const CallSnapshot &s) { states << s; };
    controller.onEnded = [&](const QString &c, qint64 sec, const QString &r) { ended.append({c, sec, r}); };
    controller.onOpenProfile = [&](const QString &id) { asked << QStringLiteral("profile ") + id; };
    controller.onOpenChat = [&](const QString &id) { asked << QStringLiteral("chat ") + id; };
    controller.onInvite = [&](const QString &id) { asked << QStringLiteral("invite ") + id; };
    controller.onOpenSettings = [&] { asked << QStringLiteral("settings"); };

    controller.handleMessage(QStringLiteral("state"), QStringLiteral(R"({"chatId":"c1","sec":3})"));
    controller.handleMessage(QStringLiteral("state"), QStringLiteral(R"({"parts":5})")); // dropped
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0].sec, 3);

    controller.handleMessage(QStringLiteral("openProfile"), QStringLiteral(R"({"userId":"u7"})"));
    // The number 5 is not a string, so the callback gets an empty id, seen below as "chat " with
    // nothing after it.
    controller.handleMessage(QStringLiteral("openChat"), QStringLiteral(R"({"chatId":5})"));
    controller.handleMessage(QStringLiteral("invite"), QStringLiteral("garbage"));
    controller.handleMessage(QStringLiteral("openSettings"), QStringLiteral("{}"));
    // A method the controller does not know calls nothing, which is why the list below stops at
    // the settings.
    controller.handleMessage(QStringLiteral("unknown"), QStringLiteral("{}"));
    EXPECT_EQ(asked,
        (QStringList{QStringLiteral("profile u7"), QStringLiteral("chat "), QStringLiteral("invite "),
            QStringLiteral("settings")}));

    controller.handleMessage(QStringLiteral("ended"), QStringLiteral(R"({"chatId":"c1","sec":12.9})"));
    // The end of a call is reported even from unreadable text, so the main window does not go on
    // showing a call that is over.
    controller.handleMessage(QStringLiteral("ended"), QStringLiteral("not json"));
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0], std::make_tuple(QStringLiteral("c1"), qint64(12), QString()));
    EXPECT_EQ(ended[1], std::make_tuple(QString(), qint64(0), QString()));
}

// Opening sends auth at once and repeats it on the clock, up to eight in all. The answer to ready
// comes on top and does not shorten the series: 1 at opening, 1 for ready and 7 repeats make 9.
TEST_F(ChannelFixture, OpenPumpsAuthEightTimesAndReadyGetsOneMore)
{
    wait(controller.open(QStringLiteral("{\"w\":\"callwin\"}"), QStringLiteral("tok")));
    ASSERT_EQ(controller.window(), 1u);
    EXPECT_EQ(windows.count("auth"), 1);
    controller.handleMessage(QStringLiteral("ready"), {});
    EXPECT_EQ(windows.count("auth"), 2);
    // Moves the clock by 8000 ms, long enough for the series to run out, so a pump that did not
    // stop would show up as more than 9.
    clock.advance(400 * 20);
    EXPECT_EQ(windows.count("auth"), 9);
    for (const auto &s : windows.sent) {
        if (s.method == QLatin1String("auth"))
            EXPECT_EQ(s.text, QStringLiteral("tok"));
    }
}

// Without a token neither the opening, nor ready, nor ten seconds of clock time sends anything.
TEST_F(ChannelFixture, SignedOutNeverSendsAuth)
{
    wait(controller.open(QStringLiteral("{}"), QString()));
    controller.handleMessage(QStringLiteral("ready"), {});
    clock.advance(10000);
    EXPECT_EQ(windows.count("auth"), 0);
}

// The three calls are made without waiting in between, so the second open and the close are asked
// for while earlier work may still be under way.
TEST_F(ChannelFixture, ReopeningClosesTheOldWindowFirstAndOpensCloseRunInOrder)
{
    auto first = controller.open(QStringLiteral("one"), QStringLiteral("tok"));
    auto second = controller.open(QStringLiteral("two"), QStringLiteral("tok"));
    auto closing = controller.close();
    wait(std::move(first));
    wait(std::move(second));
    wait(std::move(closing));
    QStringList order;
    // Auth messages are left out, as this test is about windows only.
    for (const auto &line : windows.log) {
        if (!line.startsWith(QLatin1String("auth")))
            order << line;
    }
    // Each window is hidden before it is told to close, and window 1 gets both before the second
    // create, so two call windows are never open side by side.
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("create"), QStringLiteral("hide 1"), QStringLiteral("window_close 1"),
            QStringLiteral("create"), QStringLiteral("hide 2"), QStringLiteral("window_close 2")}));
    EXPECT_EQ(controller.window(), 0u);
}

// After ended the controller holds no window, so close, end and meta have nobody to address and
// send nothing.
TEST_F(ChannelFixture, EndedForgetsTheWindowAndAFailedCreateKeepsTheQueueGoing)
{
    wait(controller.open(QStringLiteral("one"), QStringLiteral("tok")));
    controller.handleMessage(QStringLiteral("ended"), QStringLiteral(R"({"chatId":"c1","sec":1,"reason":"hangup"})"));
    EXPECT_EQ(controller.window(), 0u);
    wait(controller.close());
    EXPECT_EQ(windows.count("window_close"), 0);
    controller.end();
    controller.meta(0xFF00FF00u);
    EXPECT_EQ(windows.count("end"), 0);

    windows.failCreate = true;
    // The create answers 0, yet the task still finishes; otherwise the next open would wait behind
    // it for good.
    wait(controller.open(QStringLiteral("two"), QStringLiteral("tok")));
    EXPECT_EQ(controller.window(), 0u);
    windows.failCreate = false;
    wait(controller.open(QStringLiteral("three"), QStringLiteral("tok")));
    // The id is 2, not 3, because the failed create took none.
    EXPECT_EQ(controller.window(), 2u);
    controller.meta(0xFF00FF00u);
    // One in total, which also proves that the earlier meta, sent without a window, went nowhere.
    ASSERT_EQ(windows.count("meta"), 1);
    // 4278255360 is 0xFF00FF00 written as an unsigned decimal number.
    EXPECT_EQ(windows.sent.last().text, QStringLiteral(R"({"accent":4278255360})"));
    controller.focus();
    EXPECT_EQ(windows.focused, QList<quint64>{2});
}

// The admin change is queued behind the open, so it is not lost when it comes while the window is
// still being made.
TEST_F(ChannelFixture, AnAdminRightWaitsForTheWindowBeingMadeAndGoesNowhereWithoutOne)
{
    // Keeps the create suspended until finish() below, which gives a fixed moment to look at the
    // messages before the window exists.
    windows.holdCreate = std::make_shared<QPromise<void>>();
    windows.holdCreate->start();
    auto opening = controller.open(QStringLiteral("{}"), QString());
    auto telling = controller.admin(QStringLiteral("g1"), true);
    EXPECT_EQ(windows.count("meta"), 0);
    windows.holdCreate->finish();
    wait(std::move(opening));
    wait(std::move(telling));
    ASSERT_EQ(windows.count("meta"), 1);
    EXPECT_EQ(windows.sent.last().id, 1u);
    // No token was given at opening, so no auth message can follow and the last one sent is the
    // meta.
    EXPECT_EQ(windows.sent.last().text, QStringLiteral(R"({"chatId":"g1","admin":true})"));

    controller.handleMessage(QStringLiteral("ended"), QStringLiteral(R"({"chatId":"g1"})"));
    wait(controller.admin(QStringLiteral("g1"), false));
    // The count stays at 1: with the window gone the change is dropped, and its task still
    // completes.
    EXPECT_EQ(windows.count("meta"), 1);
}

} // namespace
