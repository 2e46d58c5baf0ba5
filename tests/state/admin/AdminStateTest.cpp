// Chat administration in the state: each write's reload, failures that never read as success, the invite
// links and recent actions, creating and joining chats, clearing a history, the permission checks, and the
// masks, durations, menus and invite cards the administration pages show.
#include "AppStateFixture.h"
#include "FakeAdmin.h"

#include "state/admin/AdminPorts.h"
#include "state/admin/AdminRights.h"
#include "state/admin/AdminState.h"
#include "state/admin/EditInfoForm.h"

#include <QDateTime>

#include <memory>

namespace {

// Spins a nested event loop until the task finishes and hands back its result, so tests can read
// like synchronous code. A task that waits for something the test does later must not be passed
// here before that has happened, or the call never returns.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Puts a FakeAdmin behind the app's AdminState. The fake logs each request as a line of text in
// `calls`, and a request named in `failing` is logged and then fails. Tests compare the log to see
// what was asked and in which order, then read the toast, the chat store or the returned value to
// see what the state made of the answer.
class AdminStateTest : public AppStateTest
{
protected:
    FakeAdmin admin;

    // The base SetUp has to come first because it builds `app`. The log is emptied last, so
    // whatever loading the chats asked for does not count against a test.
    void SetUp() override
    {
        AppStateTest::SetUp();
        app->admin()->setBackend(&admin);
        // g1 goes in first; the tag test changes it through backend.chats[0].
        loadChats({group(QStringLiteral("g1")), channel(QStringLiteral("c1")), chat(QStringLiteral("d1"), "u2")});
        admin.calls.clear();
    }

    static model::Chat group(const QString &id)
    {
        model::Chat c = chat(id, {}, true);
        c.kind = QStringLiteral("group");
        return c;
    }
    static model::Chat channel(const QString &id)
    {
        model::Chat c = chat(id, {}, true);
        c.kind = QStringLiteral("channel");
        return c;
    }
    // Writes the admin state straight into the store, with no request. A second call for the same
    // chat replaces the first entry, and a `restricted` of 0 means no restriction.
    void cache(const QString &chatId, const QString &role, qint64 rights, qint64 defaults, qint64 restricted = 0)
    {
        model::ChatAdminState s;
        s.myRole = role;
        s.myRights = rights;
        s.defaultPerms = defaults;
        s.myRestrictedUntil = restricted;
        app->chatStore()->adminStates().insert(chatId, s);
    }
};

} // namespace

TEST_F(AdminStateTest, PermissionChecksReadTheirBits)
{
    // One chat, what is cached about the own role in it, and the expected answers of the four
    // checks.
    struct Row
    {
        const char *what;
        model::Chat chat;
        const char *role; // nullptr: no admin state cached
        qint64 rights, defaults, restricted;
        bool manage, pin, invite, links;
    };
    // Ownership is known here only from the chat record. That is enough to manage the chat and its
    // links, but not to pin or invite, as no role is cached.
    model::Chat owned = group(QStringLiteral("g1"));
    owned.ownerId = QStringLiteral("u1");
    model::Chat ownedDirect = chat(QStringLiteral("d1"), "u2");
    ownedDirect.ownerId = QStringLiteral("u1");
    // For an admin, bit 8 of the rights allows pinning and bit 16 allows inviting and managing
    // links. A plain member is judged by the chat defaults instead, where 64 allows pinning and 32
    // adding people. The same 32 gives nothing to a restricted member or a channel reader. In a
    // direct chat even the owner role gets neither invites nor links.
    const Row rows[] = {
        {"nothing cached", group("g1"), nullptr, 0, 255, 0, false, false, false, false},
        {"owner by record", owned, nullptr, 0, 0, 0, true, false, false, true},
        {"owner role", group("g1"), "owner", 0, 0, 0, true, true, true, true},
        {"admin without bits", group("g1"), "admin", 0, 0, 0, true, false, false, false},
        {"admin with pin", group("g1"), "admin", 8, 0, 0, true, true, false, false},
        {"admin with invite", group("g1"), "admin", 16, 0, 0, true, false, true, true},
        {"member, defaults pin", group("g1"), "member", 0, 64, 0, false, true, false, false},
        {"member, defaults add", group("g1"), "member", 0, 32, 0, false, false, true, false},
        {"restricted member", group("g1"), "member", 0, 32, 1, false, false, false, false},
        {"channel reader", channel("c1"), "member", 0, 32, 0, false, false, false, false},
        {"channel admin with invite", channel("c1"), "admin", 16, 0, 0, true, false, true, true},
        {"owned direct chat", ownedDirect, "owner", 0, 0, 0, true, true, false, false},
    };
    for (const Row &row : rows) {
        // Most rows share the id g1, so a state left from the previous row would make a row
        // without a role read as if it had one. For such a row the numbers are never cached, which
        // is why 255 in the first row grants nothing.
        app->chatStore()->adminStates().clear();
        if (row.role)
            cache(row.chat.id, QString::fromLatin1(row.role), row.rights, row.defaults, row.restricted);
        state::AdminState *a = app->admin();
        EXPECT_EQ(a->myRole(row.chat), row.role ? QString::fromLatin1(row.role) : QStringLiteral("none")) << row.what;
        EXPECT_EQ(a->canIManage(row.chat), row.manage) << row.what;
        EXPECT_EQ(a->canIPin(row.chat), row.pin) << row.what;
        EXPECT_EQ(a->canIInvite(row.chat), row.invite) << row.what;
        EXPECT_EQ(a->canIManageInviteLinks(row.chat), row.links) << row.what;
    }

    // Deleting others' messages in the open chat: bit 2 or ownership.
    open(QStringLiteral("g1"));
    // canDeleteOthersHere takes no chat and looks at the open one, so g1 is opened first. Rights
    // of 1 lack bit 2 and give false; replacing them with 2 gives true.
    cache(QStringLiteral("g1"), QStringLiteral("admin"), 1, 0);
    EXPECT_FALSE(app->admin()->canDeleteOthersHere());
    cache(QStringLiteral("g1"), QStringLiteral("admin"), 2, 0);
    EXPECT_TRUE(app->admin()->canDeleteOthersHere());
}

TEST_F(AdminStateTest, EachWriteReloadsWhatItsPageShows)
{
    state::AdminState *a = app->admin();
    const QString g = QStringLiteral("g1");
    // `write` is a callable and not a task, because a coroutine would start while the table is
    // being built, before the loop has set the page.
    struct Row
    {
        const char *page;
        std::function<QCoro::Task<bool>()> write;
        QStringList expected;
    };
    // The page decides which member list is read again: "admins" and "banned" reload their own
    // lists, "info" and "members" the full one. Exceptions are unbanning, which reloads the banned
    // list even from "info", and the default permissions, which touch no member. In the log,
    // promoting sends role 1 with rights 23, while demoting sends role 0, rights 0 and an empty
    // title, hence the two spaces. Lifting a restriction is the same request as setting one, with
    // a last value of 1.
    const Row rows[] = {
        {"info", [&] { return a->banMember(g, QStringLiteral("u3")); },
            {"banMember g1 u3", "adminState g1", "members g1 all"}},
        {"admins", [&] { return a->promoteAdmin(g, QStringLiteral("u2"), 23, QStringLiteral("Мод"), false); },
            {"setMemberRole g1 u2 1 23 Мод 0", "adminState g1", "members g1 admins"}},
        {"banned", [&] { return a->demoteAdmin(g, QStringLiteral("u2")); },
            {"setMemberRole g1 u2 0 0  0", "adminState g1", "members g1 banned"}},
        {"info", [&] { return a->unbanMember(g, QStringLiteral("u3")); }, {"unbanMember g1 u3", "members g1 banned"}},
        {"members", [&] { return a->restrictMember(g, QStringLiteral("u3"), 0, 5000); },
            {"restrictMember g1 u3 0 5000 0", "adminState g1", "members g1 all"}},
        {"members", [&] { return a->liftRestriction(g, QStringLiteral("u3")); },
            {"restrictMember g1 u3 0 0 1", "adminState g1", "members g1 all"}},
        {"members", [&] { return a->setDefaultPerms(g, 0); }, {"setDefaultPermissions g1 0", "adminState g1"}},
        {"members", [&] { return a->transferOwnership(g, QStringLiteral("u2")); },
            {"transferOwnership g1 u2", "adminState g1", "members g1 all"}},
        {"members", [&] { return a->addMembersToChat(g, {QStringLiteral("u4")}); },
            {"addMembers g1 u4", "adminState g1", "members g1 all"}},
        {"invites", [&] { return a->revokeInviteLink(g, QStringLiteral("t1")); },
            {"revokeInviteLink g1 t1", "inviteLinks g1"}},
    };
    for (const Row &row : rows) {
        // Cleared before the page is switched, so the exact comparison also shows that switching
        // alone asks for nothing here.
        admin.calls.clear();
        a->setChatInfoView(QString::fromLatin1(row.page));
        EXPECT_TRUE(run(row.write())) << row.expected.first().toStdString();
        EXPECT_EQ(admin.calls, row.expected);
    }

    // Nothing at all for an empty list or an empty member id.
    admin.calls.clear();
    // These are turned down before the server client is reached. The toast check at the end covers
    // the successful writes above as well: none of them shows a message.
    EXPECT_FALSE(run(a->addMembersToChat(g, {})));
    EXPECT_FALSE(run(a->banMember(g, QString())));
    EXPECT_FALSE(run(a->restrictMember(g, QString(), 0, 0)));
    EXPECT_TRUE(admin.calls.isEmpty());
    EXPECT_TRUE(app->toast().isEmpty());
}

TEST_F(AdminStateTest, AChatPhotoIsUploadedThenSetAndOnlyThenTheListReloads)
{
    state::AdminState *a = app->admin();
    // `failing` names the step that breaks, and `calls` is how far the upload gets before it
    // stops.
    struct Row
    {
        const char *failing;
        bool ok;
        QStringList calls;
        const char *toast;
    };
    // The path returned by the upload is what the second request carries. A failed upload
    // therefore never reaches setChatAvatar, and each of the two steps has its own message.
    const Row rows[] = {
        {"uploadBytes", false, {"uploadBytes png"}, "Не удалось загрузить"},
        {"setChatAvatar", false, {"uploadBytes png", "setChatAvatar g1 /media/a.png"}, "Не удалось сохранить"},
        {"", true, {"uploadBytes png", "setChatAvatar g1 /media/a.png"}, "Фото обновлено"},
    };
    for (const Row &row : rows) {
        admin.calls.clear();
        backend.calls.clear();
        admin.failing = {QString::fromLatin1(row.failing)};
        EXPECT_EQ(
            run(a->setChatAvatarPhoto(QStringLiteral("g1"), QByteArray("png bytes"), QStringLiteral("png"))), row.ok)
            << row.failing;
        EXPECT_EQ(admin.calls, row.calls);
        // The chat list is read through the general backend, not the admin one, so its own log is
        // checked. fetchChats may appear only when both steps went through.
        EXPECT_EQ(backend.calls.contains(QStringLiteral("fetchChats")), row.ok) << row.failing;
        EXPECT_EQ(app->toast(), QString::fromUtf8(row.toast));
    }

    // Without a server client nothing is uploaded and nothing reads as done.
    admin.calls.clear();
    // The toast still holds the success text of the last row, so the failure text below must come
    // from this call.
    a->setBackend(nullptr);
    EXPECT_FALSE(run(a->setChatAvatarPhoto(QStringLiteral("g1"), QByteArray("png bytes"), QStringLiteral("png"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось загрузить"));
    EXPECT_TRUE(admin.calls.isEmpty());
}

TEST_F(AdminStateTest, AFailedOrImpossibleWriteIsNeverASuccess)
{
    state::AdminState *a = app->admin();
    // The fake logs the request before failing it, so a log with that single line proves that
    // neither the admin state nor the members were read again.
    admin.failing = {QStringLiteral("banMember")};
    EXPECT_FALSE(run(a->banMember(QStringLiteral("g1"), QStringLiteral("u3"))));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("banMember g1 u3")}) << "no reload after a failure";
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));

    // Without this the next check for the same text would pass on the message left by the failed
    // ban.
    app->clearToast();
    a->setBackend(nullptr);
    admin.calls.clear();
    // With no server client each write still has to return false and tell the user, without a
    // request. The general writes share one message, while creating a link and joining by one have
    // their own.
    EXPECT_FALSE(run(a->setDefaultPerms(QStringLiteral("g1"), 255)));
    EXPECT_FALSE(run(a->transferOwnership(QStringLiteral("g1"), QStringLiteral("u2"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_FALSE(run(a->createInviteLink(QStringLiteral("g1"), 0, 0)));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось создать ссылку"));
    EXPECT_FALSE(run(a->joinByInvite(QStringLiteral("abc"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Ссылка недействительна"));
    EXPECT_TRUE(admin.calls.isEmpty());
}

TEST_F(AdminStateTest, InviteLinksAndActionsBelongToTheirChat)
{
    state::AdminState *a = app->admin();
    // The fake keeps its links oldest first, the reverse of what the state shows.
    for (const char *token : {"old", "mid"}) {
        model::InviteLink link;
        link.token = QString::fromLatin1(token);
        admin.links.append(link);
    }
    ASSERT_TRUE(run(a->createInviteLink(QStringLiteral("g1"), 0, 10)));
    // The state held no links before, so a size of 3 means the whole list was read after creating,
    // not just the new link added.
    ASSERT_EQ(a->inviteLinks().size(), 3);
    EXPECT_EQ(a->inviteLinks()[0].token, QStringLiteral("new")) << "newest first";
    EXPECT_EQ(a->inviteLinks()[2].token, QStringLiteral("old"));
    EXPECT_EQ(a->inviteLinksChatId(), QStringLiteral("g1"));

    // A failed create leaves the shown list alone, since the links in it are still valid for g1.
    admin.failing = {QStringLiteral("createInviteLink")};
    EXPECT_FALSE(run(a->createInviteLink(QStringLiteral("g1"), 0, 0)));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось создать ссылку"));
    EXPECT_EQ(a->inviteLinks().size(), 3) << "the list stays";

    admin.failing = {QStringLiteral("inviteLinks")};
    // A failed read differs from a failed create: the list now belongs to c1, so keeping the old
    // entries would show g1's links under another chat.
    run(a->fetchInviteLinks(QStringLiteral("c1")));
    EXPECT_TRUE(a->inviteLinks().isEmpty()) << "a failed read empties the list";
    EXPECT_EQ(a->inviteLinksChatId(), QStringLiteral("c1"));

    // Only inviteLinks is set to fail at this point, so this read succeeds and gives the next one
    // something to drop. Recent actions follow the same rule as links: the chat id moves on and
    // the entries go, even when the read fails.
    run(a->fetchRecentActions(QStringLiteral("g1")));
    ASSERT_EQ(a->recentActions().size(), 1);
    EXPECT_EQ(a->recentActionsChatId(), QStringLiteral("g1"));
    admin.failing = {QStringLiteral("recentActions")};
    run(a->fetchRecentActions(QStringLiteral("c1")));
    EXPECT_TRUE(a->recentActions().isEmpty());
    EXPECT_EQ(a->recentActionsChatId(), QStringLiteral("c1"));
}

TEST_F(AdminStateTest, ChatSettingsKeepTheFetchedRoleAndTakeTheSentValues)
{
    // This is what the reload after the write will answer. It disagrees with the sent values on
    // purpose (slow mode 10 against 30, history visible against hidden), so the test can tell
    // which side wins.
    admin.state.myRole = QStringLiteral("admin");
    admin.state.myRights = 5;
    admin.state.defaultPerms = 0;
    admin.state.slowmodeSeconds = 10;
    admin.state.historyVisible = true;
    state::AdminChatSettings sent;
    sent.slowmodeSeconds = 30;
    sent.autodeleteDays = 7;
    sent.historyVisible = false;
    sent.membersHidden = true;
    sent.signMessages = true;
    sent.callsDisabled = true;
    ASSERT_TRUE(run(app->admin()->setChatSettings(QStringLiteral("g1"), sent)));
    // The fake logs only the slow mode of the request; the other values are checked through the
    // store.
    EXPECT_EQ(admin.calls, (QStringList{"setChatSettings g1 30", "adminState g1"}));
    // The result is a merge: role, rights and default permissions come from the reload, the
    // settings come from what was sent. The default permissions of 0 must survive as a real value
    // and not be taken for a missing one.
    const model::ChatAdminState cached = app->chatStore()->adminStates().value(QStringLiteral("g1"));
    EXPECT_EQ(cached.myRole, QStringLiteral("admin"));
    EXPECT_EQ(cached.myRights, 5);
    EXPECT_EQ(cached.defaultPerms, 0) << "0 stays 0";
    EXPECT_EQ(cached.slowmodeSeconds, 30);
    EXPECT_EQ(cached.autodeleteDays, 7);
    EXPECT_FALSE(cached.historyVisible);
    EXPECT_TRUE(cached.membersHidden);
    // Signing and calls live in the chat record rather than in the admin state, so they are looked
    // up separately.
    const model::Chat *chat = app->chatStore()->find(QStringLiteral("g1"));
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->signMessages);
    EXPECT_TRUE(chat->callsDisabled);
}

TEST_F(AdminStateTest, NewGroupsCountTheirMembersAndRefusalsShowTheServiceText)
{
    // The service answers with a count of 0, which leaves the state to work it out: u2, u3, u1 and
    // u2 again are two other people plus oneself, so 3.
    model::Chat made = group(QStringLiteral("g7"));
    made.memberCount = 0;
    admin.created = made;
    ASSERT_TRUE(run(app->admin()->createGroupChat(QStringLiteral("Трое"), {},
        {QStringLiteral("u2"), QStringLiteral("u3"), QStringLiteral("u1"), QStringLiteral("u2")},
        QStringLiteral("group"))));
    const model::Chat *shown = app->chatStore()->find(QStringLiteral("g7"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->memberCount, 3) << "the own id and repeats are not counted twice";
    // The new chat is opened and placed at the top of the list without a separate step by the
    // caller.
    EXPECT_EQ(app->chatStore()->active(), QStringLiteral("g7"));
    EXPECT_EQ(app->chatList()->chats().front().id, QStringLiteral("g7"));

    // With no chat to return, the fake answers with createFailure. Only a Refused answer carries
    // text meant for the user; for Offline the "down" is dropped and the general message is shown.
    admin.created.reset();
    admin.createFailure
        = Result<model::Chat>::failure(services::Status::Refused, QStringLiteral("Слишком много групп"));
    EXPECT_FALSE(run(app->admin()->createGroupChat(QStringLiteral("x"), {}, {}, QStringLiteral("channel"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Слишком много групп"));
    admin.createFailure = Result<model::Chat>::failure(services::Status::Offline, QStringLiteral("down"));
    EXPECT_FALSE(run(app->admin()->createGroupChat(QStringLiteral("x"), {}, {}, QStringLiteral("channel"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось создать"));
}

TEST_F(AdminStateTest, ClearingAHistoryWaitsForTheServiceAndRestoresItOnFailure)
{
    backend.history[QStringLiteral("g1")] = {message(QStringLiteral("m1"), 1), message(QStringLiteral("m2"), 2)};
    open(QStringLiteral("g1"));
    ASSERT_EQ(rowCountOf(QStringLiteral("g1")), 2);

    // The service refuses, so both rows must be on screen afterwards even if they were hidden
    // while waiting.
    admin.failing = {QStringLiteral("clearHistory")};
    EXPECT_FALSE(run(app->admin()->clearHistory(QStringLiteral("g1"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(rowCountOf(QStringLiteral("g1")), 2) << "the history is shown again";

    admin.failing.clear();
    // The admin fake and the message backend share no data, so the messages are removed by hand;
    // otherwise a later read could bring them back.
    backend.history[QStringLiteral("g1")].clear();
    EXPECT_TRUE(run(app->admin()->clearHistory(QStringLiteral("g1"))));
    EXPECT_EQ(app->toast(), QStringLiteral("История очищена"));
    EXPECT_EQ(rowCountOf(QStringLiteral("g1")), 0);
}

TEST_F(AdminStateTest, JoiningOpensTheChatAndChatInfoStartsOnItsInfoPage)
{
    ASSERT_TRUE(run(app->admin()->joinByInvite(QStringLiteral("abc"))));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("joinByInvite abc")});
    // g9 is not among the chats loaded in SetUp; it comes with the answer to the join.
    EXPECT_EQ(app->chatStore()->active(), QStringLiteral("g9"));

    admin.calls.clear();
    // Starting from another page makes the check for "info" meaningful: opening chat info must
    // reset the page left from before.
    app->admin()->setChatInfoView(QStringLiteral("banned"));
    app->admin()->openChatInfo(QStringLiteral("g1"));
    // openChatInfo returns without a task to wait for, so its two reads get their turn here.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->admin()->chatInfoChatId(), QStringLiteral("g1"));
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("info"));
    EXPECT_EQ(app->nav()->modal(), QStringLiteral("chatInfo"));
    EXPECT_EQ(admin.calls, (QStringList{"adminState g1", "members g1 all"}));
}

TEST_F(AdminStateTest, OneJoinPerPress)
{
    // The gate holds back the fake's answer, which keeps the first join pending while the second
    // press is tried.
    admin.joinGate = std::make_shared<SendGate>();
    // Kept as a task and not passed to run(), which would block for good on the closed gate.
    auto first = app->admin()->joinByInvite(QStringLiteral("once"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->admin()->joining());
    // The second press returns false at once instead of waiting for the first, and the log below
    // shows that it sent nothing.
    EXPECT_FALSE(run(app->admin()->joinByInvite(QStringLiteral("once"))));
    // The gate must be open before the first task is awaited.
    admin.joinGate->open();
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("joinByInvite once")});
    EXPECT_FALSE(app->admin()->joining());
}

TEST_F(AdminStateTest, TagCheckWaitsForTypingAndDropsOlderAnswers)
{
    state::EditInfoForm form(*app->context(), *app->admin(), QStringLiteral("g1"), QString());
    // The two answers differ in their second value, so an outdated one that was let through would
    // change the status.
    admin.tagAnswers.insert(QStringLiteral("zelmor"), {true, false});
    admin.tagAnswers.insert(QStringLiteral("zelmor_news"), {true, true});
    // The input is trimmed, loses its @ and is lowercased before it is asked: " @Zelmor " becomes
    // "zelmor". The status turns to "checking" at once, well before the request goes out.
    form.tagChanged(QStringLiteral(" @Zelmor "));
    EXPECT_EQ(form.tagStatus(), QStringLiteral("checking"));
    // 399 ms is one short of the pause; the next millisecond sends the request. The fake then
    // holds the answer until releaseCheck.
    clock.advance(399);
    EXPECT_TRUE(admin.calls.isEmpty()) << "nothing asked before 400 ms";
    clock.advance(1);
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("checkChatUsername g1 zelmor")});

    // Typed while the first check is still unanswered, so two checks are in flight. They are
    // released in reverse order, and the late answer for "zelmor" must not replace the status of
    // the newer text.
    form.tagChanged(QStringLiteral("zelmor_news"));
    clock.advance(400);
    admin.releaseCheck(QStringLiteral("zelmor_news"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.tagStatus(), QStringLiteral("free"));
    admin.releaseCheck(QStringLiteral("zelmor")); // the older answer comes last
    QCoreApplication::processEvents();
    EXPECT_EQ(form.tagStatus(), QStringLiteral("free"));

    // Blank input has nothing to check, so the status goes back to "idle" rather than staying
    // "free".
    form.tagChanged(QStringLiteral("  "));
    EXPECT_EQ(form.tagStatus(), QStringLiteral("idle"));

    // A page closed while its check waits asks nothing afterwards.
    admin.calls.clear();
    auto closing
        = std::make_unique<state::EditInfoForm>(*app->context(), *app->admin(), QStringLiteral("g1"), QString());
    closing->tagChanged(QStringLiteral("zelmor_late"));
    // Destroys the form while the pause is still running. The 1000 ms that follow go well past the
    // 400 ms, so a timer that outlived the form would show up in the log.
    closing.reset();
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(admin.calls.isEmpty());
}

TEST_F(AdminStateTest, EditInfoSavesTheNameBeforeTheTag)
{
    state::EditInfoForm form(*app->context(), *app->admin(), QStringLiteral("g1"), QStringLiteral("old_tag"));
    // Both refusals happen before anything is sent: a name of spaces is empty once trimmed, and a
    // public chat needs a tag, which a lone "@" does not give.
    EXPECT_FALSE(run(form.save(QStringLiteral("  "), {}, false, {})));
    EXPECT_EQ(app->toast(), QStringLiteral("Введите название"));
    EXPECT_FALSE(run(form.save(QStringLiteral("Имя"), {}, true, QStringLiteral("@"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Укажите тег или сделайте чат частным"));
    EXPECT_TRUE(admin.calls.isEmpty());

    // 6 is the service's answer for a tag in use. The name is written first, so by the time the
    // tag is refused the new name has already been sent, although save() returns false.
    admin.tagCode = 6;
    EXPECT_FALSE(run(form.save(QStringLiteral(" Имя "), QStringLiteral(" о чате "), true, QStringLiteral("@Taken"))));
    EXPECT_EQ(admin.calls.first(), QStringLiteral("setChatInfo g1 Имя"));
    EXPECT_TRUE(admin.calls.contains(QStringLiteral("setChatUsername g1 taken")));
    EXPECT_EQ(app->toast(), QStringLiteral("Тег уже занят"));
    // The flag has to drop after a failure too, or the page would stay busy and could not be saved
    // again.
    EXPECT_FALSE(form.saving());

    admin.calls.clear();
    admin.tagCode = 0;
    EXPECT_TRUE(run(form.save(QStringLiteral("Имя"), {}, false, {})));
    EXPECT_TRUE(admin.calls.contains(QStringLiteral("setChatUsername g1 "))) << "going private removes the tag";
    EXPECT_EQ(app->toast(), QStringLiteral("Сохранено"));
}

TEST_F(AdminStateTest, TagAndInfoWritesAreNormalisedAndRefusalsChangeNothing)
{
    state::AdminState *a = app->admin();
    // Looks the chat up again on each call and returns a copy, because a reload may replace the
    // records and leave an older pointer dangling.
    const auto record = [&] { return *app->chatStore()->find(QStringLiteral("g1")); };
    // The service stores the tag; the reload after the write brings it.
    backend.chats[0].username = QStringLiteral("zelmor_team");
    // An empty string means success; a refusal gives a word for the reason. The input is
    // normalised in the same way as in the form.
    EXPECT_EQ(run(a->setChatTag(QStringLiteral("g1"), QStringLiteral("  @Zelmor_Team "))), QString());
    EXPECT_TRUE(admin.calls.contains(QStringLiteral("setChatUsername g1 zelmor_team")));
    EXPECT_EQ(record().username, QStringLiteral("zelmor_team"));

    struct Case
    {
        int code;
        const char *word;
    };
    // Only 6 and 3 have a word of their own; 14 and 7 stand for the remaining codes, which all
    // read as "error" here.
    for (const Case &c : {Case{6, "taken"}, Case{3, "invalid"}, Case{14, "error"}, Case{7, "error"}}) {
        admin.tagCode = c.code;
        EXPECT_EQ(run(a->setChatTag(QStringLiteral("g1"), QStringLiteral("other_tag"))), QString::fromLatin1(c.word))
            << c.code;
        EXPECT_EQ(record().username, QStringLiteral("zelmor_team")) << "a refused tag changes nothing";
    }
    // Put back to success, or the removal below would be refused as well.
    admin.tagCode = 0;
    admin.calls.clear();
    EXPECT_EQ(run(a->setChatTag(QStringLiteral("g1"), QStringLiteral(" @ "))), QString());
    // value(0) gives an empty string for an empty log, so a missing request fails the check
    // instead of crashing the test.
    EXPECT_EQ(admin.calls.value(0), QStringLiteral("setChatUsername g1 ")) << "the empty tag removes it";

    // An empty name keeps the old one; a refused save changes nothing.
    admin.calls.clear();
    // The service is sent a full name each time, so a blank one is replaced by the current "Chat
    // g1" while the new description still goes out.
    EXPECT_TRUE(run(a->saveChatInfo(QStringLiteral("g1"), QStringLiteral("  "), QStringLiteral("О нас"))));
    EXPECT_EQ(admin.calls.value(0), QStringLiteral("setChatInfo g1 Chat g1"));
    admin.failing = {QStringLiteral("setChatInfo")};
    EXPECT_FALSE(run(a->saveChatInfo(QStringLiteral("g1"), QStringLiteral("Новое"), QString())));
    EXPECT_EQ(record().name, QStringLiteral("Chat g1"));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));

    // Without a server client nothing is stored here and nothing reads as saved.
    app->clearToast();
    // With no client the two calls report differently: saving the info returns false and shows a
    // toast, setting the tag returns "error". The record keeps its name and the tag from the first
    // step.
    a->setBackend(nullptr);
    EXPECT_FALSE(run(a->saveChatInfo(QStringLiteral("g1"), QStringLiteral("Сам"), QString())));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(run(a->setChatTag(QStringLiteral("g1"), QStringLiteral("solo"))), QStringLiteral("error"));
    EXPECT_EQ(record().name, QStringLiteral("Chat g1"));
    EXPECT_EQ(record().username, QStringLiteral("zelmor_team"));
}

TEST_F(AdminStateTest, OpeningAGroupLoadsItsAdminStateAndMembersOnce)
{
    admin.state.myRole = QStringLiteral("member");
    admin.state.defaultPerms = 1;
    open(QStringLiteral("g1"));
    QCoreApplication::processEvents();
    // The first opening finds no cached state for g1, so both reads go out, once each.
    EXPECT_EQ(admin.calls, (QStringList{QStringLiteral("adminState g1"), QStringLiteral("members g1 all")}));
    EXPECT_EQ(app->admin()->myRole(*app->chatStore()->find(QStringLiteral("g1"))), QStringLiteral("member"));
    admin.calls.clear();
    // Opening d1 in between makes the return to g1 a real change of chat. The empty log also shows
    // that a direct chat asks for no admin data.
    open(QStringLiteral("d1"));
    open(QStringLiteral("g1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(admin.calls.isEmpty()) << "cached: nothing asked again";
}

TEST(AdminRights, RowsMasksAndDurations)
{
    using namespace state::admin;
    // An owner sees one row more than an admin does.
    EXPECT_EQ(rightsRows(QStringLiteral("group"), QStringLiteral("owner")).size(), 6u);
    EXPECT_EQ(rightsRows(QStringLiteral("group"), QStringLiteral("admin")).size(), 5u);
    const auto channelRows = rightsRows(QStringLiteral("channel"), QStringLiteral("owner"));
    EXPECT_EQ(channelRows[1].bit, 64);
    EXPECT_EQ(channelRows[1].title, QStringLiteral("Публиковать посты"));

    // A page changes only the bits it lists: group bits in a channel mask and bit 32 stay.
    qint64 mask = 4 | 8 | 32 | 1;
    // The mask starts as 45 (4 + 8 + 32 + 1). Switching off each bit the channel page lists
    // removes only the 1; the others are not on that page, so 44 is left and saving there cannot
    // wipe them.
    for (const auto &row : rightsRows(QStringLiteral("channel"), QStringLiteral("admin")))
        mask = toggleBit(mask, row.bit, false);
    EXPECT_EQ(mask, 4 | 8 | 32);

    // Which rights the page starts with for a member, or for nobody chosen yet.
    struct Start
    {
        const char *kind;
        std::optional<model::ChatMember> member;
        qint64 expected;
    };
    model::ChatMember plain;
    plain.role = QStringLiteral("member");
    plain.adminRights = 99;
    model::ChatMember zeroAdmin;
    zeroAdmin.role = QStringLiteral("admin");
    model::ChatMember admin = zeroAdmin;
    admin.adminRights = 9;
    // Only an admin with rights already set keeps them (9). Others start from the default of the
    // chat kind, 211 in a channel and 31 in a group: the plain member's 99 is ignored, and an
    // admin with none gets the default instead of an empty page.
    for (const Start &s : {Start{"channel", plain, 211}, Start{"group", plain, 31}, Start{"group", zeroAdmin, 31},
             Start{"channel", admin, 9}, Start{"group", std::nullopt, 31}})
        EXPECT_EQ(startingRights(QString::fromLatin1(s.kind), s.member), s.expected) << s.kind;

    const qint64 now = 1'000'000;
    // Indexes 0 to 2 add 1, 7 and 30 days to `now`, so index 0 gives 1,000,000 + 86,400,000 =
    // 87,400,000. Index 3 gives 0, as do indexes outside the list on either side.
    for (const auto &[index, until] : std::vector<std::pair<int, qint64>>{
             {0, now + 86'400'000}, {1, now + 604'800'000}, {2, now + 2'592'000'000}, {3, 0}, {-1, 0}, {4, 0}})
        EXPECT_EQ(durationUntilForIndex(index, now), until) << index;

    // Defaults of 0 are shown as 0; nothing to start from before they load.
    model::ChatAdminState none;
    // The result is optional, so a loaded 0 and a state not loaded yet remain distinct.
    EXPECT_EQ(startingPermissions(&none), 0);
    EXPECT_FALSE(startingPermissions(nullptr).has_value());
}

TEST(AdminRights, MemberMenuIsNeverForOneselfOrTheOwner)
{
    using state::admin::memberMenuShown;
    auto member = [](const char *id, const char *role) {
        model::ChatMember m;
        m.id = QString::fromLatin1(id);
        m.role = QString::fromLatin1(role);
        return m;
    };
    // In each call u1 is the owner by id and u2 is oneself. The first argument says whether the
    // menu's user may manage the chat at all.
    const QString owner = QStringLiteral("u1");
    EXPECT_TRUE(memberMenuShown(true, member("u3", "member"), owner, QStringLiteral("u2")));
    EXPECT_TRUE(memberMenuShown(true, member("u3", "admin"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(false, member("u3", "member"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(true, member("u2", "admin"), owner, QStringLiteral("u2"))) << "oneself";
    // The role alone is enough to hide the menu, although u9 is not the known owner id. The next
    // check is the reverse: the id alone is enough, although the role says admin.
    EXPECT_FALSE(memberMenuShown(true, member("u9", "owner"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(true, member("u1", "admin"), owner, QStringLiteral("u2")))
        << "the owner listed as an admin";
}

TEST(AdminRights, InviteCards)
{
    // Both times are built in local time, the zone the card's text is expected in, so "07.03
    // 09:05" does not depend on where the test runs.
    const qint64 now = QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 later = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
    auto link = [](qint64 limit, qint64 uses, qint64 expires, bool revoked) {
        model::InviteLink l;
        l.token = QStringLiteral("tok");
        l.usageLimit = limit;
        l.uses = uses;
        l.expiresAt = expires;
        l.revoked = revoked;
        return l;
    };
    struct Row
    {
        model::InviteLink link;
        const char *usage, *state, *expiry;
        bool copyable;
    };
    // With a limit the usage reads uses/limit; without one it is a plain count, left blank at 0. A
    // link can no longer be copied once it is revoked, past its expiry (here by 1 ms) or used up,
    // as with 1/1. Only the revoked one has its own wording; the other two share theirs.
    const Row rows[] = {
        {link(10, 3, 0, false), "3/10", "", "", true},
        {link(0, 0, 0, false), "", "", "", true},
        {link(0, 5, 0, false), "5 вступлений", "", "", true},
        {link(0, 0, later, false), "", "", "до 07.03 09:05", true},
        {link(0, 0, now - 1, false), "", "Недействительна", nullptr, false},
        {link(0, 0, 0, true), "", "Отозвана", "", false},
        {link(1, 1, 0, false), "1/1", "Недействительна", "", false},
    };
    for (const Row &row : rows) {
        const auto card = state::admin::inviteCard(row.link, now);
        EXPECT_EQ(card.usage, QString::fromUtf8(row.usage));
        EXPECT_EQ(card.state, QString::fromUtf8(row.state));
        // A null expiry leaves that text unchecked, which only the expired row uses.
        if (row.expiry)
            EXPECT_EQ(card.expiry, QString::fromUtf8(row.expiry));
        EXPECT_EQ(card.copyable, row.copyable) << row.usage << row.state;
        // The web link is filled in for dead links too; it is `copyable` that tells the page
        // whether to offer it.
        EXPECT_TRUE(card.webLink.startsWith(QStringLiteral("https://"))) << card.webLink.toStdString();
        EXPECT_TRUE(card.webLink.endsWith(QStringLiteral("tok")));
    }
}

TEST(AdminRights, RecentActionVerbsAndAges)
{
    EXPECT_EQ(state::admin::actionVerb(QStringLiteral("ban")), QStringLiteral("заблокировал(а)"));
    EXPECT_EQ(state::admin::actionVerb(QStringLiteral("link_revoke")), QStringLiteral("отозвал(а) ссылку-приглашение"));
    // An action without a known verb is shown by its raw name, so a new kind is still visible in
    // the list.
    EXPECT_EQ(state::admin::actionVerb(QStringLiteral("x_custom")), QStringLiteral("x_custom")) << "unknown as is";

    const qint64 now = 1'700'000'000'000;
    struct Case
    {
        qint64 at;
        qint64 count;
        const char *unit;
    };
    const qint64 min = 60'000, hour = 60 * min;
    // Ages are rounded down: 59 s is still "just now", 60 s is 1 minute, 23 h 59 min counts as 23
    // hours and 24 h as 1 day. A time 5 minutes ahead also reads as just now instead of a negative
    // age, and a time of 0 gives no text at all.
    for (const Case &c : {Case{0, 0, ""}, Case{now - 59'000, 0, "только что"}, Case{now + 5 * min, 0, "только что"},
             Case{now - min, 1, "мин"}, Case{now - 59 * min, 59, "мин"}, Case{now - 60 * min, 1, "ч"},
             Case{now - 23 * hour - 59 * min, 23, "ч"}, Case{now - 24 * hour, 1, "дн"}}) {
        const auto age = state::admin::actionAge(c.at, now);
        EXPECT_EQ(age.count, c.count) << c.at;
        EXPECT_EQ(age.unit, QString::fromUtf8(c.unit)) << c.at;
    }

    // The settings page's choices; a value outside them stands nowhere (and is kept when saved).
    EXPECT_EQ(state::admin::choiceIndex(state::admin::slowModeChoices(), 15), -1);
    // Positions count from 0, so 300 is the fifth slow mode choice and 31 the fourth auto-delete
    // one.
    EXPECT_EQ(state::admin::choiceIndex(state::admin::slowModeChoices(), 300), 4);
    EXPECT_EQ(state::admin::choiceIndex(state::admin::autoDeleteChoices(), 31), 3);
}
