// Chat administration in the state: each write's reload, failures that never read as success, the invite
// links and recent actions, creating and joining chats, clearing a history, the permission checks, and the
// masks, durations, menus and invite cards the administration pages show.
#include "AppStateFixture.h"

#include "state/AdminPorts.h"
#include "state/AdminRights.h"
#include "state/AdminState.h"
#include "state/EditInfoForm.h"

#include <QDateTime>

namespace {

using services::Result;
using services::VoidResult;

// The administration calls answered from memory; every call is listed in order.
class FakeAdmin : public state::AdminBackend
{
public:
    // An entry is the method name followed by its arguments, separated by spaces, so a test can
    // compare a whole sequence as plain text.
    QStringList calls;
    QSet<QString> failing; // call names that fail
    model::ChatAdminState state;
    std::vector<model::ChatMember> memberList;
    QList<model::InviteLink> links;
    std::optional<model::Chat> created;
    Result<model::Chat> createFailure = Result<model::Chat>::failure(services::Status::Internal, QStringLiteral("x"));

    // Lists the call before deciding its outcome, so a refused call shows up too. The name is the
    // text up to the first space: with banMember in the failing set, "banMember g1 u3" is refused,
    // whatever the chat or member.
    VoidResult done(const QString &call)
    {
        calls << call;
        const QString name = call.section(u' ', 0, 0);
        return failing.contains(name) ? VoidResult::failure(services::Status::Refused, QStringLiteral("no"))
                                      : VoidResult::success({});
    }
    // The counterpart of done() for calls that return a value. Its failures are Offline and not
    // Refused, and the value is dropped in that case.
    template <typename T> Result<T> answer(const QString &call, T value)
    {
        calls << call;
        if (failing.contains(call.section(u' ', 0, 0)))
            return Result<T>::failure(services::Status::Offline, QStringLiteral("down"));
        return Result<T>::success(std::move(value));
    }

    QCoro::Task<Result<model::ChatAdminState>> adminState(QString c) override
    {
        // Nothing is awaited here, so the task has already finished when the caller gets it. The
        // same holds for the other methods except checkChatUsername and a gated joinByInvite.
        co_return answer(QStringLiteral("adminState ") + c, state);
    }
    QCoro::Task<Result<std::vector<model::ChatMember>>> members(QString c, QString filter) override
    {
        co_return answer(QStringLiteral("members %1 %2").arg(c, filter), memberList);
    }
    QCoro::Task<VoidResult> addMembers(QString c, QStringList ids) override
    {
        co_return done(QStringLiteral("addMembers %1 %2").arg(c, ids.join(u',')));
    }
    QCoro::Task<VoidResult> setMemberRole(
        QString c, QString u, bool admin, qint64 rights, QString title, bool anon) override
    {
        // Flags are written as 1 or 0, and an empty title leaves two spaces in a row, as in
        // "setMemberRole g1 u2 0 0  0".
        co_return done(
            QStringLiteral("setMemberRole %1 %2 %3 %4 %5 %6").arg(c, u).arg(admin).arg(rights).arg(title).arg(anon));
    }
    QCoro::Task<VoidResult> restrictMember(QString c, QString u, qint64 perms, qint64 until, bool lift) override
    {
        co_return done(QStringLiteral("restrictMember %1 %2 %3 %4 %5").arg(c, u).arg(perms).arg(until).arg(lift));
    }
    QCoro::Task<VoidResult> banMember(QString c, QString u) override
    {
        co_return done(QStringLiteral("banMember %1 %2").arg(c, u));
    }
    QCoro::Task<VoidResult> unbanMember(QString c, QString u) override
    {
        co_return done(QStringLiteral("unbanMember %1 %2").arg(c, u));
    }
    QCoro::Task<VoidResult> setDefaultPermissions(QString c, qint64 perms) override
    {
        co_return done(QStringLiteral("setDefaultPermissions %1 %2").arg(c).arg(perms));
    }
    QCoro::Task<VoidResult> transferOwnership(QString c, QString u) override
    {
        co_return done(QStringLiteral("transferOwnership %1 %2").arg(c, u));
    }
    QCoro::Task<VoidResult> setChatSettings(QString c, state::AdminChatSettings s) override
    {
        // Only the slow mode value is listed; the other settings are checked through the cached
        // state and the chat record.
        co_return done(QStringLiteral("setChatSettings %1 %2").arg(c).arg(s.slowmodeSeconds));
    }
    QCoro::Task<VoidResult> setChatInfo(QString c, QString name, QString) override
    {
        co_return done(QStringLiteral("setChatInfo %1 %2").arg(c, name));
    }
    QCoro::Task<VoidResult> setChatUsername(QString c, QString tag) override
    {
        // Goes by tagStatus instead of the failing set, so a test can choose the exact status the
        // form has to explain.
        calls << QStringLiteral("setChatUsername %1 %2").arg(c, tag);
        co_return tagStatus == services::Status::Ok ? VoidResult::success({})
                                                    : VoidResult::failure(tagStatus, QStringLiteral("no"));
    }
    // Answers wait until released, in any order.
    std::vector<std::pair<QString, std::shared_ptr<SendGate>>> tagChecks;
    QHash<QString, state::TagCheck> tagAnswers;
    QCoro::Task<Result<state::TagCheck>> checkChatUsername(QString c, QString tag) override
    {
        // The call is listed before the wait, so a test can see that a check was sent while its
        // answer is still held. Each check gets its own gate, shared between this coroutine and
        // the list, which lets two checks finish in reverse order.
        calls << QStringLiteral("checkChatUsername %1 %2").arg(c, tag);
        auto gate = std::make_shared<SendGate>();
        tagChecks.emplace_back(tag, gate);
        co_await qCoro(gate.get(), &SendGate::opened);
        co_return Result<state::TagCheck>::success(tagAnswers.value(tag));
    }
    void releaseCheck(const QString &tag)
    {
        for (auto &[t, gate] : tagChecks)
            if (t == tag)
                gate->open();
    }
    // The tag write answers with this status.
    services::Status tagStatus = services::Status::Ok;
    QCoro::Task<Result<QString>> uploadBytes(QByteArray, QString ext) override
    {
        co_return answer(QStringLiteral("uploadBytes ") + ext, QStringLiteral("/media/a.") + ext);
    }
    QCoro::Task<VoidResult> setChatAvatar(QString c, QString path) override
    {
        co_return done(QStringLiteral("setChatAvatar %1 %2").arg(c, path));
    }
    QCoro::Task<VoidResult> setDiscussionGroup(QString c, QString g) override
    {
        co_return done(QStringLiteral("setDiscussionGroup %1 %2").arg(c, g));
    }
    QCoro::Task<Result<QList<model::InviteLink>>> inviteLinks(QString c) override
    {
        // Handed out in stored order, oldest first; the state is expected to turn the list round.
        co_return answer(QStringLiteral("inviteLinks ") + c, links);
    }
    QCoro::Task<Result<model::InviteLink>> createInviteLink(QString c, qint64 expiresAt, int limit) override
    {
        model::InviteLink link;
        link.token = QStringLiteral("new");
        link.expiresAt = expiresAt;
        link.usageLimit = limit;
        auto result = answer(QStringLiteral("createInviteLink %1 %2 %3").arg(c).arg(expiresAt).arg(limit), link);
        // The link joins the stored list only when the call succeeds, so the list read that
        // follows a creation finds it and a failed creation leaves nothing behind.
        if (result.ok())
            links.append(link);
        co_return result;
    }
    QCoro::Task<VoidResult> revokeInviteLink(QString c, QString token) override
    {
        co_return done(QStringLiteral("revokeInviteLink %1 %2").arg(c, token));
    }
    QCoro::Task<Result<QList<model::AdminActionEntry>>> recentActions(QString c) override
    {
        model::AdminActionEntry e;
        e.action = QStringLiteral("ban");
        co_return answer(QStringLiteral("recentActions ") + c, QList<model::AdminActionEntry>{e});
    }
    QCoro::Task<Result<model::InvitePreview>> previewInvite(QString code) override
    {
        co_return answer(QStringLiteral("previewInvite ") + code, model::InvitePreview{});
    }
    std::shared_ptr<SendGate> joinGate; // holds joins while set
    QCoro::Task<Result<model::Chat>> joinByInvite(QString code) override
    {
        // The local copy keeps the gate alive while the coroutine waits, even if the test replaces
        // joinGate. The call is listed only after the gate opens.
        if (auto gate = joinGate)
            co_await qCoro(gate.get(), &SendGate::opened);
        model::Chat chat;
        chat.id = QStringLiteral("g9");
        chat.group = true;
        co_return answer(QStringLiteral("joinByInvite ") + code, chat);
    }
    QCoro::Task<Result<model::Chat>> createGroup(QString name, QString, QStringList ids, QString kind) override
    {
        calls << QStringLiteral("createGroup %1 %2 %3").arg(name, ids.join(u','), kind);
        co_return created ? Result<model::Chat>::success(*created) : createFailure;
    }
    QCoro::Task<VoidResult> clearHistory(QString c) override { co_return done(QStringLiteral("clearHistory ") + c); }
};

// Blocks until the task is done while running an event loop. A task held at a closed gate would
// never return from here, so a gated call is started on its own, and its gate opened, before run()
// gets it.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class AdminStateTest : public AppStateTest
{
protected:
    FakeAdmin admin;

    // The order matters: the base class builds the app, the fake is then attached without handing
    // over ownership, and the chats are loaded. Clearing the list comes last so that calls made
    // during loading don't show up in a test's expectations.
    void SetUp() override
    {
        AppStateTest::SetUp();
        app->admin()->setBackend(&admin);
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
    // Puts an administration state straight into the store, replacing any earlier one for the
    // chat, so the permission checks can be tested without a backend call.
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
    struct Row
    {
        const char *what;
        model::Chat chat;
        const char *role; // nullptr: no admin state cached
        qint64 rights, defaults, restricted;
        bool manage, pin, invite, links;
    };
    // The own user id is u1, so this chat is owned according to its record alone, with no
    // administration state cached.
    model::Chat owned = group(QStringLiteral("g1"));
    owned.ownerId = QStringLiteral("u1");
    model::Chat ownedDirect = chat(QStringLiteral("d1"), "u2");
    ownedDirect.ownerId = QStringLiteral("u1");
    // Admin rights and member defaults are separate masks with their own bits: pinning is 8 for an
    // admin and 64 in the defaults, inviting is 16 and 32. A non-zero restriction cancels the
    // invite bit of the defaults, and that bit gives a channel reader nothing. Ownership by record
    // alone allows managing and invite links but not pinning or inviting, while an owned direct
    // chat can be managed and pinned in but has no invites.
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
        // Several rows share g1, so a state left over from the row before would decide the next
        // one, above all where nothing should be cached.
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
    cache(QStringLiteral("g1"), QStringLiteral("admin"), 1, 0);
    EXPECT_FALSE(app->admin()->canDeleteOthersHere());
    cache(QStringLiteral("g1"), QStringLiteral("admin"), 2, 0);
    EXPECT_TRUE(app->admin()->canDeleteOthersHere());
}

TEST_F(AdminStateTest, EachWriteReloadsWhatItsPageShows)
{
    state::AdminState *a = app->admin();
    const QString g = QStringLiteral("g1");
    struct Row
    {
        const char *page;
        // A function and not a started task, because a task would begin running as soon as it's
        // made, before its page is set.
        std::function<QCoro::Task<bool>()> write;
        QStringList expected;
    };
    // The page decides which member list is read again: a ban on the info page reloads all, a
    // promotion on the admins page reloads admins. Unbanning is the exception, reloading the
    // banned list from the info page and skipping the administration state. Changing the defaults
    // reads no member list, and revoking a link reads only the links.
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
        admin.calls.clear();
        // The list is cleared before the page changes, so a call made by the page change itself
        // would also break the comparison below.
        a->setChatInfoView(QString::fromLatin1(row.page));
        EXPECT_TRUE(run(row.write())) << row.expected.first().toStdString();
        EXPECT_EQ(admin.calls, row.expected);
    }

    // Nothing at all for an empty list or an empty member id.
    admin.calls.clear();
    EXPECT_FALSE(run(a->addMembersToChat(g, {})));
    EXPECT_FALSE(run(a->banMember(g, QString())));
    EXPECT_FALSE(run(a->restrictMember(g, QString(), 0, 0)));
    EXPECT_TRUE(admin.calls.isEmpty());
    EXPECT_TRUE(app->toast().isEmpty());
}

TEST_F(AdminStateTest, AFailedOrImpossibleWriteIsNeverASuccess)
{
    state::AdminState *a = app->admin();
    admin.failing = {QStringLiteral("banMember")};
    EXPECT_FALSE(run(a->banMember(QStringLiteral("g1"), QStringLiteral("u3"))));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("banMember g1 u3")}) << "no reload after a failure";
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));

    app->clearToast();
    // Having no backend is a supported state: writes give false and their own message instead of
    // touching the null pointer.
    a->setBackend(nullptr);
    admin.calls.clear();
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
    // Stored oldest first. Creating a link appends new, giving old, mid, new, and the state shows
    // them reversed, so index 0 is new and index 2 is old.
    for (const char *token : {"old", "mid"}) {
        model::InviteLink link;
        link.token = QString::fromLatin1(token);
        admin.links.append(link);
    }
    ASSERT_TRUE(run(a->createInviteLink(QStringLiteral("g1"), 0, 10)));
    ASSERT_EQ(a->inviteLinks().size(), 3);
    EXPECT_EQ(a->inviteLinks()[0].token, QStringLiteral("new")) << "newest first";
    EXPECT_EQ(a->inviteLinks()[2].token, QStringLiteral("old"));
    EXPECT_EQ(a->inviteLinksChatId(), QStringLiteral("g1"));

    admin.failing = {QStringLiteral("createInviteLink")};
    EXPECT_FALSE(run(a->createInviteLink(QStringLiteral("g1"), 0, 0)));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось создать ссылку"));
    EXPECT_EQ(a->inviteLinks().size(), 3) << "the list stays";

    // A list that survived this failure would show the links of g1 under c1, so the list is
    // emptied and the chat id moves on even though the read failed.
    admin.failing = {QStringLiteral("inviteLinks")};
    run(a->fetchInviteLinks(QStringLiteral("c1")));
    EXPECT_TRUE(a->inviteLinks().isEmpty()) << "a failed read empties the list";
    EXPECT_EQ(a->inviteLinksChatId(), QStringLiteral("c1"));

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
    // The fake keeps returning these values after the write, so its reload brings back a slow mode
    // of 10 and a visible history. The sent values have to win over them, while role, rights and
    // defaults come from the fetch.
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
    // These two end up in the chat record, not in the administration state.
    sent.signMessages = true;
    sent.callsDisabled = true;
    ASSERT_TRUE(run(app->admin()->setChatSettings(QStringLiteral("g1"), sent)));
    EXPECT_EQ(admin.calls, (QStringList{"setChatSettings g1 30", "adminState g1"}));
    const model::ChatAdminState cached = app->chatStore()->adminStates().value(QStringLiteral("g1"));
    EXPECT_EQ(cached.myRole, QStringLiteral("admin"));
    EXPECT_EQ(cached.myRights, 5);
    EXPECT_EQ(cached.defaultPerms, 0) << "0 stays 0";
    EXPECT_EQ(cached.slowmodeSeconds, 30);
    EXPECT_EQ(cached.autodeleteDays, 7);
    EXPECT_FALSE(cached.historyVisible);
    EXPECT_TRUE(cached.membersHidden);
    const model::Chat *chat = app->chatStore()->find(QStringLiteral("g1"));
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->signMessages);
    EXPECT_TRUE(chat->callsDisabled);
}

TEST_F(AdminStateTest, NewGroupsCountTheirMembersAndRefusalsShowTheServiceText)
{
    model::Chat made = group(QStringLiteral("g7"));
    // A count of zero makes the state work out the number itself: u2 and u3 are distinct, u1 is
    // the own id and the second u2 is a repeat, which gives two plus oneself, 3.
    made.memberCount = 0;
    admin.created = made;
    ASSERT_TRUE(run(app->admin()->createGroupChat(QStringLiteral("Трое"), {},
        {QStringLiteral("u2"), QStringLiteral("u3"), QStringLiteral("u1"), QStringLiteral("u2")},
        QStringLiteral("group"))));
    const model::Chat *shown = app->chatStore()->find(QStringLiteral("g7"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->memberCount, 3) << "the own id and repeats are not counted twice";
    EXPECT_EQ(app->chatStore()->active(), QStringLiteral("g7"));
    EXPECT_EQ(app->chatList()->chats().front().id, QStringLiteral("g7"));

    admin.created.reset();
    // A refusal carries the service's own text, which is shown as it is. An offline failure gets a
    // fixed message in place of its text, as the second attempt shows.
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
    // This history comes from the fixture's message backend, apart from the administration fake,
    // and must be in place before the chat is opened.
    backend.history[QStringLiteral("g1")] = {message(QStringLiteral("m1"), 1), message(QStringLiteral("m2"), 2)};
    open(QStringLiteral("g1"));
    ASSERT_EQ(rowCountOf(QStringLiteral("g1")), 2);

    admin.failing = {QStringLiteral("clearHistory")};
    EXPECT_FALSE(run(app->admin()->clearHistory(QStringLiteral("g1"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    EXPECT_EQ(rowCountOf(QStringLiteral("g1")), 2) << "the history is shown again";

    admin.failing.clear();
    // The message backend is emptied as well, so a later read agrees with the cleared history and
    // can't bring the two messages back.
    backend.history[QStringLiteral("g1")].clear();
    EXPECT_TRUE(run(app->admin()->clearHistory(QStringLiteral("g1"))));
    EXPECT_EQ(app->toast(), QStringLiteral("История очищена"));
    EXPECT_EQ(rowCountOf(QStringLiteral("g1")), 0);
}

TEST_F(AdminStateTest, JoiningOpensTheChatAndChatInfoStartsOnItsInfoPage)
{
    ASSERT_TRUE(run(app->admin()->joinByInvite(QStringLiteral("abc"))));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("joinByInvite abc")});
    EXPECT_EQ(app->chatStore()->active(), QStringLiteral("g9"));

    admin.calls.clear();
    // Leaves a different page selected, so that starting on info is shown to be a reset.
    app->admin()->setChatInfoView(QStringLiteral("banned"));
    app->admin()->openChatInfo(QStringLiteral("g1"));
    // The reads started by opening are not awaited here, so the event loop gets a turn before the
    // results are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->admin()->chatInfoChatId(), QStringLiteral("g1"));
    EXPECT_EQ(app->admin()->chatInfoView(), QStringLiteral("info"));
    EXPECT_EQ(app->nav()->modal(), QStringLiteral("chatInfo"));
    EXPECT_EQ(admin.calls, (QStringList{"adminState g1", "members g1 all"}));
}

TEST_F(AdminStateTest, OneJoinPerPress)
{
    admin.joinGate = std::make_shared<SendGate>();
    auto first = app->admin()->joinByInvite(QStringLiteral("once"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->admin()->joining());
    // The gate is still closed, so this returns only because the second join is turned away at
    // once; if it reached the backend, run() would block.
    EXPECT_FALSE(run(app->admin()->joinByInvite(QStringLiteral("once"))));
    admin.joinGate->open();
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("joinByInvite once")});
    EXPECT_FALSE(app->admin()->joining());
}

TEST_F(AdminStateTest, TagCheckWaitsForTypingAndDropsOlderAnswers)
{
    state::EditInfoForm form(*app->context(), *app->admin(), QStringLiteral("g1"), QString());
    // The two answers differ, so a late one applied by mistake would change the status.
    admin.tagAnswers.insert(QStringLiteral("zelmor"), {true, false});
    admin.tagAnswers.insert(QStringLiteral("zelmor_news"), {true, true});
    // The text is trimmed, loses its @ and is lower-cased, so " @Zelmor " is asked for as zelmor.
    // The status turns to checking at once, while the question itself waits for the pause in
    // typing.
    form.tagChanged(QStringLiteral(" @Zelmor "));
    EXPECT_EQ(form.tagStatus(), QStringLiteral("checking"));
    clock.advance(399);
    EXPECT_TRUE(admin.calls.isEmpty()) << "nothing asked before 400 ms";
    clock.advance(1);
    EXPECT_EQ(admin.calls, QStringList{QStringLiteral("checkChatUsername g1 zelmor")});

    // The first check is still unanswered when the second tag is typed and its own 400 ms run out,
    // which leaves two checks open at once.
    form.tagChanged(QStringLiteral("zelmor_news"));
    clock.advance(400);
    admin.releaseCheck(QStringLiteral("zelmor_news"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.tagStatus(), QStringLiteral("free"));
    admin.releaseCheck(QStringLiteral("zelmor")); // the older answer comes last
    QCoreApplication::processEvents();
    EXPECT_EQ(form.tagStatus(), QStringLiteral("free"));

    form.tagChanged(QStringLiteral("  "));
    EXPECT_EQ(form.tagStatus(), QStringLiteral("idle"));
}

TEST_F(AdminStateTest, EditInfoSavesTheNameBeforeTheTag)
{
    // Starts with old_tag as the chat's tag, so going private further down has something to
    // remove.
    state::EditInfoForm form(*app->context(), *app->admin(), QStringLiteral("g1"), QStringLiteral("old_tag"));
    // An empty name is refused, and so is a public chat without a tag. A lone @ counts as no tag,
    // and both refusals come before anything is sent.
    EXPECT_FALSE(run(form.save(QStringLiteral("  "), {}, false, {})));
    EXPECT_EQ(app->toast(), QStringLiteral("Введите название"));
    EXPECT_FALSE(run(form.save(QStringLiteral("Имя"), {}, true, QStringLiteral("@"))));
    EXPECT_EQ(app->toast(), QStringLiteral("Укажите тег или сделайте чат частным"));
    EXPECT_TRUE(admin.calls.isEmpty());

    // The name is sent first, so it has already been saved when the tag is refused. The form must
    // also leave its saving state after such a failure, or it would look busy for good.
    admin.tagStatus = services::Status::Refused;
    EXPECT_FALSE(run(form.save(QStringLiteral(" Имя "), QStringLiteral(" о чате "), true, QStringLiteral("@Taken"))));
    EXPECT_EQ(admin.calls.first(), QStringLiteral("setChatInfo g1 Имя"));
    EXPECT_TRUE(admin.calls.contains(QStringLiteral("setChatUsername g1 taken")));
    EXPECT_EQ(app->toast(), QStringLiteral("Тег уже занят"));
    EXPECT_FALSE(form.saving());

    admin.calls.clear();
    admin.tagStatus = services::Status::Ok;
    EXPECT_TRUE(run(form.save(QStringLiteral("Имя"), {}, false, {})));
    EXPECT_TRUE(admin.calls.contains(QStringLiteral("setChatUsername g1 "))) << "going private removes the tag";
    EXPECT_EQ(app->toast(), QStringLiteral("Сохранено"));
}

TEST(AdminRights, RowsMasksAndDurations)
{
    using namespace state::admin;
    EXPECT_EQ(rightsRows(QStringLiteral("group"), QStringLiteral("owner")).size(), 6u);
    EXPECT_EQ(rightsRows(QStringLiteral("group"), QStringLiteral("admin")).size(), 5u);
    const auto channelRows = rightsRows(QStringLiteral("channel"), QStringLiteral("owner"));
    EXPECT_EQ(channelRows[1].bit, 64);
    EXPECT_EQ(channelRows[1].title, QStringLiteral("Публиковать посты"));

    // A page changes only the bits it lists: group bits in a channel mask and bit 32 stay.
    qint64 mask = 4 | 8 | 32 | 1;
    for (const auto &row : rightsRows(QStringLiteral("channel"), QStringLiteral("admin")))
        mask = toggleBit(mask, row.bit, false);
    EXPECT_EQ(mask, 4 | 8 | 32);

    struct Start
    {
        const char *kind;
        std::optional<model::ChatMember> member;
        qint64 expected;
    };
    // Rights left on a plain member are ignored, so 99 is not used and the kind's preset applies:
    // 211 for a channel, 31 for a group.
    model::ChatMember plain;
    plain.role = QStringLiteral("member");
    plain.adminRights = 99;
    // An admin without rights gets the preset too, while one with rights of 9 keeps exactly those.
    model::ChatMember zeroAdmin;
    zeroAdmin.role = QStringLiteral("admin");
    model::ChatMember admin = zeroAdmin;
    admin.adminRights = 9;
    for (const Start &s : {Start{"channel", plain, 211}, Start{"group", plain, 31}, Start{"group", zeroAdmin, 31},
             Start{"channel", admin, 9}, Start{"group", std::nullopt, 31}})
        EXPECT_EQ(startingRights(QString::fromLatin1(s.kind), s.member), s.expected) << s.kind;

    // The first three indexes add 1, 7 and 30 days in milliseconds; 30 days is 2,592,000,000, too
    // large for a signed 32-bit integer. Index 3 and indexes outside the list, such as -1 and 4,
    // give 0 and not a time.
    const qint64 now = 1'000'000;
    for (const auto &[index, until] : std::vector<std::pair<int, qint64>>{
             {0, now + 86'400'000}, {1, now + 604'800'000}, {2, now + 2'592'000'000}, {3, 0}, {-1, 0}, {4, 0}})
        EXPECT_EQ(durationUntilForIndex(index, now), until) << index;

    // Defaults of 0 are shown as 0; nothing to start from before they load.
    model::ChatAdminState none;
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
    // The own id passed below is u2, and u1 owns the chat. The owner is recognised by role as well
    // as by id, since u9 with the owner role and u1 listed as an admin are both refused.
    const QString owner = QStringLiteral("u1");
    EXPECT_TRUE(memberMenuShown(true, member("u3", "member"), owner, QStringLiteral("u2")));
    EXPECT_TRUE(memberMenuShown(true, member("u3", "admin"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(false, member("u3", "member"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(true, member("u2", "admin"), owner, QStringLiteral("u2"))) << "oneself";
    EXPECT_FALSE(memberMenuShown(true, member("u9", "owner"), owner, QStringLiteral("u2")));
    EXPECT_FALSE(memberMenuShown(true, member("u1", "admin"), owner, QStringLiteral("u2")))
        << "the owner listed as an admin";
}

TEST(AdminRights, InviteCards)
{
    // Both times are built in local time, so the expected 07.03 09:05 doesn't depend on the time
    // zone of the machine running the test.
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
    // A limit of 0 means unlimited, so uses are shown alone, or not at all when there are none. A
    // link stops being copyable when it's revoked, when its time has passed, here by one
    // millisecond, or when its uses reach the limit, as in 1/1; a revoked link has its own state
    // text.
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
        if (row.expiry)
            EXPECT_EQ(card.expiry, QString::fromUtf8(row.expiry));
        EXPECT_EQ(card.copyable, row.copyable) << row.usage << row.state;
        EXPECT_TRUE(card.webLink.startsWith(QStringLiteral("https://"))) << card.webLink.toStdString();
        EXPECT_TRUE(card.webLink.endsWith(QStringLiteral("tok")));
    }
}
