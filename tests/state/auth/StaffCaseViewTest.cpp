// What the staff desk's case pane offers for a case, who holds it and the viewer's mask; the texts of the
// context, the dossier and a journal entry; the appointment screen's lines, saving and search.
#include "AuthFixture.h"

#include "state/auth/StaffAppointState.h"
#include "state/auth/StaffCaseView.h"

using namespace authtest;
using state::StaffAppointState;
using state::StaffCaseView;

namespace {

// The current time is passed in as an argument, so whether a claim is still running never depends
// on the real clock.
constexpr qint64 kNow = 1'700'000'000'000;
const QString kMe = QStringLiteral("me");

// Without the last two arguments the case is unclaimed. Target and accused get different ids so
// that a test can tell which of them the view picked as the person.
model::DeskCase deskCase(const char *kind, const char *category = "spam", const char *claimer = "", qint64 until = 0)
{
    model::DeskCase c;
    c.id = QStringLiteral("c1");
    c.kind = QString::fromLatin1(kind);
    c.category = QString::fromLatin1(category);
    c.status = QStringLiteral("open");
    c.targetId = QStringLiteral("target");
    c.accusedId = QStringLiteral("accused");
    c.claimedBy = QString::fromLatin1(claimer);
    c.claimedUntil = until;
    return c;
}

// The claim ends a minute after kNow, so it is still running when the view is built.
model::DeskCase mine(const char *kind, const char *category = "spam")
{
    return deskCase(kind, category, "me", kNow + 60'000);
}

// The same running claim, held by someone who is not the viewer.
model::DeskCase others(const char *kind, const char *category = "spam")
{
    return deskCase(kind, category, "other", kNow + 60'000);
}

} // namespace

TEST(StaffCaseView, WhatThePaneOffers)
{
    struct Row
    {
        const char *name;
        model::DeskCase c;
        bool admin;
        qint64 mask;
        bool dossier;
        // claim, work, close, illegal note, measures, terms
        std::array<bool, 6> shown;
        QStringList measures;
    };
    // This case and the next are held by the viewer and shown with mask 1023, so the missing
    // buttons come from the status or the measure taken, not from a lack of rights.
    auto appeal = mine("message");
    appeal.status = QStringLiteral("appeal");
    auto acted = mine("message");
    acted.action = QStringLiteral("warn");
    // Only the chat id sets this apart from a plain message, and it is what brings in the measures
    // on the chat.
    auto inChat = mine("message");
    inChat.chatId = QStringLiteral("g1");
    // The claim ended one millisecond before kNow, so the case counts as unclaimed although
    // claimedBy is still filled.
    auto expired = deskCase("message", "spam", "other", kNow - 1);
    auto closed = others("message");
    closed.status = QStringLiteral("closed");
    const QStringList none;
    // A mask is a sum of bits. 33 is 1 + 32, and 32 adds the two bans; 1 alone shows the measures
    // block with nothing in it; 1 | 16 opens a case another person holds. Terms can be true while
    // measures are hidden, as in the rows with a measure taken or under appeal.
    const std::vector<Row> rows{
        {"queue only, held", mine("message"), false, 1, false, {false, true, true, false, true, false}, none},
        {"account ban", mine("message"), false, 33, false, {false, true, true, false, true, true},
            {"ban", "ban_forever"}},
        {"person report", mine("user"), false, 1023, false, {false, true, true, false, true, true},
            {"warn", "restrict", "ban", "dossier", "ban_forever"}},
        {"message in a chat", inChat, false, 1 | 64, false, {false, true, true, false, true, false},
            {"unlist", "close_chat", "delete_chat"}},
        {"message", mine("message"), false, 1 | 2 | 4, false, {false, true, true, false, true, false},
            {"context", "hide"}},
        {"someone else's, not senior", others("message"), false, 15, false, {false, false, false, false, false, false},
            none},
        {"someone else's, senior", others("message", "illegal"), false, 1 | 16, false,
            {false, true, true, false, true, true}, {"restrict"}},
        {"illegal, not senior", mine("message", "illegal"), false, 1 | 8, false,
            {false, true, false, true, true, false}, {"warn"}},
        {"measure taken", acted, false, 1023, false, {false, true, false, false, false, true}, none},
        {"under appeal", appeal, false, 1023, false, {false, true, false, false, false, true}, none},
        // Closing is allowed on an unclaimed case, but the work section that offers it is not shown.
        {"unclaimed", deskCase("message"), false, 1, false, {true, false, true, false, false, false}, none},
        {"claim ran out", expired, false, 1, false, {true, false, true, false, false, false}, none},
        {"closed case", closed, false, 1, false, {true, false, true, false, false, false}, none},
        {"admin with a dossier", mine("user"), true, 0, true, {false, true, true, false, true, true},
            {"warn", "restrict", "ban", "dossier", "verify", "ban_forever"}},
    };
    for (const Row &row : rows) {
        const auto v = StaffCaseView::of(row.c, kMe, row.admin, row.mask, kNow, row.dossier);
        // The order here must match the one noted at Row::shown, since the two arrays are compared
        // position by position.
        const std::array<bool, 6> got{
            v.claimShown, v.workShown, v.mayClose, v.illegalNote, v.measuresShown, v.termsShown};
        EXPECT_EQ(got, row.shown) << row.name;
        // The buttons show only inside the measures block.
        if (v.measuresShown)
            EXPECT_EQ(v.measures, row.measures) << row.name;
    }
    // For a report on a user the person is the target itself; for a message the target is the
    // message, so the person is the accused.
    EXPECT_EQ(StaffCaseView::of(mine("user"), kMe, false, 512, kNow, false).person, QStringLiteral("target"));
    EXPECT_EQ(StaffCaseView::of(mine("message"), kMe, false, 512, kNow, false).person, QStringLiteral("accused"));
    EXPECT_TRUE(StaffCaseView::of(mine("message"), kMe, false, 1, kNow, false).mine);
    EXPECT_TRUE(StaffCaseView::of(others("message"), kMe, false, 1, kNow, false).others);
    // The longest term is 30 days: 30 × 86'400'000 ms = 2'592'000'000, more than a signed 32-bit
    // integer holds, hence qint64.
    EXPECT_EQ(state::staffTermsMs().back(), qint64(2592000000));
}

TEST(StaffCaseView, ContextDossierAndJournalTexts)
{
    // An empty context gives an explanation instead of a blank pane.
    EXPECT_EQ(state::staffContextText({}), QStringLiteral("Контекста нет: сервер не хранит этот текст."));
    // The line whose flag is true ends in " ·", which marks it among its neighbours. Lines are
    // joined by a newline, with none after the last.
    EXPECT_EQ(state::staffContextText({{QStringLiteral("Анна"), QStringLiteral("привет"), false},
                  {QStringLiteral("Вера"), QStringLiteral("плохое"), true},
                  {QStringLiteral("Анна"), QStringLiteral("ну"), false}}),
        QStringLiteral("Анна: привет\nВера: плохое ·\nАнна: ну"));

    model::StaffDossierView bare;
    bare.name = QStringLiteral("Вера");
    // Parts that are missing leave no empty line or stray "@"; only the absence of linked accounts
    // is spelled out.
    EXPECT_EQ(state::staffDossierText(bare), QStringLiteral("Вера\nСвязанных аккаунтов нет"));
    model::StaffDossierView full = bare;
    full.username = QStringLiteral("vera");
    full.banned = true;
    full.sessions.append({QStringLiteral("Ноутбук"), QStringLiteral("linux"), QStringLiteral("10.0.0.7")});
    full.linked.append({QStringLiteral("Вера 2"), QString()});
    // This linked account has a username and gets "@ve" after its name; the one above has none and
    // shows the name alone.
    full.linked.append({QStringLiteral("Ве"), QStringLiteral("ve")});
    EXPECT_EQ(state::staffDossierText(full),
        QStringLiteral("Вера @vera\nАккаунт заблокирован\nНоутбук · linux · 10.0.0.7\n"
                       "Связан: Вера 2\nСвязан: Ве @ve"));

    // Only the action is set: with no actor the page names the owner, and with no end time the
    // term reads as permanent.
    model::StaffActView ban;
    ban.action = QStringLiteral("ban");
    auto page = state::StaffActPage::of(ban);
    EXPECT_EQ(page.title, QStringLiteral("Блокировка"));
    EXPECT_EQ(page.actor, QStringLiteral("Владелец"));
    EXPECT_EQ(page.term, QStringLiteral("Навсегда"));
    EXPECT_TRUE(page.gone);
    EXPECT_TRUE(page.blocks.isEmpty());
    ban.actionUntil = kNow;
    ban.category = QStringLiteral("scam");
    ban.kind = QStringLiteral("user");
    ban.rule = QStringLiteral("п. 4");
    ban.appealReply = QStringLiteral("нет");
    page = state::StaffActPage::of(ban);
    // Only the start is compared, because what follows is made from the end time and its exact
    // form is not the point here.
    EXPECT_TRUE(page.term.startsWith(QStringLiteral("До ")));
    EXPECT_EQ(page.labels, QStringLiteral("Мошенничество · Человек"));
    EXPECT_FALSE(page.gone);
    // Only texts that are filled in make a block: rule and appeal reply give two, in that order,
    // and the empty ones are skipped.
    ASSERT_EQ(page.blocks.size(), 2);
    EXPECT_EQ(page.blocks[0].first, QStringLiteral("Правило"));
    EXPECT_EQ(page.blocks[1].first, QStringLiteral("Ответ на апелляцию"));
}

// One user gains a field at a time, and each new one overrides the last: mail, then username, then
// staff mask, then ownership.
TEST(StaffAppointLines, PersonLineByOwnerMaskTagAndMail)
{
    services::AdminUser user;
    user.email = QStringLiteral("a@b.c");
    EXPECT_EQ(StaffAppointState::personLine(user), QStringLiteral("a@b.c"));
    user.username = QStringLiteral("ann");
    EXPECT_EQ(StaffAppointState::personLine(user), QStringLiteral("@ann"));
    // 5 is 1 + 4, so two labels are listed, joined by a comma.
    user.staffMask = 5;
    EXPECT_EQ(StaffAppointState::personLine(user), QStringLiteral("Очередь, Скрыть"));
    user.isAdmin = true;
    EXPECT_EQ(StaffAppointState::personLine(user), QStringLiteral("Владелец"));
}

namespace {

// The screen starts with one known user, u7 with mask 15, loaded through the same staff object the
// screen works on.
class AppointTest : public AuthTest
{
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        controller = signedInController();
        wire::UsersResponse users;
        auto *u = users.add_users();
        u->set_id("u7");
        u->set_name("Гоша");
        u->set_staff_mask(15);
        service.script(path("ListUsers"), Outcome::reply(users));
        screen = std::make_unique<StaffAppointState>(*controller->staff(), clock);
        wait(controller->staff()->loadUsers());
    }
    std::unique_ptr<state::AuthController> controller;
    // Declared after the controller so that it is destroyed first, as it is built on the
    // controller's staff object.
    std::unique_ptr<StaffAppointState> screen;
};

} // namespace

TEST_F(AppointTest, AnUnchangedMaskClosesWithoutACallAndAChangeIsSent)
{
    screen->open(QStringLiteral("u7"));
    ASSERT_EQ(screen->selectedId(), QStringLiteral("u7"));
    EXPECT_EQ(screen->editedMask(), 15);
    screen->toggleBit(2);
    // The second toggle of the same bit brings the mask back to 15. Saving compares the masks
    // themselves, so an edit that was undone needs no request.
    screen->toggleBit(2);
    wait(screen->saveMask());
    EXPECT_TRUE(screen->selectedId().isEmpty());
    EXPECT_TRUE(service.callsTo(path("SetStaffMask")).empty());

    screen->open(QStringLiteral("u7"));
    screen->setEditedMask(255);
    wire::SetStaffMaskResponse answer;
    answer.mutable_user()->set_id("u7");
    answer.mutable_user()->set_staff_mask(255);
    service.script(path("SetStaffMask"), Outcome::reply(answer));
    wait(screen->saveMask());
    const auto sent = service.callsTo(path("SetStaffMask"));
    // The count covers the whole test, so it also confirms that the unchanged save above sent
    // nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back().requestAs<wire::SetStaffMaskRequest>().mask(), 255);
    EXPECT_TRUE(screen->selectedId().isEmpty());

    // A refused save keeps the editor with the edited mask.
    screen->open(QStringLiteral("u7"));
    // 1 differs both from the 15 loaded first and from the 255 saved since, so this save does go
    // out and meets the refusal.
    screen->setEditedMask(1);
    service.script(path("SetStaffMask"), failure(7));
    wait(screen->saveMask());
    EXPECT_EQ(screen->selectedId(), QStringLiteral("u7"));
    EXPECT_EQ(screen->editedMask(), 1);
    EXPECT_FALSE(screen->saving());
}

// Each key restarts the 250 ms wait. The keys come at 0, 100 and 200 ms, so the search is due at
// 450; the clock stops at 449 to see nothing sent, then takes the last step.
TEST_F(AppointTest, TypingSearchesOnce250MsAfterTheLastKey)
{
    const size_t before = service.callsTo(path("ListUsers")).size();
    screen->setQuery(QStringLiteral("г"));
    clock.advance(100);
    screen->setQuery(QStringLiteral("го"));
    clock.advance(100);
    screen->setQuery(QStringLiteral(" гош "));
    clock.advance(249);
    // Lets queued work run first, so that a request sent too early would show in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.callsTo(path("ListUsers")).size(), before);
    // u7 has a mask and is already loaded, so it is the query alone that empties this list.
    EXPECT_TRUE(screen->holders().isEmpty()) << "the holders' section shows only without a query";
    clock.advance(1);
    ASSERT_TRUE(service.waitForCalls(path("ListUsers"), int(before) + 1));
    const auto sent = service.callsTo(path("ListUsers")).back().requestAs<wire::ListUsersRequest>();
    // Only the last text is searched for, without its outer spaces; the two shorter ones never
    // reach the service.
    EXPECT_EQ(sent.query(), "гош");
    EXPECT_EQ(service.callsTo(path("ListUsers")).size(), before + 1);
}
