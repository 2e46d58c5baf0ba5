// The administration pages and dialogs in a real window over an application state whose service calls are
// answered from memory, driven by mouse events: the members page's "⋯" rules, the rights and permission
// pages' starting masks and what they save, the invite cards, the settings page's loaded values, the
// banned page keyed by chat, one join per press, a new group's member count, and the staff administration
// host's failure text.
#include "AppStateFixture.h"
#include "FakeAdmin.h"
#include "features/admin/ComposeForm.h"
#include "features/admin/UserPickerModel.h"
#include "features/common/AppEnv.h"
#include "state/admin/AdminState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "util/InviteLinks.h"
#include "widgets/ViewEnv.h"

#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixture with three chats seen by the user u1: the group g1 owned by u9, and the channel c1 and
// group g2 owned by u1. A test fills the store and the fake service through cacheAdmin() and
// cacheMembers(), builds a page with showPages() or load(), presses items by object name, and then
// reads the fake's call log or the state. Members are destroyed in reverse order, so root goes
// before the window and the engine it depends on.
class AdminViews : public AppStateTest
{
protected:
    FakeAdmin admin;
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        // The base fixture has to run first, because app is used from the next line on. The engine
        // gets app at the end, before a test builds its first component.
        AppStateTest::SetUp();
        app->admin()->setBackend(&admin);
        model::Chat g = chat(QStringLiteral("g1"), {}, true);
        g.kind = QStringLiteral("group");
        g.ownerId = QStringLiteral("u9");
        model::Chat c = chat(QStringLiteral("c1"), {}, true);
        c.kind = QStringLiteral("channel");
        c.ownerId = QStringLiteral("u1");
        model::Chat mine = chat(QStringLiteral("g2"), {}, true);
        mine.kind = QStringLiteral("group");
        mine.ownerId = QStringLiteral("u1");
        loadChats({g, c, mine});
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
    }
    void TearDown() override
    {
        // The page goes while the engine and app still exist, and pending events run before the
        // warnings are read, so a warning raised during the page's removal fails the test as well.
        // The fake is taken out of app because it is a member of this class and is destroyed
        // before the base fixture's members.
        root.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        app->admin()->setBackend(nullptr);
        AppStateTest::TearDown();
    }

    // The defaults describe an ordinary, unrestricted member. A non-zero restricted makes the
    // restriction page treat the member as restricted, and perms is then the mask it starts from.
    static model::ChatMember member(
        const char *id, const char *role, qint64 rights = 0, qint64 restricted = 0, qint64 perms = 0)
    {
        model::ChatMember m;
        m.id = QString::fromLatin1(id);
        m.name = QStringLiteral("Name ") + m.id;
        m.role = QString::fromLatin1(role);
        m.adminRights = rights;
        m.restrictedUntil = restricted;
        m.perms = perms;
        return m;
    }
    // Writes the same state to the fake and to the store, so that the page's data and the fake's
    // agree. The fake's state is one value and not one per chat, so the last call wins. The map is
    // changed directly, which is why peopleChanged() follows by hand; an open page then updates
    // after settle().
    void cacheAdmin(const QString &chatId, const QString &role, qint64 rights, qint64 defaults)
    {
        model::ChatAdminState s;
        s.myRole = role;
        s.myRights = rights;
        s.defaultPerms = defaults;
        admin.state = s;
        app->chatStore()->adminStates().insert(chatId, s);
        app->chatStore()->peopleChanged();
    }
    void cacheMembers(const QString &chatId, std::vector<model::ChatMember> members)
    {
        // The copy for the fake must come before the move, which leaves the argument without its
        // contents. As with the state, the fake holds a single list, that of the last chat cached.
        admin.memberList = members;
        app->chatStore()->members().insert(chatId, std::move(members));
        app->chatStore()->peopleChanged();
    }

    // The pages of a chat on the given page.
    void showPages(const QString &chatId, const QString &page, const QString &memberId = {})
    {
        // Both values are set before the component is created, so the page starts on the right
        // view and member. Leaving out memberId clears the member chosen by an earlier call in the
        // same test.
        app->admin()->setChatInfoMemberId(memberId);
        app->admin()->setChatInfoView(page);
        load(QStringLiteral("ChatAdminPages.qml"), {{QStringLiteral("chatId"), chatId}});
    }
    // Can be called several times in a test: the new item is created first, then reset() destroys
    // the one before. An ASSERT in this helper ends only the helper, and the test goes on with the
    // failure recorded.
    void load(const QString &file, const QVariantMap &props = {})
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Admin/qml/") + file));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(props)));
        ASSERT_TRUE(root);
        window.resize(440, 720);
        // setParentItem() puts the item into the window's scene but does not hand over its
        // lifetime, which stays with root.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(440, 720));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // Several passes, because handling one event can post others. No time is waited for, so
    // whatever depends on a timer, a gate or the next frame needs spinUntil() or qWaitFor()
    // instead.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    // An item that was never built counts as not shown, like one that is hidden or collapsed to no
    // height. A false result therefore does not prove that the name exists; a misspelled name
    // gives it too.
    bool shown(const QString &name) const
    {
        QQuickItem *it = find(name);
        return it && it->isVisible() && it->height() > 0;
    }
    void click(const QString &name)
    {
        QQuickItem *it = find(name);
        ASSERT_TRUE(it) << name.toStdString();
        ASSERT_TRUE(it->isVisible()) << name.toStdString();
        // The press goes through the window at the item's centre, so it lands on whatever lies
        // there. An item that is not yet placed, or lies outside the 440 by 720 window, would not
        // get it.
        const QPoint p = it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, p);
        settle();
    }
    // The fake logs each call as text, the method name first and then its arguments, such as
    // "banMember g1 u4". Filtering by the start leaves out the reloads that may stand between the
    // calls a test is about.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : admin.calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};

} // namespace

TEST_F(AdminViews, MembersMenuIsNeverForOneselfOrTheOwnerAndOneRowOpens)
{
    // The user is an administrator with right 4 only, which is enough for the "⋯" on a member and
    // on another administrator. u9 shows that the owner is known by the chat's ownerId, set in
    // SetUp(), and not by the role in the list.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("admin"), 4, 0);
    // u9 owns the chat but is listed as an admin; u1 is the user.
    cacheMembers(QStringLiteral("g1"),
        {member("u9", "admin", 31), member("u1", "admin", 4), member("u3", "member"), member("u4", "admin", 8)});
    showPages(QStringLiteral("g1"), QStringLiteral("members"));
    struct Row
    {
        const char *id;
        bool menu;
    };
    for (const Row &r : {Row{"u9", false}, Row{"u1", false}, Row{"u3", true}, Row{"u4", true}})
        EXPECT_EQ(shown(QStringLiteral("memberMenu_") + QLatin1String(r.id)), r.menu) << r.id;

    click(QStringLiteral("memberMenu_u3"));
    EXPECT_TRUE(shown(QStringLiteral("memberActions_u3")));
    click(QStringLiteral("memberMenu_u4"));
    EXPECT_FALSE(shown(QStringLiteral("memberActions_u3"))) << "one action row open";
    EXPECT_TRUE(shown(QStringLiteral("memberActions_u4")));

    // A ban runs at once, without a confirmation, and reloads what the page shows.
    admin.calls.clear();
    // Looked up inside u4's action row and not in the whole window, so that the button pressed is
    // certain to be the one for u4.
    QQuickItem *ban = findItem(find(QStringLiteral("memberActions_u4")), QStringLiteral("actionBan"));
    ASSERT_TRUE(ban);
    QTest::mouseClick(&window, Qt::LeftButton, {}, ban->mapToScene(QPointF(ban->width() / 2, 10)).toPoint());
    settle();
    // value(0) makes the ban the first call after the clear, while reloads may follow it; with an
    // empty log it gives an empty string, so the check fails without a crash.
    EXPECT_EQ(admin.calls.value(0), QStringLiteral("banMember g1 u4"));
    EXPECT_FALSE(shown(QStringLiteral("memberActions_u4")));

    // A plain member of a group sees no "⋯", and the add row only with default permission 32.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("member"), 0, 32);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("memberMenu_u3")));
    EXPECT_TRUE(shown(QStringLiteral("addMembersRow")));
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("member"), 0, 0);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("addMembersRow")));

    // The administrators page lists owners and admins only and never the add row.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("admin"), 16, 0);
    // The view is switched on the page already open, without a new load, so this also covers the
    // page following chatInfoView. With right 16 and default permissions 0 the add row has to stay
    // away.
    app->admin()->setChatInfoView(QStringLiteral("admins"));
    settle();
    EXPECT_FALSE(shown(QStringLiteral("member_u3")));
    EXPECT_TRUE(shown(QStringLiteral("member_u4")));
    EXPECT_FALSE(shown(QStringLiteral("addMembersRow")));
}

TEST_F(AdminViews, AdminRightsStartAndSaveKeepingUnlistedBits)
{
    cacheAdmin(QStringLiteral("c1"), QStringLiteral("admin"), 32, 0);
    // A channel admin whose mask still holds group bits 4 and 8, and bit 32 the page cannot show.
    cacheMembers(QStringLiteral("c1"), {member("u5", "admin", 1 | 4 | 8 | 32 | 64), member("u6", "member")});
    showPages(QStringLiteral("c1"), QStringLiteral("adminEdit"), QStringLiteral("u5"));
    EXPECT_FALSE(shown(QStringLiteral("right_32"))) << "appointing admins is the owner's";
    EXPECT_FALSE(shown(QStringLiteral("anonymousRow"))) << "no anonymity in a channel";
    EXPECT_FALSE(shown(QStringLiteral("transferButton")));
    EXPECT_TRUE(shown(QStringLiteral("demoteButton")));
    // The mask starts as 1 + 4 + 8 + 32 + 64 = 109 and this press turns bit 1 off. The save must
    // send 108: the bits without a row of their own are carried over, not cleared.
    click(QStringLiteral("right_1"));
    admin.calls.clear();
    click(QStringLiteral("saveRights"));
    EXPECT_EQ(callsStartingWith(QStringLiteral("setMemberRole")),
        QStringList{QStringLiteral("setMemberRole c1 u5 1 %1  0").arg(4 | 8 | 32 | 64)});
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("members"));

    // An ordinary member starts from the channel's default rights.
    showPages(QStringLiteral("c1"), QStringLiteral("adminEdit"), QStringLiteral("u6"));
    EXPECT_FALSE(shown(QStringLiteral("demoteButton")));
    admin.calls.clear();
    click(QStringLiteral("saveRights"));
    // 211 is 1 + 2 + 16 + 64 + 128, so a new channel administrator starts without the group bits 4
    // and 8 and without 32.
    EXPECT_EQ(callsStartingWith(QStringLiteral("setMemberRole")),
        QStringList{QStringLiteral("setMemberRole c1 u6 1 211  0")});

    // The owner transfers with two taps; leaving the page drops the first one.
    cacheAdmin(QStringLiteral("c1"), QStringLiteral("owner"), 0, 0);
    showPages(QStringLiteral("c1"), QStringLiteral("adminEdit"), QStringLiteral("u6"));
    EXPECT_TRUE(shown(QStringLiteral("right_32")));
    admin.calls.clear();
    click(QStringLiteral("transferButton"));
    // The first press sends nothing and only changes the button's label to ask again; the second
    // press is the one that transfers.
    EXPECT_TRUE(callsStartingWith(QStringLiteral("transferOwnership")).isEmpty());
    EXPECT_TRUE(findText(find(QStringLiteral("transferButton")), QStringLiteral("Точно передать")));
    click(QStringLiteral("transferButton"));
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("transferOwnership")), QStringList{QStringLiteral("transferOwnership c1 u6")});
    EXPECT_EQ(app->toast(), QStringLiteral("Владение передано"));
}

TEST_F(AdminViews, PermissionPagesStartFromTheLoadedDefaultsAndSaveNothingBefore)
{
    // Nothing loaded: nothing is saved, nobody is restricted.
    cacheMembers(QStringLiteral("g1"), {member("u3", "member")});
    showPages(QStringLiteral("g1"), QStringLiteral("restrict"), QStringLiteral("u3"));
    // No administration state is cached for g1 yet, so the page has no defaults to start from. The
    // press must do nothing, because a mask sent now would be made up and not one the user has
    // seen.
    click(QStringLiteral("restrictButton"));
    EXPECT_TRUE(callsStartingWith(QStringLiteral("restrictMember")).isEmpty());
    showPages(QStringLiteral("g1"), QStringLiteral("permissions"));
    click(QStringLiteral("savePermissions"));
    EXPECT_TRUE(callsStartingWith(QStringLiteral("setDefaultPermissions")).isEmpty());
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("permissions"));

    // Defaults of 0 are shown and saved as 0, never as all allowed.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("owner"), 0, 0);
    // The permissions page from above is still open and has to take over the defaults that arrive
    // late. From 0, turning on one row must give exactly 64; starting from "all allowed" would
    // give another mask.
    settle();
    QQuickItem *writeRow = find(QStringLiteral("perm_1"));
    ASSERT_TRUE(writeRow);
    EXPECT_FALSE(writeRow->property("value").toBool());
    click(QStringLiteral("perm_64"));
    click(QStringLiteral("savePermissions"));
    EXPECT_EQ(callsStartingWith(QStringLiteral("setDefaultPermissions")),
        QStringList{QStringLiteral("setDefaultPermissions g1 64")});
    showPages(QStringLiteral("g1"), QStringLiteral("restrict"), QStringLiteral("u3"));
    admin.calls.clear();
    click(QStringLiteral("restrictButton"));
    const QStringList fromZero = callsStartingWith(QStringLiteral("restrictMember"));
    ASSERT_EQ(fromZero.size(), 1);
    // Only the part up to the mask is compared, because what follows depends on the period that is
    // preselected. Below, with "Навсегда" chosen, the whole call is fixed and compared in full.
    EXPECT_TRUE(fromZero.front().startsWith(QStringLiteral("restrictMember g1 u3 0 ")))
        << fromZero.front().toStdString();

    // The restriction page starts from the same defaults; "Навсегда" sends no end.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("owner"), 0, 8);
    // u4 has the mask 24, which is 8 + 16, while the chat's default is 8. The row for 16 being on
    // is thus what tells u4's own mask from the defaults.
    cacheMembers(QStringLiteral("g1"), {member("u3", "member"), member("u4", "member", 0, 1, 24)});
    showPages(QStringLiteral("g1"), QStringLiteral("restrict"), QStringLiteral("u3"));
    EXPECT_FALSE(shown(QStringLiteral("liftButton")));
    click(QStringLiteral("segment3"));
    admin.calls.clear();
    click(QStringLiteral("restrictButton"));
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("restrictMember")), QStringList{QStringLiteral("restrictMember g1 u3 8 0 0")});

    // A restricted member starts from their own mask, with "Снять".
    showPages(QStringLiteral("g1"), QStringLiteral("restrict"), QStringLiteral("u4"));
    EXPECT_TRUE(find(QStringLiteral("perm_8"))->property("value").toBool());
    EXPECT_TRUE(find(QStringLiteral("perm_16"))->property("value").toBool());
    EXPECT_FALSE(find(QStringLiteral("perm_1"))->property("value").toBool());
    admin.calls.clear();
    click(QStringLiteral("liftButton"));
    // Lifting sends the last field as 1, where a restriction sends 0, and does not send the mask
    // shown on the page.
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("restrictMember")), QStringList{QStringLiteral("restrictMember g1 u4 0 0 1")});
}

TEST_F(AdminViews, InviteCardsShowUsageStateAndCopyTheFullLink)
{
    // Read once and used both for the expired link and for the text expected of it, so the two
    // cannot fall into different minutes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto link = [](const char *token, int limit, int uses, qint64 expires, bool revoked) {
        model::InviteLink l;
        l.token = QString::fromLatin1(token);
        l.usageLimit = limit;
        l.uses = uses;
        l.expiresAt = expires;
        l.revoked = revoked;
        return l;
    };
    // The service lists oldest first; the page shows newest first.
    admin.links = {link("gone_old", 0, 0, 0, true), link("expired_x", 0, 0, now - 60'000, false),
        link("many_uses", 0, 5, 0, false), link("ten_limit", 10, 3, 0, false)};
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("member"), 0, 0);
    showPages(QStringLiteral("g1"), QStringLiteral("invites"));
    // The fake already has four links, but the page has fetched none, so it must show its empty
    // state until fetchInviteLinks() has finished.
    EXPECT_TRUE(shown(QStringLiteral("noLinks"))) << "the links of another load never show";
    EXPECT_FALSE(shown(QStringLiteral("createControls"))) << "no right 16";
    QCoro::waitFor(app->admin()->fetchInviteLinks(QStringLiteral("g1")));
    settle();
    struct Card
    {
        const char *details;
        bool copy, revoke;
    };
    const QString expired = QStringLiteral("до ")
        + QDateTime::fromMSecsSinceEpoch(now - 60'000).toString(QStringLiteral("dd.MM HH:mm"))
        + QStringLiteral(" · Недействительна");
    // In page order, the reverse of admin.links. A limit of 10 shows as "3/10", and a limit of 0
    // means none, so only the 5 joins are shown. The null text stands for the expired card, whose
    // wording is built above from the time. An expired link can still be revoked but not copied; a
    // revoked one offers neither.
    const Card cards[]
        = {{"3/10", true, true}, {"5 вступлений", true, true}, {nullptr, false, true}, {"Отозвана", false, false}};
    for (int i = 0; i < 4; ++i) {
        QQuickItem *card = find(QStringLiteral("linkCard%1").arg(i));
        ASSERT_TRUE(card) << i;
        QQuickItem *details = findItem(card, QStringLiteral("linkDetails"));
        EXPECT_EQ(
            details->property("text").toString(), cards[i].details ? QString::fromUtf8(cards[i].details) : expired)
            << i;
        EXPECT_EQ(findItem(card, QStringLiteral("copyLink"))->isVisible(), cards[i].copy) << i;
        EXPECT_EQ(findItem(card, QStringLiteral("revokeLink"))->isVisible(), cards[i].revoke) << i;
    }
    // Aimed once the column has placed its cards (at its next frame): before, they all sit at the top.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(QStringLiteral("linkCard1"))->y() > find(QStringLiteral("linkCard0"))->y(); }, 3000));
    QQuickItem *copy = findItem(find(QStringLiteral("linkCard0")), QStringLiteral("copyLink"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, copy->mapToScene(QPointF(16, 16)).toPoint());
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), util::talvikLink(QStringLiteral("ten_limit")));
    EXPECT_EQ(app->toast(), QStringLiteral("Ссылка скопирована"));

    // Who may manage links creates one per press.
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("admin"), 16, 0);
    settle();
    admin.calls.clear();
    // The gate keeps the first creation unfinished, so the second press falls while it runs.
    // Without it the first could already be over, and a second link would be correct. The reload
    // of the list, awaited below, shows that the creation has ended.
    admin.createGate = std::make_shared<SendGate>();
    click(QStringLiteral("segment2"));
    click(QStringLiteral("createLink"));
    click(QStringLiteral("createLink"));
    admin.createGate->open();
    ASSERT_TRUE(spinUntil([&] { return !callsStartingWith(QStringLiteral("inviteLinks")).isEmpty(); }));
    EXPECT_EQ(callsStartingWith(QStringLiteral("createInviteLink")).size(), 1);
}

TEST_F(AdminViews, ChatSettingsWaitForTheLoadedValuesAndKeepUnlistedOnes)
{
    showPages(QStringLiteral("g1"), QStringLiteral("chatSettings"));
    click(QStringLiteral("saveSettings"));
    EXPECT_TRUE(callsStartingWith(QStringLiteral("setChatSettings")).isEmpty()) << "nothing before the load";

    // Built by hand because cacheAdmin() does not set the slow mode, the automatic deletion or the
    // history fields.
    model::ChatAdminState s;
    s.myRole = QStringLiteral("owner");
    s.slowmodeSeconds = 15; // not one of the choices
    s.autodeleteDays = 31;
    s.historyVisible = true;
    admin.state = s;
    app->chatStore()->adminStates().insert(QStringLiteral("g1"), s);
    app->chatStore()->peopleChanged();
    settle();
    QQuickItem *slow = find(QStringLiteral("slowModeSegments"));
    ASSERT_TRUE(slow);
    // 15 seconds matches no segment, so none is selected, yet the save below must send 15 back.
    // Taking the value from the selected segment would lose it. The 31 days do match one, at index
    // 3.
    EXPECT_EQ(slow->property("selected").toInt(), -1);
    EXPECT_EQ(find(QStringLiteral("autoDeleteSegments"))->property("selected").toInt(), 3);
    click(QStringLiteral("saveSettings"));
    ASSERT_TRUE(spinUntil([&] { return !callsStartingWith(QStringLiteral("setChatSettings")).isEmpty(); }));
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("setChatSettings")), QStringList{QStringLiteral("setChatSettings g1 15")});
    ASSERT_TRUE(spinUntil([&] { return app->toast() == QStringLiteral("Сохранено"); }));
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("info"));
}

TEST_F(AdminViews, BannedAndRecentActionsPagesShowOnlyThisChatsListsAndUnbanReloads)
{
    cacheAdmin(QStringLiteral("g1"), QStringLiteral("owner"), 0, 0);
    cacheMembers(QStringLiteral("g2"), {member("u7", "banned")});
    // g1 is cached after g2, so the fake's single list is the one of g1, while the store keeps a
    // list for each chat.
    cacheMembers(QStringLiteral("g1"), {member("u3", "member"), member("u8", "banned")});
    showPages(QStringLiteral("g1"), QStringLiteral("banned"));
    EXPECT_FALSE(shown(QStringLiteral("banned_u7"))) << "another chat's list";
    EXPECT_FALSE(shown(QStringLiteral("banned_u3")));
    ASSERT_TRUE(shown(QStringLiteral("banned_u8")));
    // Emptied only now: the store still has u8 for the press, and the reload after it finds
    // nobody. The page must therefore turn empty because of the reload. The exact log below also
    // fixes the order, the unban before the list is asked for again.
    admin.memberList = {};
    admin.calls.clear();
    click(QStringLiteral("unban"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("nobodyBanned")); }));
    EXPECT_EQ(admin.calls, (QStringList{QStringLiteral("unbanMember g1 u8"), QStringLiteral("members g1 banned")}));

    // The recent actions page likewise shows nothing of another chat's list before its own arrives.
    QCoro::waitFor(app->admin()->fetchRecentActions(QStringLiteral("g2")));
    showPages(QStringLiteral("g1"), QStringLiteral("recent"));
    EXPECT_TRUE(shown(QStringLiteral("nothingYet")));
    EXPECT_FALSE(shown(QStringLiteral("action0")));
    QCoro::waitFor(app->admin()->fetchRecentActions(QStringLiteral("g1")));
    EXPECT_TRUE(spinUntil([&] { return shown(QStringLiteral("action0")); }));
    EXPECT_FALSE(shown(QStringLiteral("nothingYet")));
}

TEST_F(AdminViews, JoinPreviewJoinsOncePerPress)
{
    model::InvitePreview preview;
    preview.chat.id = QStringLiteral("g9");
    preview.chat.name = QStringLiteral("Клуб");
    preview.chat.kind = QStringLiteral("channel");
    preview.memberCount = 1500;
    admin.previewAnswer = preview;
    // Holds the join open so that both presses below come before its answer. The dialog closing is
    // the sign that the join has ended, and only then is the number of calls final.
    admin.joinGate = std::make_shared<SendGate>();
    // The preview is fetched before the dialog is built, so the dialog finds the chat and its
    // member count ready when it is created.
    QCoro::waitFor(app->lookup()->openJoinPreview(QStringLiteral("abcdef")));
    load(QStringLiteral("JoinPreviewModal.qml"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("joinButton")); }));
    EXPECT_EQ(find(QStringLiteral("joinLine"))->property("text").toString(), QStringLiteral("Канал · 1500 подписч."));
    click(QStringLiteral("joinButton"));
    click(QStringLiteral("joinButton"));
    admin.joinGate->open();
    ASSERT_TRUE(spinUntil([&] { return app->nav()->modal().isEmpty(); }));
    EXPECT_EQ(callsStartingWith(QStringLiteral("joinByInvite")), QStringList{QStringLiteral("joinByInvite abcdef")});
}

TEST_F(AdminViews, NewGroupCountsItsMembersAndNeedsAName)
{
    app->nav()->openNewGroup();
    load(QStringLiteral("GroupChannelModal.qml"));
    EXPECT_FALSE(shown(QStringLiteral("channelNote")));
    // The name is still empty, so the press gives only the message and no group is made.
    click(QStringLiteral("createButton"));
    EXPECT_EQ(app->toast(), QStringLiteral("Введите название группы"));
    EXPECT_TRUE(callsStartingWith(QStringLiteral("createGroup")).isEmpty());

    model::Chat made = chat(QStringLiteral("g5"), {}, true);
    made.kind = QStringLiteral("group");
    admin.created = made;
    auto *form = root->property("form").value<QObject *>();
    ASSERT_TRUE(form);
    // Calls the page's own form through the meta-object, which skips typing a name and picking
    // people. The name has spaces around it and must appear trimmed in the message. u1 is the user
    // and is also in the list, so the count is u2, u3 and the user: 3, not 4.
    QMetaObject::invokeMethod(form, "create", Q_ARG(QString, QStringLiteral("  Друзья ")), Q_ARG(QString, QString()),
        Q_ARG(QStringList, (QStringList{QStringLiteral("u2"), QStringLiteral("u1"), QStringLiteral("u3")})),
        Q_ARG(bool, false));
    ASSERT_TRUE(spinUntil([&] { return app->nav()->modal().isEmpty(); }));
    EXPECT_EQ(app->toast(), QStringLiteral("Группа «Друзья» создана"));
    EXPECT_EQ(app->chatStore()->find(QStringLiteral("g5"))->memberCount, 3) << "the user counted once";
}

TEST_F(AdminViews, NewMessageThresholdsOneInviteLookupPerLinkAndOneJoinPerPress)
{
    admin::ComposeForm form;
    form.setApp(app.get());
    struct Case
    {
        const char *query;
        const char *shows;
    };
    // Below two UTF-16 units the hint; from two on the (empty) results, as no search runs below three.
    for (const Case &c : {Case{"", "hint"}, Case{" a ", "hint"}, Case{"ab", "none"}}) {
        form.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(form.shows(), QString::fromLatin1(c.shows)) << c.query;
    }
    model::InvitePreview preview;
    preview.chat.id = QStringLiteral("g9");
    preview.chat.name = QStringLiteral("Клуб");
    preview.memberCount = 12;
    admin.previewAnswer = preview;
    admin.calls.clear();
    const QString link = util::talvikLink(QStringLiteral("club_invite"));
    form.setQuery(QStringLiteral("смотри ") + link);
    EXPECT_EQ(form.shows(), QStringLiteral("invite"));
    // The text changes around the link while the link stays the same, so the second query must not
    // look it up again. The one logged call, with the bare token, proves this for both queries.
    form.setQuery(QStringLiteral("смотри ") + link + QStringLiteral(" !"));
    ASSERT_TRUE(spinUntil([&] { return !form.preview().isEmpty(); }));
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("previewInvite")), QStringList{QStringLiteral("previewInvite club_invite")});
    // No kind is set on this chat, and the line then reads as for a group; the join dialog's test
    // covers the channel wording.
    EXPECT_EQ(form.preview().value(QStringLiteral("line")).toString(), QStringLiteral("Группа · 12 участн."));

    // "Вступить" pressed twice while the join runs spends the link once.
    admin.joinGate = std::make_shared<SendGate>();
    form.join();
    // joining() has to be true as soon as join() returns, since that is what lets the second call
    // be ignored while the gate is closed.
    EXPECT_TRUE(form.joining());
    form.join();
    admin.joinGate->open();
    ASSERT_TRUE(spinUntil([&] { return !form.joining(); }));
    EXPECT_EQ(
        callsStartingWith(QStringLiteral("joinByInvite")), QStringList{QStringLiteral("joinByInvite club_invite")});
    EXPECT_EQ(app->chatStore()->active(), QStringLiteral("g9"));
}

TEST_F(AdminViews, SharedControlsShowRolesAndReportTapsWithoutStoringThem)
{
    struct Chip
    {
        const char *role, *title, *text;
    };
    // A title replaces the word only for an administrator. The owner's chip ignores it, and a
    // plain member has no chip even with a title; the null text marks that case.
    for (const Chip &c : {Chip{"admin", "", "Админ"}, Chip{"admin", "Модератор", "Модератор"},
             Chip{"owner", "Модератор", "Владелец"}, Chip{"member", "Модератор", nullptr}}) {
        load(QStringLiteral("RoleChip.qml"),
            {{QStringLiteral("role"), QString::fromLatin1(c.role)},
                {QStringLiteral("title"), QString::fromUtf8(c.title)}});
        EXPECT_EQ(root->isVisible(), c.text != nullptr) << c.role;
        if (c.text)
            EXPECT_TRUE(findText(root.get(), QString::fromUtf8(c.text))) << c.role << " " << c.title;
    }

    // A period outside the four highlights none; a tap still reports its index and the caller stores it.
    load(QStringLiteral("DurationSegment.qml"), {{QStringLiteral("selected"), 7}});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(find(QStringLiteral("segment%1").arg(i))->property("color").value<QColor>().alpha(), 0) << i;
    // The string form of SIGNAL is needed because root is known here only as a QQuickItem, which
    // has no C++ signal of this name to point to.
    QSignalSpy picked(root.get(), SIGNAL(picked(int)));
    click(QStringLiteral("segment3"));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 3);
    // The index 3 was reported, but selected must still be the 7 given at load: the caller owns
    // the value, and a control that changed it itself could disagree with the stored one.
    EXPECT_EQ(root->property("selected").toInt(), 7);

    // A row that is on reports off and stays on until its caller rebuilds it.
    load(QStringLiteral("ModToggleRow.qml"),
        {{QStringLiteral("label"), QStringLiteral("Ссылки")}, {QStringLiteral("value"), true}});
    QSignalSpy changed(root.get(), SIGNAL(changed(bool)));
    QTest::mouseClick(&window, Qt::LeftButton, {}, root->mapToScene(QPointF(20, root->height() / 2)).toPoint());
    settle();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(root->property("value").toBool());
}

TEST_F(AdminViews, AddMembersOffersOnlyNewPeopleAndCountsTheChosen)
{
    cacheAdmin(QStringLiteral("c1"), QStringLiteral("owner"), 0, 0);
    cacheMembers(QStringLiteral("c1"), {member("u1", "owner"), member("u2", "member")});
    const auto user = [](const char *id) {
        model::UserResult u;
        u.id = QString::fromLatin1(id);
        u.name = QStringLiteral("Борис ") + u.id;
        return u;
    };
    // The answer for "bor" holds the user and a present member beside two new people, so the page
    // itself has to leave out u1 and u2.
    backend.users.insert(QStringLiteral("bor"), {user("u1"), user("u2"), user("u4"), user("u5")});
    showPages(QStringLiteral("c1"), QStringLiteral("addMembers"));
    click(QStringLiteral("addButton"));
    EXPECT_TRUE(callsStartingWith(QStringLiteral("addMembers")).isEmpty()) << "nobody chosen";

    // The "@" counts towards the three characters and is not sent.
    click(QStringLiteral("pickerQuery"));
    for (const char c : {'@', 'b'})
        QTest::keyClick(&window, c);
    // Each wait of 400 ms is longer than the typing pause before a search, so a search that was
    // due would have run by now. "@b" is two characters and starts none; "@bo" is three and
    // searches for "bo". The wait after "o" also keeps "bo" from being replaced by "bor" before
    // its own search runs.
    QTest::qWait(400);
    EXPECT_TRUE(backend.calls.filter(QStringLiteral("searchUsers")).isEmpty());
    QTest::keyClick(&window, 'o');
    QTest::qWait(400);
    QTest::keyClick(&window, 'r');
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("pick_u5")); }, 3000));
    EXPECT_EQ(backend.calls.filter(QStringLiteral("searchUsers")), (QStringList{"searchUsers bo", "searchUsers bor"}));
    EXPECT_FALSE(shown(QStringLiteral("pick_u1"))) << "oneself";
    EXPECT_FALSE(shown(QStringLiteral("pick_u2"))) << "already a member";

    // Aimed once the column has placed the rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(QStringLiteral("pick_u5"))->y() > find(QStringLiteral("pick_u4"))->y(); }, 3000));
    click(QStringLiteral("pick_u4"));
    click(QStringLiteral("pick_u5"));
    // The number in the label follows the selection, and the call below sends both ids in one
    // request.
    EXPECT_EQ(find(QStringLiteral("addButton"))->property("label").toString(), QStringLiteral("Добавить (2)"));
    admin.calls.clear();
    click(QStringLiteral("addButton"));
    ASSERT_TRUE(spinUntil([&] { return app->toast() == QStringLiteral("Подписчики добавлены"); }));
    EXPECT_EQ(admin.calls.value(0), QStringLiteral("addMembers c1 u4,u5"));
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("members"));
}

TEST_F(AdminViews, AClosedDialogSearchesNothingAfterwards)
{
    const auto searches = [&] { return backend.calls.filter(QStringLiteral("searchUsers")).size(); };
    {
        // Both closed while their search waits for the typing to pause.
        admin::ComposeForm compose;
        compose.setApp(app.get());
        compose.setQuery(QStringLiteral("анна"));
        admin::UserPickerModel picker;
        picker.setApp(app.get());
        picker.setQuery(QStringLiteral("борис"));
    }
    // Longer than the typing pause, so a search left behind by either closed object would have run
    // and been counted.
    QTest::qWait(500);
    EXPECT_EQ(searches(), 0);

    // The same two queries with the objects kept alive must give two searches. This shows that the
    // zero above comes from closing them, and not from queries that would never search.
    admin::ComposeForm compose;
    compose.setApp(app.get());
    compose.setQuery(QStringLiteral("анна"));
    admin::UserPickerModel picker;
    picker.setApp(app.get());
    picker.setQuery(QStringLiteral("борис"));
    EXPECT_TRUE(spinUntil([&] { return searches() == 2; })) << backend.calls.join(u' ').toStdString();
}

TEST_F(AdminViews, AnEmptyAdministrationAddressSaysThePanelDidNotOpen)
{
    load(QStringLiteral("StaffAdminScreen.qml"));
    const auto failed = [&] { return findItem(window.contentItem(), QStringLiteral("staffAdminEmpty"))->isVisible(); };
    // The address has not been set yet, so the failure text is there from the start; it must go as
    // soon as the property gets a value, without a reload of the screen.
    EXPECT_TRUE(failed());
    root->setProperty("address", QStringLiteral("https://panel.example/admin"));
    settle();
    EXPECT_FALSE(failed());
}
