/*
 * Checks that a list of gains can be written into a link and read back, and that a malformed link
 * is refused as a whole.
 */
#include "util/EqShare.h"

#include <gtest/gtest.h>

using util::EqGains;

TEST(EqShare, ParsesOnlyWellFormedLinks)
{
    struct Case
    {
        const char *text;
        std::optional<EqGains> gains;
    };
    // Gains are capped at 12, those past the tenth are dropped, and the last g wins, even an empty
    // one. The on value is not needed, but one unreadable gain refuses the link.
    const Case cases[] = {
        {"   talvik://eq?on=1&g=20,-3.5", EqGains{12, -3.5}},
        {"talvik://eq?on=0&g=1,2", EqGains{1, 2}},
        {"talvik://eq?g=1,2,3,4,5,6,7,8,9,10,11,12", EqGains{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"talvik://eq?g=1,,2", std::nullopt},
        {"talvik://eq?g=1,x", std::nullopt},
        {"talvik://eq?g=1,nan", std::nullopt},
        {"talvik://eq?g=1,inf", std::nullopt},
        {"talvik://eq?g=-infinity,1", std::nullopt},
        {"talvik://eq?g=1,2&on=1&g=3", EqGains{3}},
        {"talvik://eq?g=1,2&g=", std::nullopt},
        {"talvik://eq?g=", std::nullopt},
        {"talvik://eq?on=1", std::nullopt},
        {"https://eq?g=1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(util::parseEqShare(QString::fromLatin1(c.text)), c.gains) << c.text;
}

TEST(EqShare, LinkRoundTripsWithOneDecimal)
{
    // One decimal is kept, so -3.25 comes back as -3.3 and 0.04 as 0.
    const EqGains gains{12, -3.25, 0, 0, 0, 0, 0, 0, 0, 0.04};
    const QString link = util::eqShareText(true, gains);
    EXPECT_EQ(link, QStringLiteral("talvik://eq?on=1&g=12.0,-3.3,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0"));
    EXPECT_EQ(util::parseEqShare(link), (EqGains{12, -3.3}));
    EXPECT_TRUE(util::eqShareText(false, {}).startsWith(QStringLiteral("talvik://eq?on=0&")));
}
