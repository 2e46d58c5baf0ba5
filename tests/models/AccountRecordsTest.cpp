/*
 * Checks small value records for accounts, invites, activities, calls and staff cases: which keys
 * they write, what they default to and where their yes-or-no questions change their answer. Each
 * test builds its own records and shares nothing with the others, so they can run in any order.
 * Most questions about time take the moment as an argument, which lets a test land exactly on a
 * limit.
 */
#include "models/Activity.h"
#include "models/AuthUser.h"
#include "models/CallState.h"
#include "models/DeskCase.h"
#include "models/DetectedApp.h"
#include "models/GuildSnapshot.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"
#include "models/LinkPreview.h"
#include "models/MessageHit.h"

#include <gtest/gtest.h>

using model::Json;

TEST(AuthUser, KeysAndCopyWith)
{
    model::AuthUser user;
    user.id = QStringLiteral("u1");
    // A user with little set writes 14 keys. The five fields filled in below add one key each,
    // which gives the 19 names expected further down.
    EXPECT_EQ(user.toJson().size(), 14u);
    user.staffMask = 3;
    user.verified = true;
    user.usernames = {QStringLiteral("second")};
    user.writeUntil = 1;
    // A negative value still counts as set: banUntil appears in the key list, so only its default
    // is left out.
    user.banUntil = -1;
    std::vector<std::string> keys;
    const Json json = user.toJson();
    for (const auto &item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
        (std::vector<std::string>{"id", "name", "email", "avatar", "initials", "totpEnabled", "isAdmin", "staffMask",
            "bio", "username", "avatarUrl", "bannerUrl", "collectible", "banner", "profileAccent", "verified",
            "usernames", "writeUntil", "banUntil"}));
    // The change set names one field, and the list it does not mention has to come through the
    // copy intact.
    const model::AuthUser changed = user.copyWith({.totpEnabled = true});
    EXPECT_TRUE(changed.totpEnabled);
    EXPECT_EQ(changed.usernames, user.usernames);
    EXPECT_EQ(user.copyWith({}), user);
}

TEST(InviteLink, Usable)
{
    struct Case
    {
        qint64 expiresAt, usageLimit, uses;
        bool revoked, usable;
    };
    const qint64 now = 1'700'000'000'000;
    // Zero means no limit, both for expiry and for usage: 1000 uses against a limit of 0 still
    // pass. A limit is used up when uses equals it, so 3 of 3 fails and 2 of 3 passes. Expiry is
    // exclusive: a link expiring exactly at now is already dead, and one unit later it works.
    // Revoking overrides everything else.
    const Case cases[] = {
        {0, 3, 3, false, false},
        {0, 3, 2, false, true},
        {0, 0, 1000, false, true},
        {now - 1, 0, 0, false, false},
        {now, 0, 0, false, false},
        {now + 1, 5, 0, false, true},
        {0, 0, 0, true, false},
    };
    for (const Case &c : cases) {
        const model::InviteLink link{QStringLiteral("t"), c.expiresAt, c.usageLimit, c.uses, c.revoked};
        EXPECT_EQ(link.usableAt(now), c.usable) << c.expiresAt << " " << c.usageLimit << " " << c.uses;
    }
    // This form takes no moment, so the expiry of 1 is chosen to be long past on a normally set
    // clock.
    EXPECT_FALSE((model::InviteLink{QStringLiteral("t"), 1, 0, 0, false}).usable());
}

TEST(Activity, SameAsIgnoresArtEndAndAction)
{
    model::Activity a{QStringLiteral("listening"), QStringLiteral("Spotify"), QStringLiteral("Song"),
        QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("art1"), 1000, 5000, QStringLiteral("x")};
    model::Activity b = a;
    b.art = QStringLiteral("art2");
    b.endsAt = 6000;
    b.actionUri.clear();
    EXPECT_TRUE(a.sameAs(b));
    // One unit of difference in the start is enough to make it another activity, while the end may
    // move freely.
    b.startedAt = 1001;
    EXPECT_FALSE(a.sameAs(b));
    EXPECT_TRUE(a.isMedia() && a.isListening());
    a.kind = QStringLiteral("playing");
    EXPECT_FALSE(a.isMedia());
    // An empty kind belongs to no group, so neither question may treat it as a default.
    a.kind.clear();
    EXPECT_FALSE(a.isMedia() || a.isPlaying());
}

TEST(DetectedApp, DefaultsToEnabled)
{
    // An empty object is accepted, and the missing flag reads as true instead of the usual false.
    // A flag of the wrong type refuses the whole record.
    const std::optional<model::DetectedApp> app = model::DetectedApp::fromJson(Json::object());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->enabled);
    EXPECT_EQ(app->toJson().dump(), R"({"id":"","name":"","art":"","enabled":true})");
    EXPECT_FALSE(app->copyWith(false).enabled);
    EXPECT_FALSE(model::DetectedApp::fromJson(Json::parse(R"({"enabled":"no"})")));
}

TEST(PlainRecords, Defaults)
{
    const model::CallState call;
    EXPECT_EQ(call.phase, QStringLiteral("outgoing"));
    EXPECT_EQ(call.sec, 0);
    EXPECT_EQ(call.connectedAt, 0);
    EXPECT_FALSE(call.muted);
    EXPECT_TRUE(call.participants.isEmpty());
    model::LinkPreview preview;
    EXPECT_FALSE(preview.isTalvik());
    preview.kind = QStringLiteral("talvik");
    EXPECT_TRUE(preview.isTalvik());
}

TEST(StaffDesk, DeskRecords)
{
    model::DeskParty p;
    p.name = QStringLiteral("  Anna ");
    // A username that is only the at sign counts as none, so the trimmed name is used. Once text
    // follows the sign, the username wins over the name.
    p.username = QStringLiteral("@");
    EXPECT_EQ(p.label(), QStringLiteral("Anna"));
    p.username = QStringLiteral(" @@anna");
    EXPECT_EQ(p.label(), QStringLiteral("@@anna"));
    p.username.clear();
    p.name.clear();
    EXPECT_EQ(p.label(), QString());

    model::DeskCase c;
    c.claimedBy = QStringLiteral("m1");
    c.claimedUntil = 2000;
    // A claim ends at claimedUntil itself: 1999 is inside a claim until 2000, and 2000 is outside.
    EXPECT_TRUE(c.claimedNow(1999));
    EXPECT_FALSE(c.claimedNow(2000));
    c.status = QStringLiteral("closed");
    EXPECT_FALSE(c.claimedNow(1000));
    // The closed status is removed first, so it cannot be the reason for the last refusal; here
    // nobody holds the claim.
    c.status.clear();
    c.claimedBy.clear();
    EXPECT_FALSE(c.claimedNow(1000));
}
