/*
 * Checks the small text rules around people and links: bringing handles to one form, finding
 * invite and profile links in text, writing links for the configured host, and deriving initials
 * and colours from a name. Writing and finding are tested against each other, and the gradient
 * text made for a name is passed to the CSS reader that has to understand it.
 */
#include "util/Css.h"
#include "util/Handles.h"
#include "util/Identity.h"
#include "util/InviteLinks.h"
#include "util/ServiceHost.h"

#include <gtest/gtest.h>

using namespace util;

namespace {

TEST(Handles, BareFormAndComparison)
{
    // Leading at signs go, full-width ones and those with spaces between them included; one inside
    // the handle stays.
    EXPECT_EQ(bareHandle(QStringLiteral("  @@anna ")), QStringLiteral("anna"));
    EXPECT_EQ(bareHandle(QStringLiteral("@ @anna")), QStringLiteral("anna"));
    EXPECT_EQ(bareHandle(QStringLiteral("\uFF20\uFF20anna")), QStringLiteral("anna"));
    EXPECT_EQ(bareHandle(QStringLiteral("@")), QString());
    EXPECT_EQ(bareHandle(QStringLiteral("an@na")), QStringLiteral("an@na"));
    // An empty handle stays empty instead of turning into a lone "@".
    EXPECT_EQ(atHandle(QString()), QString());
    EXPECT_EQ(atHandle(QStringLiteral(" anna")), QStringLiteral("@anna"));
    EXPECT_TRUE(sameHandle(QStringLiteral("@Anna"), QStringLiteral("anna")));
    EXPECT_TRUE(sameHandle(QString(), QStringLiteral(" @ ")));
    EXPECT_FALSE(sameHandle(QStringLiteral("anna"), QStringLiteral("anna2")));
}

TEST(Handles, UniqueKeepsFirstSpelling)
{
    // Duplicates are found by the bare form without regard to case, the first spelling is kept,
    // and empty handles are dropped.
    const QStringList list{QStringLiteral("Anna"), QStringLiteral("@anna"), QString(), QStringLiteral("Bob")};
    EXPECT_EQ(uniqueHandles(list), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bob")}));
    EXPECT_EQ(extraHandlesCaption(list), QStringLiteral("@Anna, @Bob"));
    EXPECT_EQ(extraHandlesCaption({QStringLiteral("@"), QString()}), QString());
}

struct SlugCase
{
    QString text;
    std::optional<QString> slug;
};

TEST(InviteLinks, FindsSlugOnKnownHostsOnly)
{
    const QString longSlug(70, u'a');
    // Schemes and hosts match in either case, but the slug keeps its own. It ends at the first
    // character that does not fit, as at "!", needs three characters ("ab" is refused) and is cut
    // at 64.
    const std::vector<SlugCase> cases{
        {QStringLiteral("join us: TALVIK://JOIN/abc_123 now"), QStringLiteral("abc_123")},
        {QStringLiteral("talvik://join/ab"), std::nullopt},
        {QStringLiteral("https://evil.example/abcdef"), std::nullopt},
        {QStringLiteral("https://talvik.chat/abcdef"), QStringLiteral("abcdef")},
        {QStringLiteral("HTTP://WWW.TALVIK.APP/xyz!"), QStringLiteral("xyz")},
        {QStringLiteral("app.zelmor.chat/Room_1"), QStringLiteral("Room_1")},
        {QStringLiteral("https://") + talvikGrpcHost() + QStringLiteral("/room42"), QStringLiteral("room42")},
        {QStringLiteral("evil-talvik.chat/abc"), QStringLiteral("abc")}, // unanchored, as the renderer expects
        {QStringLiteral("talvikXchat/abcdef"), std::nullopt}, // dots match only dots
        {QStringLiteral("talvik://join/") + longSlug, QString(64, u'a')},
        {QStringLiteral("talvik://join/\u212A\u212A\u212A"), std::nullopt}, // Kelvin signs are not "K"
        {QString(), std::nullopt},
    };
    for (const SlugCase &c : cases)
        EXPECT_EQ(talvikSlugIn(c.text), c.slug) << c.text.toStdString();
}

TEST(InviteLinks, AProfileLinkIsTheWholeTextAndNamesOneUser)
{
    // Outer white space and a closing slash are tolerated, other text around the id is not. An id
    // of 65 characters is refused, not cut like a join slug, since a shortened id could name
    // another user.
    const std::vector<SlugCase> cases{
        {QStringLiteral("talvik://user/u2"), QStringLiteral("u2")},
        {QStringLiteral("  TALVIK://USER/staff_admin/\n"), QStringLiteral("staff_admin")},
        {QStringLiteral("talvik://user/"), std::nullopt},
        {QStringLiteral("talvik://user/u2/../u3"), std::nullopt},
        {QStringLiteral("talvik://user/u2?x=1"), std::nullopt},
        {QStringLiteral("see talvik://user/u2"), std::nullopt},
        {QStringLiteral("talvik://user/") + QString(65, u'a'), std::nullopt},
        {QStringLiteral("talvik://join/u2abc"), std::nullopt},
    };
    for (const SlugCase &c : cases)
        EXPECT_EQ(talvikUserIdIn(c.text), c.slug) << c.text.toStdString();
}

TEST(InviteLinks, WrittenLinksUseTheConfiguredHost)
{
    EXPECT_EQ(talvikLinkHost(), talvikGrpcHost());
    EXPECT_EQ(serverHttpBase(), QStringLiteral("https://") + talvikGrpcHost());
    EXPECT_EQ(talvikLink(QStringLiteral("abc")), QStringLiteral("https://%1/abc").arg(talvikGrpcHost()));
    EXPECT_EQ(talvikLinkShort(QStringLiteral("abc")), talvikGrpcHost() + QStringLiteral("/abc"));
    EXPECT_EQ(talvikSlugIn(talvikLink(QStringLiteral("round_trip"))), QStringLiteral("round_trip"));
}

TEST(InviteLinks, PreTestNeverMissesARecognisedHost)
{
    QStringList hosts = talvikFixedHosts();
    hosts.append(talvikLinkHost());
    // The quick check may pass text without a link, but a miss would hide a real one; upper case
    // makes sure that spelling does not matter.
    for (const QString &host : hosts) {
        EXPECT_TRUE(mightContainTalvikLink(QStringLiteral("x ") + host.toUpper() + QStringLiteral("/abc")))
            << host.toStdString();
    }
    EXPECT_TRUE(mightContainTalvikLink(QStringLiteral("Talvik://join/abc")));
    EXPECT_FALSE(mightContainTalvikLink(QStringLiteral("hello there")));
}

TEST(Identity, PaletteInitialsAndLight)
{
    const Identity empty = displayFor(QString());
    EXPECT_EQ(identityPaletteIndex(QString()), 0);
    EXPECT_EQ(empty.initials, QStringLiteral("?"));
    EXPECT_EQ(empty.light, QStringLiteral("#b7a5ff"));
    EXPECT_EQ(empty.gradient, QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)"));
    EXPECT_EQ(Css::linear(empty.gradient).colors.size(), 2);

    // The palette index is the byte sum modulo 7: 65 + 110 + 110 + 97 = 382, and 382 % 7 = 4.
    EXPECT_EQ(identityPaletteIndex(QStringLiteral("Anna")), 4); // bytes sum to 382
    EXPECT_EQ(displayFor(QStringLiteral("Anna")).light, QStringLiteral("#ffa5ca"));
    EXPECT_EQ(identityPaletteIndex(QStringLiteral(" Anna")), (382 + 32) % 7); // not trimmed

    // The light shade lies 45 % of the way to white: 0x7C is 124, and 124 + 131 * 0.45 = 182.95
    // gives 183, or 0xb7.
    const std::pair<const char *, const char *> lights[]
        = {{"#7C5CFF", "#b7a5ff"}, {"#C05CFF", "#dca5ff"}, {"#5C8CFF", "#a5c0ff"}, {"#FF8A5C", "#ffbfa5"},
            {"#FF5C9E", "#ffa5ca"}, {"#5CC8FF", "#a5e1ff"}, {"#34D399", "#8fe7c7"}};
    for (const auto &[a, light] : lights)
        EXPECT_EQ(identityLighten(QLatin1String(a)), QLatin1String(light)) << a;

    EXPECT_EQ(identityInitials(QStringLiteral("a")), QStringLiteral("A"));
    // Several words give the first letters of the first and last one; a single word gives its
    // first two letters.
    EXPECT_EQ(identityInitials(QStringLiteral("  ivan  petrov   sidorov ")), QStringLiteral("IS"));
    EXPECT_EQ(identityInitials(QStringLiteral("анна")), QStringLiteral("АН"));
    // Characters outside the basic plane take two UTF-16 units and must be counted as one, or an
    // emoji would be cut in half.
    EXPECT_EQ(
        identityInitials(QStringLiteral("\U0001F600\U0001F600\U0001F600")), QStringLiteral("\U0001F600\U0001F600"));
    EXPECT_EQ(identityInitials(QStringLiteral("\U0001F600x y")), QStringLiteral("\U0001F600Y"));
}

} // namespace
