// The mini chat window: built from its start arguments, replaced by pushes, sending and closing over its
// channels; and the in-window mini panel's bubbles.
#include "app/MiniChat.h"
#include "app/windows/WindowChannel.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "support/QmlHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Plays the main window's side of the conversation: it opens a mini window through the facility
// and records what that window sends back. Call open() before item(), since item() dereferences
// host without a check.
struct MiniWindow : ::testing::Test
{
    MiniWindow()
    {
        facility.setMainEntry([](app::WindowHost &, const QJsonObject &) { return true; });
        app::registerMiniChatWindow(facility);
        // Each call is stored as "method:arg". A missing or non-string arg becomes empty text, so
        // a plain close is recorded as "close:".
        QObject::connect(&main, &app::WindowChannel::received, &main,
            [this](const QString &method, const QJsonObject &a) { got << method + u':' + a.value("arg").toString(); });
    }
    // Returns null both when no window was created and when its host has no MiniChat child, so
    // tests assert on the result first. The short wait runs the event loop before the lookup.
    app::MiniChat *open(const QString &args)
    {
        id = facility.createWindow(args);
        host = facility.window(id);
        if (!host)
            return nullptr;
        QTest::qWait(20);
        return host->findChild<app::MiniChat *>();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(host->view()->contentItem(), QString::fromLatin1(name));
    }
    app::WindowFacility facility;
    app::WindowChannel main{QStringLiteral("talvik_mini")};
    quint64 id = 0;
    // Turns null by itself once the host is destroyed, which lets a test keep polling it after
    // closing the window.
    QPointer<app::WindowHost> host;
    QStringList got;
};

} // namespace

TEST_F(MiniWindow, StartsFromItsArgumentsAndTakesPushes)
{
    app::MiniChat *mini = open(QStringLiteral(
        R"({"w":"mini","messages":[{"text":"привет","out":true,"time":"10:00"},{"out":"true"},{"text":"ok"}]})"));
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->initial(), QStringLiteral("?")) << "no name";
    EXPECT_EQ(mini->accent().rgba(), app::MiniChat::kDefaultAccent);
    ASSERT_EQ(mini->messages().size(), 3);
    EXPECT_TRUE(mini->messages()[0].toMap().value("out").toBool());
    EXPECT_EQ(mini->messages()[1].toMap().value("text").toString(), QString()) << "no text: an empty bubble";
    EXPECT_FALSE(mini->messages()[1].toMap().value("out").toBool()) << "only true counts as own";
    EXPECT_EQ(item("miniInitial")->property("text").toString(), QStringLiteral("?"));

    app::WindowChannel push(QStringLiteral("talvik_mini_push"));
    // The spy must exist before the push. Its wait() only succeeds on a signal emitted while it is
    // waiting, so the push has to arrive through the event loop, not inside invoke().
    QSignalSpy scrolled(mini, &app::MiniChat::scrollToEnd);
    const QJsonArray list{app::miniMsgJson(QStringLiteral("новое"), false, QStringLiteral("11:00"))};
    push.invoke(QStringLiteral("other"), {{"arg", QString::fromUtf8(QJsonDocument(list).toJson())}});
    push.invoke(QStringLiteral("messages"), {{"arg", QString::fromUtf8(QJsonDocument(list).toJson())}});
    ASSERT_TRUE(scrolled.wait(1000));
    ASSERT_EQ(mini->messages().size(), 1) << "a push replaces the whole list; other methods are ignored";
    EXPECT_EQ(mini->messages()[0].toMap().value("text").toString(), QStringLiteral("новое"));
    push.invoke(QStringLiteral("messages"), {{"arg", QStringLiteral("{broken")}});
    QTest::qWait(20);
    EXPECT_EQ(mini->messages().size(), 1) << "a broken push changes nothing";
}

TEST_F(MiniWindow, SendsTrimmedTextAndClosesOnce)
{
    // The accent is a whole ARGB number: 4278255360 is 0xFF00FF00, meaning opaque with green at
    // 255.
    app::MiniChat *mini = open(QStringLiteral(R"({"w":"mini","name":"вера","accent":4278255360})"));
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->initial(), QStringLiteral("В"));
    EXPECT_EQ(mini->accent(), QColor(0, 255, 0));
    mini->send(QStringLiteral("   "));
    // Gives a wrongly sent message time to arrive, so that the empty record below means something.
    QTest::qWait(20);
    EXPECT_TRUE(mini->messages().isEmpty()) << "blank sends nothing";
    EXPECT_TRUE(got.isEmpty());

    auto *field = item("miniField");
    ASSERT_TRUE(field);
    field->setProperty("text", QStringLiteral("  до встречи "));
    // Emits the field's signal by name, running its handler without key events or focus.
    QMetaObject::invokeMethod(field, "accepted");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == QStringList{QStringLiteral("send:до встречи")}; }, 5000))
        << got.join(u',').toStdString();
    ASSERT_EQ(mini->messages().size(), 1);
    EXPECT_TRUE(mini->messages()[0].toMap().value("out").toBool());
    EXPECT_EQ(field->property("text").toString(), QString()) << "the field is cleared";

    mini->close();
    mini->close();
    // One send plus two closes make three entries; mid(1) then skips the send.
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() == 3; }, 5000)) << got.join(u',').toStdString();
    EXPECT_EQ(got.mid(1), (QStringList{QStringLiteral("close:"), QStringLiteral("close:")}));
    // Either outcome counts as closed, and host is tested first because it may already be null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host || !host->view()->isVisible(); }, 5000));
}
