// Chat administration from three windows' state over the real sessions and the local service: Anna makes a
// group with Boris and Vera, takes pinning from the members and makes Boris an admin without it; Boris's
// state offers no pin and the service refuses his; Vera, restricted for a day, may not write; a one-use link
// lets a fourth account in through its preview and refuses a fifth; Vera is banned and let back in; the recent
// actions list each step; ownership moves to Boris.
#include "LocalServiceFixture.h"

#include "app/session/AdminSessionBackend.h"
#include "app/session/SessionBackend.h"
#include "localservice/Secrets.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/admin/AdminRights.h"
#include "state/composer/ComposerState.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using localtest::ServiceProcess;
using localtest::Session;

namespace {

// Blocks the test body until the task finishes while the event loop keeps running, so replies and
// stream events for the other windows are handled meanwhile.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// For work nothing can await: handles queued events in slices of at most 10 ms until the condition
// holds or the time runs out.
template <typename F> bool spinUntil(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked again after the loop, so a condition that came true in the last slice still counts,
    // even when the time is up.
    return done();
}

// The name is simply the user id. The id has to be set before AppState is built over this object.
class Account final : public state::AccountInfo
{
public:
    QString id;
    bool signedIn() const override { return true; }
    QString userId() const override { return id; }
    QString userName() const override { return id; }
    qint64 writeUntilMs() const override { return 0; }
};

// One window's state over a signed-in session, with the administration wired.
struct Window
{
    // Both backends share the session's one client. Pass hasChats as false for an account that is
    // in no chat yet, or the wait for a non-empty list runs its full ten seconds.
    explicit Window(Session &session, bool hasChats = true)
        : backend(*session.client)
        , admin(*session.client, nullptr, nullptr)
    {
        account.id = session.userId;
        state::AppState::Ports ports;
        ports.backend = &backend;
        ports.account = &account;
        app = std::make_unique<state::AppState>(ports);
        // The ports filled above carry no administration backend, so it is attached once the state
        // exists.
        app->admin()->setBackend(&admin);
        // Started without awaiting, so the chats arrive through the event loop, which the wait
        // below keeps turning.
        state::detach(app->chatList()->loadFromServer());
        if (hasChats)
            spinUntil([&] { return !app->chatStore()->chats().empty(); });
    }
    ~Window()
    {
        // The state holds a plain pointer to the backend, so it is detached before the state is
        // disposed.
        app->admin()->setBackend(nullptr);
        app->dispose();
    }
    state::AdminState &a() { return *app->admin(); }
    // Returns a copy, and a default Chat with an empty id when this window does not know the chat,
    // so callers need no null check.
    model::Chat chat(const QString &id)
    {
        const model::Chat *found = app->chatStore()->find(id);
        return found ? *found : model::Chat{};
    }
    // A window built before a group existed has to refresh its list first; false means the service
    // still does not list the chat for this account.
    bool loadChat(const QString &id)
    {
        await(app->chatList()->refreshChats());
        return app->chatStore()->find(id) != nullptr;
    }

    // Order matters: members are destroyed in reverse, so app goes first, while the account and
    // backends it points to still exist.
    Account account;
    app::SessionBackend backend;
    app::AdminSessionBackend admin;
    std::unique_ptr<state::AppState> app;
};

class AdminStateLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
        // Vera's account asks for a second sign-in step, so her session is built from a token
        // obtained by hand.
        vera = localtest::sessionFor(service, veraToken(), QStringLiteral("u3"));
        for (Session *s : {anna.get(), boris.get(), vera.get()})
            s->connect();
        // Holds the windows back until the service reports Vera's event stream as open.
        ASSERT_TRUE(service.waitForLines(QStringLiteral("ChatService/Subscribe user=u3 status=OPEN"), 1));
        annaWin = std::make_unique<Window>(*anna);
        borisWin = std::make_unique<Window>(*boris);
        veraWin = std::make_unique<Window>(*vera);
    }
    void TearDown() override
    {
        // The windows refer to the sessions' clients, so they go before the sessions do.
        annaWin.reset();
        borisWin.reset();
        veraWin.reset();
    }

    // Signs in through both steps: the password yields a pending token, and that token with a
    // time-based code yields the session token. Failure is reported with EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    QString veraToken()
    {
        const auto anonymous = localtest::rawClients(service, QString());
        wire::LoginRequest login;
        login.set_email("vera@zelmor.local");
        login.set_password("vera-local-3");
        const auto challenged = await(anonymous.auth->login(login));
        wire::VerifyTotpRequest totp;
        totp.set_pending_token(challenged.value.pending_token());
        // The code depends on the current time, so it is computed right before it is sent.
        totp.set_code(
            localservice::secrets::totpCode("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI", QDateTime::currentSecsSinceEpoch()));
        const auto signedIn = await(anonymous.auth->verifyTotp(totp));
        EXPECT_TRUE(signedIn.ok());
        return QString::fromStdString(signedIn.value.token());
    }

    QTemporaryDir dir;
    ServiceProcess service{dir.path()};
    std::unique_ptr<Session> anna, boris, vera;
    std::unique_ptr<Window> annaWin, borisWin, veraWin;
};

} // namespace

// One long scenario in which each step relies on the group left by the earlier ones. Adding,
// dropping or reordering an administrative step also changes the list of recent actions compared
// near the end.
TEST_F(AdminStateLocal, AnnaRunsHerGroupAndEveryoneSeesTheRules)
{
    // Anna makes a group with Boris and Vera.
    ASSERT_TRUE(await(annaWin->a().createGroupChat(
        QStringLiteral("Совет"), {}, {QStringLiteral("u2"), QStringLiteral("u3")}, QStringLiteral("group"))));
    // Creating a group makes it the active chat, which is how its id is learned here.
    const QString g = annaWin->app->chatStore()->active();
    ASSERT_FALSE(g.isEmpty());
    // Two ids were passed, and the creator is counted too.
    EXPECT_EQ(annaWin->chat(g).memberCount, 3);
    ASSERT_TRUE(borisWin->loadChat(g) && veraWin->loadChat(g));

    // No pinning for members, and Boris an admin without the pin right.
    await(annaWin->a().fetchAdminState(g));
    // The starting permissions come from the fetched administration state, so the fetch has to
    // finish first.
    const auto defaults = state::admin::startingPermissions(&annaWin->app->chatStore()->adminStates()[g]);
    ASSERT_TRUE(defaults.has_value());
    // Members' permissions and administrators' rights are separate masks: pinning is 64 here and 8
    // in the rights below. Clearing one bit leaves the others as they were.
    ASSERT_TRUE(await(annaWin->a().setDefaultPerms(g, state::admin::toggleBit(*defaults, 64, false))));
    const qint64 rights = state::admin::toggleBit(state::admin::defaultAdminRights(QStringLiteral("group")), 8, false);
    ASSERT_TRUE(await(annaWin->a().promoteAdmin(g, QStringLiteral("u2"), rights, QStringLiteral("Модератор"), false)));
    await(borisWin->a().fetchAdminState(g));
    EXPECT_EQ(borisWin->a().myRole(borisWin->chat(g)), QStringLiteral("admin"));
    EXPECT_TRUE(borisWin->a().canIManage(borisWin->chat(g)));
    // Pinning is now missing from both masks, so being an administrator does not bring it back.
    EXPECT_FALSE(borisWin->a().canIPin(borisWin->chat(g)));
    borisWin->app->nav()->openChat(g);
    EXPECT_FALSE(borisWin->app->posting()->canIPinHere()) << "his message menu offers no pin";
    const auto sent = anna->send(g, QStringLiteral("Правила чата"));
    ASSERT_TRUE(sent && sent->id);
    // Calls the client directly, past the state that already hides the action, to show that the
    // service enforces the rule itself.
    EXPECT_FALSE(await(boris->client->chats().pinMessage(g, *sent->id)).ok()) << "the service refuses his pin";

    // Vera restricted for a day: her composer refuses to post.
    const qint64 until = state::admin::durationUntilForIndex(0, QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(await(annaWin->a().restrictMember(g, QStringLiteral("u3"), 0, until)));
    // Fetched explicitly so that the checks below do not depend on when an event reaches her
    // window.
    await(veraWin->a().fetchAdminState(g));
    veraWin->app->nav()->openChat(g);
    EXPECT_FALSE(veraWin->app->posting()->canIPostHere());
    veraWin->app->composer()->setDraft(QStringLiteral("Можно?"));
    veraWin->app->composer()->send();
    EXPECT_EQ(veraWin->app->toast(), QStringLiteral("Вы не можете писать в этой группе"));
    EXPECT_EQ(veraWin->app->composer()->draftText(), QStringLiteral("Можно?")) << "the text stays";
    // Also accounts for the "unrestrict" entry expected in the recent actions.
    ASSERT_TRUE(await(annaWin->a().liftRestriction(g, QStringLiteral("u3"))));

    // A one-use link: a fourth account joins through its preview, a fifth is refused.
    ASSERT_TRUE(await(annaWin->a().createInviteLink(g, 0, 1)));
    ASSERT_EQ(annaWin->a().inviteLinks().size(), 1);
    const QString token = annaWin->a().inviteLinks().front().token;
    auto dina = localtest::signIn(service, QStringLiteral("dina@zelmor.local"), QStringLiteral("dina-local-5"));
    auto egor = localtest::signIn(service, QStringLiteral("egor@zelmor.local"), QStringLiteral("egor-local-6"));
    ASSERT_TRUE(dina && egor);
    Window dinaWin(*dina, false), egorWin(*egor, false);
    // Previewing does not spend the use: the join below still succeeds on a link good for one.
    const auto preview = await(dinaWin.admin.previewInvite(token));
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(preview.value->chat.id, g);
    EXPECT_EQ(preview.value->chat.name, QStringLiteral("Совет"));
    EXPECT_TRUE(await(dinaWin.a().joinByInvite(token)));
    EXPECT_EQ(dinaWin.app->chatStore()->active(), g);
    EXPECT_FALSE(await(egorWin.a().joinByInvite(token))) << "the one use is spent";
    EXPECT_EQ(egorWin.app->toast(), QStringLiteral("Ссылка недействительна"));
    EXPECT_EQ(egorWin.app->chatStore()->find(g), nullptr);

    // Vera banned and let back in; the banned list reloads empty.
    ASSERT_TRUE(await(annaWin->a().banMember(g, QStringLiteral("u3"))));
    // The view decides which list the store's members hold. With "banned" selected, an empty list
    // after the unban means that nobody is banned, not that the group has no members.
    annaWin->a().setChatInfoView(QStringLiteral("banned"));
    ASSERT_TRUE(await(annaWin->a().unbanMember(g, QStringLiteral("u3"))));
    EXPECT_TRUE(annaWin->app->chatStore()->members().value(g).empty()) << "the banned list reloaded empty";

    // The recent actions list each step, newest first.
    await(annaWin->a().fetchRecentActions(g));
    QStringList steps;
    for (const auto &e : annaWin->a().recentActions())
        steps << e.action;
    // Read backwards, these are the steps from the promotion to the unban. Boris's refused pin and
    // Egor's refused join leave no entry between them. The permission change came before the
    // promotion, so it falls outside these seven and is looked for separately.
    EXPECT_EQ(
        steps.mid(0, 7), (QStringList{"unban", "ban", "join", "link_create", "unrestrict", "restrict", "promote"}));
    EXPECT_TRUE(steps.contains(QStringLiteral("perms_change")));

    // Ownership to Boris.
    ASSERT_TRUE(await(annaWin->a().transferOwnership(g, QStringLiteral("u2"))));
    // The former owner stays on as an administrator rather than dropping to a plain member.
    EXPECT_EQ(annaWin->a().myRole(annaWin->chat(g)), QStringLiteral("admin"));
    await(borisWin->a().fetchAdminState(g));
    EXPECT_EQ(borisWin->a().myRole(borisWin->chat(g)), QStringLiteral("owner"));
    // The pin right was never given back to Boris; ownership alone allows it.
    EXPECT_TRUE(borisWin->a().canIPin(borisWin->chat(g)));
}
