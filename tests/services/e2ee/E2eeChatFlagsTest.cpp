/*
 * Checks that refreshing a chat's flag signals only when the stored answer differs, and that a
 * lookup which throws stores nothing, signals nothing and logs one line.
 */
#include "services/e2ee/E2eeChatFlags.h"
#include "support/FakeConsole.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using services::E2eeChatFlags;

TEST(E2eeChatFlagsTest, NotifiesOnlyOnChange)
{
    E2eeChatFlags flags;
    QSignalSpy changed(&flags, &E2eeChatFlags::changed);
    bool answer = false;
    const auto activeFor = [&](QString) -> QCoro::Task<bool> { co_return bool(answer); };
    QCoro::waitFor(flags.refresh(QStringLiteral("dm_a_b"), activeFor));
    EXPECT_EQ(flags.flag(QStringLiteral("dm_a_b")), false);
    // The first answer is false and still signals: going from unknown to a known false counts as a
    // change.
    EXPECT_EQ(changed.size(), 1);
    QCoro::waitFor(flags.refresh(QStringLiteral("dm_a_b"), activeFor));
    EXPECT_EQ(changed.size(), 1);
    answer = true;
    QCoro::waitFor(flags.refresh(QStringLiteral("dm_a_b"), activeFor));
    EXPECT_EQ(changed.size(), 2);
}

TEST(E2eeChatFlagsTest, FailureLeavesTheMapWithOneLine)
{
    testsupport::FakeConsole console;
    E2eeChatFlags flags;
    QSignalSpy changed(&flags, &E2eeChatFlags::changed);
    QCoro::waitFor(flags.refresh(QStringLiteral("c"), [](QString) -> QCoro::Task<bool> {
        throw std::runtime_error("offline");
        // Never reached, but co_return makes the lambda a coroutine, so the exception comes out
        // when the task is awaited and not at the call.
        co_return true;
    }));
    EXPECT_EQ(flags.flag(QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(console.linesStartingWith(QStringLiteral("[E2eeChatFlags]")),
        QStringList{QStringLiteral("[E2eeChatFlags] refresh failed: offline")});
}
