// The staff desk screen's state: tab chips by mask, the queue's body, the narrow back chain, the busy flag,
// measures without a rule and answers that arrive for a case left behind.
#include "AuthFixture.h"

#include "state/auth/StaffDeskScreen.h"

using namespace authtest;
using state::StaffDeskScreen;

namespace {

// Cases keep the order of the ids given, and each is an open "message" case, so a test varies only
// which ids are in the queue.
wire::ListStaffCasesResponse queueOf(std::initializer_list<const char *> ids)
{
    wire::ListStaffCasesResponse answer;
    for (const char *id : ids) {
        auto *c = answer.add_cases();
        c->set_id(id);
        c->set_kind("message");
        c->set_status("open");
    }
    return answer;
}

// Signs in, then puts a screen on the controller's staff state. Tests drive that state both
// through the screen and directly through the controller, which is how a queue can change under an
// open case.
class DeskScreenTest : public AuthTest
{
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        controller = signedInController();
        // The pair false and 1023 is the one for which the chip table below expects all three
        // tabs.
        screen = std::make_unique<StaffDeskScreen>(*controller->staff(), QStringLiteral("u1"), false, 1023);
    }
    void loadQueue(std::initializer_list<const char *> ids)
    {
        // The reply has to be scripted before the load starts, because the load sends its request
        // against whatever is scripted by then.
        service.script(path("ListStaffCases"), Outcome::reply(queueOf(ids)));
        wait(controller->staff()->loadStaffCases());
    }
    // Declared before the screen so that it is destroyed after it: the screen is built on this
    // controller's staff state.
    std::unique_ptr<state::AuthController> controller;
    std::unique_ptr<StaffDeskScreen> screen;
};

TEST(StaffDeskRules, ChipsFollowTheMask)
{
    const QString q = QStringLiteral("queue"), a = QStringLiteral("appeals"), j = QStringLiteral("journal");
    // Each mask but the first and last two is 1 plus one more bit: 129 is 128 + 1 and adds the
    // journal, while 17 (16 + 1) and 33 (32 + 1) each add the appeals. The value 1 alone gives no
    // chips, not even the queue, and an admin gets all three with a mask of 0.
    const struct
    {
        bool admin;
        qint64 mask;
        QStringList chips;
    } cases[] = {
        {false, 1, {}},
        {false, 129, {q, j}},
        {false, 17, {q, a}},
        {false, 33, {q, a}},
        {false, 1023, {q, a, j}},
        {true, 0, {q, a, j}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StaffDeskScreen::deskChips(c.admin, c.mask), c.chips) << c.mask;
}

TEST(StaffDeskRules, QueueBodyPrecedence)
{
    const QString error = QStringLiteral("Нет доступа");
    // The first row has all three conditions at once and shows loading winning over the error; the
    // second drops loading and shows the error winning over the empty text.
    const struct
    {
        bool loading;
        QString error;
        bool empty;
        QString text;
    } cases[] = {
        {true, error, true, QStringLiteral("Загрузка…")}, {false, error, true, error},
        {false, {}, true, QStringLiteral("Очередь пуста")}, {true, error, false, {}}, // rows win over everything
    };
    for (const auto &c : cases)
        EXPECT_EQ(StaffDeskScreen::queueBodyText(c.loading, c.error, c.empty), c.text);
}

TEST_F(DeskScreenTest, NarrowBackChainAndAVanishedSelection)
{
    loadQueue({"c1", "c2"});
    wire::ListStaffActionsResponse acts;
    acts.add_actions()->set_id("a1");
    // Scripted ahead of the tab change, since switching to the journal is what sends the request.
    service.script(path("ListStaffActions"), Outcome::reply(acts));
    screen->setTab(QStringLiteral("journal"));
    ASSERT_TRUE(service.waitForCalls(path("ListStaffActions"), 1));
    // The recorded call only proves that the request arrived. The entry can be opened once the
    // reply has reached the staff state, so the event loop runs until it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->staff()->staffActs().isEmpty(); }, 5000));
    screen->openAct(QStringLiteral("a1"));
    // Opening a case leaves the journal tab and its open entry alone, so both details are now open
    // and back has the longest chain to undo.
    screen->openCase(QStringLiteral("c1"));

    // The wide answer must leave the selections as they are; had it cleared the entry, the narrow
    // steps below would come out one short.
    EXPECT_TRUE(screen->back(true)) << "wide closes at once";
    EXPECT_FALSE(screen->back(false)); // entry detail -> journal list
    EXPECT_TRUE(screen->selectedActId().isEmpty());
    EXPECT_FALSE(screen->back(false)); // journal -> queue, where the case detail shows
    EXPECT_EQ(screen->tab(), QStringLiteral("queue"));
    EXPECT_TRUE(screen->hasSelectedCase());
    EXPECT_FALSE(screen->back(false)); // case detail -> list
    EXPECT_FALSE(screen->hasSelectedCase());
    EXPECT_TRUE(screen->back(false)); // the queue list closes the desk

    // A case that leaves the queue shows the placeholder; its id is kept.
    screen->openCase(QStringLiteral("c2"));
    loadQueue({"c1"});
    // A selected case counts only while its id is in the loaded queue, whereas the id itself
    // outlives the reload.
    EXPECT_FALSE(screen->hasSelectedCase());
    EXPECT_EQ(screen->selectedCaseId(), QStringLiteral("c2"));
}

TEST_F(DeskScreenTest, MeasuresNeedARuleAndTheTermStaysInt64)
{
    loadQueue({"c1"});
    screen->openCase(QStringLiteral("c1"));
    for (const char *action : {"warn", "restrict", "ban"}) {
        // Two spaces stand for a blank rule, which is refused like an empty one.
        screen->setRule(QStringLiteral("  "));
        wait(screen->act(QStringLiteral("c1"), QString::fromLatin1(action), 0));
        EXPECT_EQ(screen->refusal(),
            QStringLiteral("Напишите правило. Без этого текста предупреждение и ограничения не ставятся."));
        EXPECT_EQ(host.toasts.back(), screen->refusal());
    }
    // All three refusals were made locally, before any request.
    EXPECT_TRUE(service.callsTo(path("ApplyStaffAction")).empty());

    // "hide" needs no rule; a failure keeps the pane with the service's text.
    service.script(path("ApplyStaffAction"), failure(9, "the case is decided already"));
    // The rule is still blank from the loop, so the service's text appearing here shows that the
    // action got past the rule check.
    wait(screen->act(QStringLiteral("c1"), QStringLiteral("hide")));
    EXPECT_EQ(screen->refusal(), QStringLiteral("the case is decided already"));
    EXPECT_EQ(screen->selectedCaseId(), QStringLiteral("c1"));

    // 30 days is 30 * 86,400,000 ms = 2,592,000,000, above the 32-bit signed limit of
    // 2,147,483,647. A narrower type on the way from the setter to the request would change the
    // value.
    const qint64 thirtyDays = 2592000000;
    screen->setTermMs(thirtyDays);
    screen->setRule(QStringLiteral("п. 2"));
    service.script(path("ApplyStaffAction"), Outcome::reply(wire::ApplyStaffActionResponse()));
    wait(screen->act(QStringLiteral("c1"), QStringLiteral("ban"), screen->termMs()));
    // The refused "hide" was recorded too, so the ban is the last call and not the only one.
    const auto sent = service.callsTo(path("ApplyStaffAction")).back().requestAs<wire::ApplyStaffActionRequest>();
    EXPECT_EQ(sent.duration_ms(), thirtyDays);
    EXPECT_EQ(sent.rule(), "п. 2");
    EXPECT_TRUE(screen->selectedCaseId().isEmpty()) << "success ends the pane";
    EXPECT_TRUE(screen->refusal().isEmpty());
    // Opening a case sets the term back to an hour.
    screen->openCase(QStringLiteral("c1"));
    EXPECT_EQ(screen->termMs(), StaffDeskScreen::kDefaultTermMs);
}

TEST_F(DeskScreenTest, ADoubleTapSendsOneClaim)
{
    loadQueue({"c1"});
    screen->openCase(QStringLiteral("c1"));
    // The delay keeps the first claim in flight while the second claim and the close are tried.
    Outcome slow = Outcome::reply(wire::ClaimStaffCaseResponse());
    slow.delay = std::chrono::milliseconds(200);
    service.script(path("ClaimStaffCase"), slow);
    // Kept without waiting: the busy flag must already be up when the call returns, or a second
    // tap could slip in.
    auto first = screen->claim(QStringLiteral("c1"));
    EXPECT_TRUE(screen->busy());
    wait(screen->claim(QStringLiteral("c1")));
    wait(screen->close(QStringLiteral("c1"))); // inert while busy as well
    // Awaited last, so the flag and the call counts are read after everything has settled.
    wait(std::move(first));
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(service.callsTo(path("ClaimStaffCase")).size(), 1u);
    EXPECT_TRUE(service.callsTo(path("CloseStaffCase")).empty());
}

TEST_F(DeskScreenTest, OnlyTheNewestContextAnswerIsApplied)
{
    int calls = 0;
    service.handle(path("StaffCaseContext"), [&](const testsupport::RecordedCall &) {
        wire::StaffContextResponse answer;
        auto *line = answer.add_lines();
        ++calls;
        line->set_text(calls == 1 ? "old" : "new");
        Outcome outcome = Outcome::reply(answer);
        // The first answer takes 300 ms and later ones none, so the replies come back in the
        // opposite order to the requests.
        outcome.delay = std::chrono::milliseconds(calls == 1 ? 300 : 0);
        return outcome;
    });
    loadQueue({"c1"});
    screen->openCase(QStringLiteral("c1"));
    auto older = screen->loadContext(QStringLiteral("c1"));
    // The first request must have reached the handler before the second is sent, or the two could
    // swap their "old" and "new" answers.
    ASSERT_TRUE(service.waitForCalls(path("StaffCaseContext"), 1));
    wait(screen->loadContext(QStringLiteral("c1")));
    // The older answer lands last. A single "new" line afterwards means it neither replaced the
    // list nor added to it.
    wait(std::move(older));
    ASSERT_EQ(screen->context().size(), 1);
    EXPECT_EQ(screen->context().front().text, QStringLiteral("new"));

    // An answer for a case left behind is dropped as well.
    auto stale = screen->loadContext(QStringLiteral("c1"));
    screen->openCase(QStringLiteral("c2"));
    wait(std::move(stale));
    // The "new" line from above has to be gone as well, so this covers both the clearing on a
    // change of case and the dropped answer.
    EXPECT_TRUE(screen->context().isEmpty());
}

} // namespace
