// The administrator's mute and kick from the call menus against the local service over TLS: the two-step
// removal and the mute reach the call service with the session token; the service refuses a caller who is
// not an administrator of the chat, and the failure is only logged.
#include "LocalServiceFixture.h"
#include "features/calls/CallScreenMenus.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/LiveKitRoom.h"
#include "services/CallModeration.h"
#include "storage/DeviceInstall.h"
#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"
#include "util/Clock.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace calls;

namespace {

// A Qt message handler is a plain function and cannot capture the fixture, so it reaches the
// running test's list through this pointer.
QStringList *g_warnings = nullptr;

// Keeps warnings and drops other messages; nothing is passed on to the handler it replaced.
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && g_warnings)
        *g_warnings << text;
}

struct CallAdminService : ::testing::Test
{
    QTemporaryDir dir;
    // Declared after dir, so the service is destroyed before the directory it was given is
    // removed.
    localtest::ServiceProcess service{dir.path()};
    std::unique_ptr<localtest::Session> anna;
    std::unique_ptr<localtest::Session> boris;
    std::string chat;
    QStringList warnings;
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(service.start()) << service.lines().join(u'\n').toStdString();
        anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        boris = localtest::signIn(service, QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2"));
        ASSERT_TRUE(anna && boris);
        const auto raw = localtest::rawClients(service, anna->token);
        wire::CreateGroupRequest r;
        r.set_name("Звонок");
        // "u2" is Boris. Anna creates the group and so owns it, while he joins as a plain member;
        // the test relies on that difference.
        r.add_member_ids("u2");
        r.set_kind("group");
        const auto made = QCoro::waitFor(raw.chat->createGroup(r));
        ASSERT_TRUE(made.ok());
        chat = made.value.chat().id();
        // Collecting starts after the set-up, so warnings from signing in and creating the group
        // stay out of the list.
        g_warnings = &warnings;
        previous = qInstallMessageHandler(keepWarnings);
    }
    void TearDown() override
    {
        // This also runs when SetUp stopped at an assertion. previous is then still null, and
        // installing null gives back Qt's default handler.
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
    }
};

// One side of the call: the scripted room named after the chat, with the other person in it, and the call
// screen whose admin actions go to the local service as `token`.
struct Side
{
    // rooms, session and clock come before room and screen, which are built on them, so they are
    // destroyed after both.
    rtcfake::FakeRoomFactory rooms;
    CallSession session;
    util::ManualClock clock;
    std::unique_ptr<LiveKitRoom> room;
    std::unique_ptr<CallScreenModel> screen;
    QList<services::Result<services::Done>> answers;

    Side(const localtest::ServiceProcess &service, const std::string &chat, const QString &self, const QString &other,
        const QString &token)
    {
        LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        o.tokenProvider = [token] { return token; };
        // Joining needs no service: the fetcher hands out a fixed address and token, and the fake
        // factory supplies the room.
        o.tokenFetcher = []() -> QCoro::Task<services::Result<LkToken>> {
            co_return services::Result<LkToken>::success(LkToken{QStringLiteral("wss://rooms"), QStringLiteral("jwt")});
        };
        // The room name is the prefix "talvik-" and the chat id; the direct call at the end of the
        // test builds the same name by hand.
        room = std::make_unique<LiveKitRoom>(
            self, self, QStringLiteral("talvik-") + QString::fromStdString(chat), std::move(o));
        wait(room->connect());
        // The name is set after addRemote has returned, so changed is emitted by hand to let the
        // room pick it up. The same name appears later in the label that confirms the kick.
        rooms.last->addRemote(other, QDateTime::currentDateTimeUtc())->shownName = QStringLiteral("Собеседник");
        emit rooms.last->changed();
        CallChrome chrome;
        chrome.group = true;
        chrome.admin = true; // shown to anyone here: only the service decides
        auto channel = service.channel();
        // The captures live in the closure, not in the coroutine's frame, so the closure and this
        // Side must outlive a running request. The test meets this by waiting for each answer
        // before the Side goes.
        chrome.moderate = [this, channel](CallAdminAction action, QString roomName, QString identity,
                              std::function<QString()> sessionToken) -> QCoro::Task<services::Result<services::Done>> {
            auto r = co_await services::moderateCallParticipant(channel, std::move(sessionToken),
                action == CallAdminAction::Kick ? services::CallModeration::Kick : services::CallModeration::Mute,
                roomName, identity);
            // Stored before it is returned, so the test checks the service's own answer and not
            // what the screen makes of it.
            answers << r;
            co_return r;
        };
        screen = std::make_unique<CallScreenModel>(*room, chrome, clock, nullptr);
    }
    // ASSERT_GE leaves only this function when the label is not in the menu; the test body goes on
    // and then fails at its next check of the answers.
    void tap(const QString &label)
    {
        CallMenuOverlay &menu = screen->menus().overlay();
        const int row = menu.rowOf(label);
        ASSERT_GE(row, 0) << label.toStdString();
        menu.activate(row);
    }
};

} // namespace

TEST_F(CallAdminService, AnAdministratorMutesAndKicksAndOthersAreRefused)
{
    struct Case
    {
        const char *who;
        QString token;
        QString self;
        QString other;
        bool allowed;
    };
    // Both callers see the same admin menu and aim at the other person; what differs is the
    // session token, and with it the expected answer.
    const Case cases[] = {
        {"anna, the group's owner", anna->token, QStringLiteral("u1"), QStringLiteral("u2"), true},
        {"boris, a member", boris->token, QStringLiteral("u2"), QStringLiteral("u1"), false},
    };
    for (const Case &c : cases) {
        // The expected count of log lines is per caller, so lines of the previous case must go.
        warnings.clear();
        Side side(service, chat, c.self, c.other, c.token);
        const QString key = QStringLiteral("cam:") + c.other;
        side.screen->menus().openTileMenu(key, {10, 10});
        side.tap(QStringLiteral("Выключить микрофон"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return side.answers.size() == 1; }, 10000)) << c.who;

        side.screen->menus().openTileMenu(key, {10, 10});
        side.tap(QStringLiteral("Удалить из звонка"));
        // Gives a request sent too early time to come back. The count must still be 1, the answer
        // to the mute.
        QTest::qWait(100);
        EXPECT_EQ(side.answers.size(), 1) << c.who << ": the first step asks only";
        // The first tap replaced the row with a question naming the person; this second tap sends
        // the kick.
        side.tap(QStringLiteral("Удалить Собеседник"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return side.answers.size() == 2; }, 10000)) << c.who;

        for (const auto &answer : side.answers) {
            EXPECT_EQ(answer.ok(), c.allowed) << c.who << ": " << answer.message.toStdString();
            if (!c.allowed) {
                EXPECT_EQ(answer.status, services::Status::PermissionDenied) << c.who;
            }
        }
        // A refused caller leaves one line per action, the mute's first and the kick's second,
        // which makes 2; an allowed one leaves none.
        const QStringList logged = warnings.filter(QStringLiteral("[Call] admin"));
        EXPECT_EQ(logged.size(), c.allowed ? 0 : 2) << c.who << ": " << warnings.join(u'\n').toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(logged.value(0).startsWith(QStringLiteral("[Call] admin mute failed: ")));
            EXPECT_TRUE(logged.value(1).startsWith(QStringLiteral("[Call] admin kick failed: ")));
        }
    }

    // without a session token the service does not know the caller
    warnings.clear();
    // Calls the service directly, past the room and the screen. Room and target match the kick
    // Anna was allowed, so the empty token source alone explains the refusal, which is
    // Unauthenticated and not PermissionDenied.
    const auto r
        = QCoro::waitFor(services::moderateCallParticipant(service.channel(), {}, services::CallModeration::Kick,
            QStringLiteral("talvik-") + QString::fromStdString(chat), QStringLiteral("u2")));
    EXPECT_EQ(r.status, services::Status::Unauthenticated);
}
