// Which window an argument text routes to, and the definition query's time-out.
#include "app/windows/WindowArgs.h"
#include "app/windows/WindowRouter.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using app::WindowKind;

// Checks how an argument text becomes a window kind, first directly through routeOf and then
// through WindowRouter, which obtains the text by calling a query with a Reply to answer. A
// definition that arrives in time is routed by its envelope, while a missing or late one leaves
// the main window. The time-out test moves a ManualClock, so nothing waits in real time.
TEST(WindowRouting, ArgumentTextTable)
{
    // Text without a string "w" in a JSON object routes to Main: empty text, broken JSON, an
    // array, a missing key, a number or null. A string that names no known kind gives Unknown
    // instead, which does need the media engine.
    const struct
    {
        const char *text;
        WindowKind kind;
        bool mediaEngine;
    } cases[] = {
        {"", WindowKind::Main, false},
        {R"({"w":"pip","vw":16,"vh":9})", WindowKind::Pip, true},
        {R"({"w":"callwin","accent":"#7C5CFF"})", WindowKind::CallWindow, false},
        {R"({"w":"incoming"})", WindowKind::Incoming, true},
        {R"({"w":"mini"})", WindowKind::Mini, true},
        {R"({"w":"fullchat","chatId":"dm_1"})", WindowKind::FullChat, true},
        {R"({"w":7})", WindowKind::Main, false},
        {R"({"w":"weather"})", WindowKind::Unknown, true},
        {R"(["w","pip"])", WindowKind::Main, false},
        {R"({"x":"pip"})", WindowKind::Main, false},
        {"not json", WindowKind::Main, false},
        {R"({"w":null})", WindowKind::Main, false},
    };
    for (const auto &c : cases) {
        const WindowKind kind = app::routeOf(QString::fromUtf8(c.text));
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(app::needsMediaEngine(kind), c.mediaEngine) << c.text;
    }
    const auto envelope = app::parseSubWindowArgs(QStringLiteral(R"({"w":"fullchat","chatId":"dm_1"})"));
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->value(QStringLiteral("chatId")).toString(), QStringLiteral("dm_1"));
}

TEST(WindowRouting, DefinitionAnsweredAtOnceRoutesByEnvelope)
{
    app::WindowRouter router;
    QSignalSpy routed(&router, &app::WindowRouter::routed);
    router.route([](app::WindowRouter::Reply reply) { reply(app::WindowDefinition{3, R"({"w":"pip"})"}); });
    // No wait comes first: when the query answers at once, routed must have been emitted by the
    // time route() returns.
    ASSERT_EQ(routed.size(), 1);
    EXPECT_EQ(routed[0][0].value<WindowKind>(), WindowKind::Pip);
    EXPECT_EQ(routed[0][1].toJsonObject().value(QStringLiteral("w")).toString(), QStringLiteral("pip"));
}

TEST(WindowRouting, NoAnswerWithin400MsIsTheMainWindow)
{
    util::ManualClock clock;
    app::WindowRouter router(nullptr, &clock);
    QSignalSpy routed(&router, &app::WindowRouter::routed);
    // Keeps the Reply beyond the query, so that it can still be called after the time-out.
    app::WindowRouter::Reply late;
    router.route([&late](app::WindowRouter::Reply reply) { late = std::move(reply); });
    // Stops one millisecond short, so the next step shows that the time-out fires exactly at the
    // limit and not before.
    clock.advance(app::WindowRouter::kDefinitionTimeoutMs - 1);
    EXPECT_EQ(routed.size(), 0);
    clock.advance(1);
    ASSERT_EQ(routed.size(), 1);
    EXPECT_EQ(routed[0][0].value<WindowKind>(), WindowKind::Main);
    // A definition that arrives after the time-out changes nothing.
    late(app::WindowDefinition{1, R"({"w":"pip"})"});
    EXPECT_EQ(routed.size(), 1);
}

TEST(WindowRouting, MissingDefinitionIsTheMainWindow)
{
    app::WindowRouter router;
    QSignalSpy routed(&router, &app::WindowRouter::routed);
    // nullopt means that the query did answer but has no definition, so the result comes at once
    // without the time-out.
    router.route([](app::WindowRouter::Reply reply) { reply(std::nullopt); });
    ASSERT_EQ(routed.size(), 1);
    EXPECT_EQ(routed[0][0].value<WindowKind>(), WindowKind::Main);
}
