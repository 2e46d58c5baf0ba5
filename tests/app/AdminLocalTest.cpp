// The administration pages of the real main window against the real local service: Anna opens the seeded
// group's info from its header and runs the group from the pages inside it (default permissions, an admin
// without the pin right, a restriction, a ban and its lifting, the recent actions, the group's description,
// the transfer of ownership with two taps), and makes a new group with Boris.
#include "LocalAppHarness.h"
#include "services/AdminOperations.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/admin/AdminState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "support/QmlHarness.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Drives a real window by tapping and typing into named items, then checks the outcome either
// through a second, windowless session on the same service or in the window's own state. A tap's
// effect arrives later, so most checks poll with QTest::qWaitFor, which keeps the event loop
// running meanwhile. Each test starts and seeds its own LocalService before an app or client uses
// it. Inside a test the steps build on one another, so their order matters.
const QString kGroup = QStringLiteral("g4");

// Asks the service as the given session, so myRole and myRights are that user's own. It blocks
// until the answer comes; a failed call yields a default-constructed state instead of ending the
// test.
model::ChatAdminState adminStateOf(localtest::Session &s)
{
    const auto got = QCoro::waitFor(s.client->admin().getChatAdminState(kGroup));
    return got.ok() ? *got.value : model::ChatAdminState{};
}

// Looks in the window's own store, not at the service, so callers poll it until an update lands.
// Null means either that the group's member list isn't loaded or that the id isn't in it. The
// pointer leads into the list: use it at once and look it up again on the next poll.
const model::ChatMember *memberOf(LocalApp &app, const QString &id)
{
    const auto &lists = app.appState().chatStore()->members();
    const auto it = lists.constFind(kGroup);
    if (it == lists.cend())
        return nullptr;
    for (const auto &m : *it)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Clicks the named item inside the named container (a list row's action, say).
void clickIn(LocalApp &app, const QString &container, const QString &name)
{
    // ASSERT returns from this helper only; the failure is recorded and the calling test goes on
    // to its next statement.
    QQuickItem *box = app.find(container);
    ASSERT_TRUE(box) << container.toStdString();
    // Searching under the container matters because rows can repeat an action's name; a search of
    // the whole window could hit another row.
    QQuickItem *it = findItem(box, name);
    ASSERT_TRUE(it) << name.toStdString();
    app.click(it);
}

} // namespace

TEST(AdminLocal, AnnaRunsTheGroupFromItsPages)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    // Boris has no window here: his session shows what the service really stored, whatever Anna's
    // pages display.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    state::AdminState &admin = *anna.appState().admin();

    // The group's header opens its info; the administration pages open inside it.
    ASSERT_TRUE(anna.openChat(kGroup));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("headerTitle")));
    ASSERT_TRUE(anna.find(QStringLiteral("chatInfoModal")));
    ASSERT_TRUE(anna.find(QStringLiteral("infoPage")));

    // Members may no longer pin.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("infoRow_permissions")));
    // A zero wait: the card must still be there right now, not reappear later.
    EXPECT_TRUE(anna.find(QStringLiteral("chatInfoModal"), 0)) << "the page is shown in the info card";
    ASSERT_TRUE(QTest::qWaitFor([&] { return admin.chatInfoView() == QStringLiteral("permissions"); }, 5000));
    // The tap below flips the switch, so it must first show the loaded value, on. Tapped earlier,
    // it could end up in the wrong position.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return anna.find(QStringLiteral("perm_64"))
                && anna.find(QStringLiteral("perm_64"))->property("value").toBool();
        },
        5000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("perm_64")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("savePermissions")));
    // Bit 64 alone is tested: permissions of 127 would become 63, and 63 & 64 is 0. The other bits
    // may hold anything.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (adminStateOf(*boris).defaultPerms & 64) == 0; }, 5000));

    // Boris an admin without the pin right: the service refuses his pin.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("infoRow_members")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("memberMenu_u2")));
    clickIn(anna, QStringLiteral("memberActions_u2"), QStringLiteral("actionRights"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("right_8")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("saveRights")));
    // Waiting for the role comes first, since the rights read next mean something only once the
    // promotion is stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return adminStateOf(*boris).myRole == QStringLiteral("admin"); }, 5000));
    EXPECT_EQ(adminStateOf(*boris).myRights & 8, 0);
    // Boris needs a message to pin, and its id is dereferenced below, hence the ASSERT on both.
    const auto sent = boris->send(kGroup, QStringLiteral("Правила"));
    ASSERT_TRUE(sent && sent->id);
    // Both ways to the pin right are closed by now: members lost it by default, and his admin
    // rights lack bit 8.
    EXPECT_FALSE(QCoro::waitFor(boris->client->chats().pinMessage(kGroup, *sent->id)).ok());

    // Vera restricted for a day, then banned and let back in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return admin.chatInfoView() == QStringLiteral("members"); }, 5000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("memberMenu_u3")));
    clickIn(anna, QStringLiteral("memberActions_u3"), QStringLiteral("actionRestrict"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("segment0")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("restrictButton")));
    // Any nonzero end time counts as restricted; the exact length isn't checked.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *vera = memberOf(anna, QStringLiteral("u3"));
            return vera && vera->restrictedUntil != 0;
        },
        5000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("memberMenu_u3")));
    clickIn(anna, QStringLiteral("memberActions_u3"), QStringLiteral("actionBan"));
    // A banned member may vanish from the list or stay in it with the role "banned"; either is
    // accepted. The null test must come first.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *vera = memberOf(anna, QStringLiteral("u3"));
            return !vera || vera->role == QStringLiteral("banned");
        },
        5000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("backButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("infoRow_banned")));
    QQuickItem *banned = anna.find(QStringLiteral("banned_u3"), 5000);
    ASSERT_TRUE(banned);
    clickIn(anna, QStringLiteral("banned_u3"), QStringLiteral("unban"));
    // Vera was the only one banned, so lifting her ban must leave the empty-list notice.
    EXPECT_TRUE(anna.find(QStringLiteral("nobodyBanned"), 5000));

    // The recent actions list each step.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("backButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("infoRow_recent")));
    EXPECT_EQ(admin.chatInfoView(), QStringLiteral("recent"));
    // Five is one entry for each kind of change made so far. The chat id is compared as well, so
    // that entries loaded for another chat don't count.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return admin.recentActionsChatId() == kGroup && admin.recentActions().size() >= 5; }, 5000));
    QStringList codes;
    for (const auto &e : admin.recentActions())
        codes << e.action;
    // Only presence is checked, not order or number, so extra entries do no harm.
    for (const char *code : {"perms_change", "promote", "restrict", "ban", "unban"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
    EXPECT_TRUE(anna.find(QStringLiteral("action0"), 5000));

    // The pencil edits the group's description.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("backButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("editInfoButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("descriptionField")));
    anna.type(QStringLiteral("Все трое"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("saveInfo")));
    // Contains, not equals, because the typing may add to a description already in the field.
    // Until Boris's list has the group and the new text, the poll sees false and tries again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const model::Chat &c : boris->chats())
                if (c.id == kGroup)
                    return c.description.contains(QStringLiteral("Все трое"));
            return false;
        },
        5000));
    // The members row tapped next is on the info page, so the editor has to close first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return admin.chatInfoView() == QStringLiteral("info"); }, 5000));

    // Ownership to Boris, with two taps.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("infoRow_members")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("memberMenu_u2")));
    clickIn(anna, QStringLiteral("memberActions_u2"), QStringLiteral("actionRights"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("transferButton")));
    // Read between the two taps: a transfer on the first one would already show Boris as owner.
    EXPECT_EQ(adminStateOf(*boris).myRole, QStringLiteral("admin")) << "one tap only asks";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("transferButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return adminStateOf(*boris).myRole == QStringLiteral("owner"); }, 5000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// "Отключить звонки" set by the owner: a member's header drops its call buttons, and shows them again once calls
// are allowed.
TEST(AdminLocal, CallsTurnedOffTakeTheCallButtonsFromAMembersHeader)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kGroup));
    // The button must be seen first, or its later absence would prove nothing.
    ASSERT_TRUE(boris.find(QStringLiteral("headerCall"), 8000));

    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "turned off" : "allowed again");
        // The call takes a whole settings object, so historyVisible is set alike in both passes
        // and only callsDisabled differs.
        services::ChatSettings settings;
        settings.callsDisabled = off;
        settings.historyVisible = true;
        ASSERT_TRUE(QCoro::waitFor(anna->client->admin().setChatSettings(kGroup, settings)).ok());
        // One condition serves both passes: with off true it holds once the button is gone, with
        // off false once it is found again.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (boris.find(QStringLiteral("headerCall"), 0) == nullptr) == off; }, 15000));
        // A closed chat would have no call button either, so the group must still be the open one.
        EXPECT_EQ(boris.appState().nav()->active(), kGroup);
    }
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

TEST(AdminLocal, ANewGroupWithBorisFromTheDialog)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().nav()->openNewGroup();
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("newChatName")));
    anna.type(QStringLiteral("Совет"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("pickerQuery")));
    anna.type(QStringLiteral("boris"));
    // The result row appears only after the search has answered, hence the wait before the tap.
    QQuickItem *pick = anna.find(QStringLiteral("pick_u2"), 5000);
    ASSERT_TRUE(pick);
    anna.click(pick);
    // The chip shows that the pick was taken before the group is created.
    ASSERT_TRUE(anna.find(QStringLiteral("chip_u2")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("createButton")));
    // An empty modal name means the dialog has closed; only then is the active chat read as the
    // new group.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->modal().isEmpty(); }, 5000));
    const QString made = anna.appState().chatStore()->active();
    const model::Chat *chat = anna.appState().chatStore()->find(made);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->name, QStringLiteral("Совет"));
    // Two members: Anna, who creates the group, and Boris, the one pick.
    EXPECT_EQ(chat->memberCount, 2);
    EXPECT_EQ(anna.appState().toast(), QStringLiteral("Группа «Совет» создана"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
