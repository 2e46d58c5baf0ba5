// The blocked users read from the service: a good answer replaces the set, a failed read keeps it.
#include "AppStateFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

TEST_F(AppStateTest, FailedBlockListReadKeepsThePreviousSet)
{
    std::optional<QStringList> answer = QStringList{QStringLiteral("u7"), QStringLiteral("u8")};
    app->blocks()->setCalls({}, [&answer]() -> QCoro::Task<std::optional<QStringList>> { co_return answer; });
    wait(app->blocks()->loadBlocked());
    EXPECT_TRUE(app->blocks()->isBlocked(QStringLiteral("u7")));
    EXPECT_EQ(app->blocks()->blockedIds().size(), 2);
    answer.reset();
    wait(app->blocks()->loadBlocked());
    EXPECT_EQ(app->blocks()->blockedIds().size(), 2);
    answer = QStringList{QStringLiteral("u8")};
    wait(app->blocks()->loadBlocked());
    EXPECT_EQ(app->blocks()->blockedIds(), QStringList{QStringLiteral("u8")});
}
