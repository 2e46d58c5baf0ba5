// The staff panel's address: the single sign-on code travels percent-encoded in the fragment only, and the
// result passes the outside-link filter.
#include "features/moderation/ModerationSession.h"
#include "services/SafeUri.h"

#include <gtest/gtest.h>

TEST(StaffPanel, CodeGoesIntoTheFragment)
{
    const QString base = QStringLiteral("https://zelmor.example");
    struct Row
    {
        QString code, address;
    };
    const std::vector<Row> rows = {
        {"42", "https://zelmor.example/admin/panel#sso=42"},
        {"a b&c=d/e", "https://zelmor.example/admin/panel#sso=a%20b%26c%3Dd%2Fe"},
    };
    for (const Row &r : rows) {
        const QString address = moderation::ModerationSession::staffPanelAddress(base, r.code);
        EXPECT_EQ(address, r.address);
        const auto url = services::safeExternalUri(address);
        ASSERT_TRUE(url);
        EXPECT_TRUE(url->query().isEmpty());
        EXPECT_EQ(url->path(), QStringLiteral("/admin/panel"));
    }
}
