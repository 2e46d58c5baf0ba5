// The report sheet's state and the appeal boxes of the notices: what is filed, when nothing is, and that
// texts stay with their own target or case.
#include "state/auth/ReportSheetState.h"
#include "state/auth/NoticeAppeals.h"

#include "support/Wait.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using state::NoticeAppeals;
using state::ReportSheetState;

namespace {

// Only a report on a user has no chat; a draft of any other kind gets chat1. The last value is the
// same in all drafts, as no test compares it.
model::ReportDraft draftOf(const QString &kind, const QString &target, const QString &snapshot = {})
{
    return {kind, target, kind == u"user" ? QString() : QStringLiteral("chat1"), snapshot, QStringLiteral("Кто-то")};
}

// Ports that record each filing and answer after a short wait with `answer`.
struct Filer
{
    QList<services::ReportFiling> filed;
    QStringList toasts;
    int closes = 0;
    // Read after the wait, when the filing resumes, so it decides the result of a send that is
    // already running.
    bool answer = true;

    // The ports capture this, so the Filer must outlive the sheet. Each test declares it before
    // the sheet, and locals are destroyed in reverse order.
    ReportSheetState::Ports ports()
    {
        return {[this](services::ReportFiling r) -> QCoro::Task<bool> {
                    // The filing is recorded before the coroutine suspends, so it counts even
                    // while its answer is pending. After the wait the captured this is reached
                    // through the lambda object, which must therefore still exist.
                    filed.append(r);
                    // This pause is the window in which the tests try a second tap or swap the
                    // draft.
                    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                    co_return answer;
                },
            [this](const QString &t) { toasts.append(t); }, [this] { ++closes; }};
    }
};

TEST(ReportSheet, FilesTheDraftWithTheChosenCategoryAndTrimmedNote)
{
    Filer filer;
    ReportSheetState sheet(filer.ports());
    sheet.setDraft(draftOf(QStringLiteral("user"), QStringLiteral("u2"), QStringLiteral(" Борис ")));
    sheet.setComment(QStringLiteral("  длинный текст  "));
    wait(sheet.sendReport());
    EXPECT_TRUE(filer.filed.isEmpty()) << "no category, nothing is sent";

    sheet.setCategory(QStringLiteral("abuse"));
    sheet.setCategory(QStringLiteral("bogus")); // not a category: the choice stays
    // A QCoro task starts running when it is called and returns at its first suspension. The send
    // is therefore already under way on the next line, though nobody has awaited it.
    auto first = sheet.sendReport();
    EXPECT_TRUE(sheet.sending());
    wait(sheet.sendReport()); // a second tap while the first runs
    // A task can only be moved, so the running one is handed over to be finished here.
    wait(std::move(first));
    ASSERT_EQ(filer.filed.size(), 1);
    const auto &r = filer.filed.front();
    EXPECT_EQ(r.kind, QStringLiteral("user"));
    EXPECT_EQ(r.chatId, QString());
    EXPECT_EQ(r.category, QStringLiteral("abuse"));
    // The note loses its outer spaces, unlike the snapshot checked below.
    EXPECT_EQ(r.note, QStringLiteral("длинный текст"));
    EXPECT_EQ(r.snapshot, QStringLiteral(" Борис ")) << "the snapshot goes as the draft holds it";
    // sendReport was called three times, but only the one that filed closes the sheet.
    EXPECT_EQ(filer.closes, 1);
}

// A message can be filed if either its snapshot or its trimmed comment has text. Three spaces
// count as no comment, while a bracketed placeholder counts as a snapshot.
TEST(ReportSheet, AMessageWithoutTextNeedsAComment)
{
    const struct
    {
        QString snapshot;
        QString comment;
        bool sent;
    } cases[] = {
        {QString(), QString(), false},
        {QString(), QStringLiteral("   "), false},
        {QString(), QStringLiteral("a"), true},
        {QStringLiteral("[фото или файл]"), QString(), true},
    };
    for (const auto &c : cases) {
        // A new Filer and sheet for each row keep the counts at 0 or 1 and carry no choice over
        // from the row before.
        Filer filer;
        ReportSheetState sheet(filer.ports());
        sheet.setDraft(draftOf(QStringLiteral("message"), QStringLiteral("m1"), c.snapshot));
        sheet.setCategory(QStringLiteral("spam"));
        sheet.setComment(c.comment);
        wait(sheet.sendReport());
        EXPECT_EQ(filer.filed.size(), c.sent ? 1 : 0) << c.snapshot.toStdString() << "|" << c.comment.toStdString();
        // The refused rows have a category, so the missing description is the only thing that
        // stops them, and the user is told so.
        EXPECT_EQ(filer.toasts, c.sent ? QStringList() : QStringList{QStringLiteral("Опишите, что не так")});
    }
}

TEST(ReportSheet, ANewTargetStartsAfreshAndAFailureKeepsTheSheet)
{
    Filer filer;
    ReportSheetState sheet(filer.ports());
    sheet.setDraft(draftOf(QStringLiteral("message"), QStringLiteral("m1"), QStringLiteral("текст")));
    sheet.setCategory(QStringLiteral("scam"));
    sheet.setComment(QStringLiteral("про m1"));
    // The same target again keeps the choice; another target drops it.
    sheet.setDraft(draftOf(QStringLiteral("message"), QStringLiteral("m1"), QStringLiteral("текст")));
    EXPECT_EQ(sheet.comment(), QStringLiteral("про m1"));
    sheet.setDraft(draftOf(QStringLiteral("chat"), QStringLiteral("chat1")));
    EXPECT_TRUE(sheet.category().isEmpty());
    EXPECT_TRUE(sheet.comment().isEmpty());
    // With the category dropped there is nothing to send under, so the new draft waits for a
    // choice of its own.
    EXPECT_FALSE(sheet.canSend());

    // From here the port answers false: the sheet must stay open with category and comment
    // untouched, and canSend() must be true again so the user can retry.
    filer.answer = false;
    sheet.setCategory(QStringLiteral("other"));
    sheet.setComment(QStringLiteral("ещё раз"));
    wait(sheet.sendReport());
    EXPECT_EQ(filer.closes, 0);
    EXPECT_EQ(sheet.category(), QStringLiteral("other"));
    EXPECT_EQ(sheet.comment(), QStringLiteral("ещё раз"));
    EXPECT_TRUE(sheet.canSend());

    // A draft replaced while a send runs is not closed by that send's success.
    filer.answer = true;
    auto running = sheet.sendReport();
    // The draft changes during the 20 ms pause, while the filing for chat1 is still unanswered.
    // When that answer arrives it is a success, but for a target the sheet no longer shows.
    sheet.setDraft(draftOf(QStringLiteral("user"), QStringLiteral("u3")));
    wait(std::move(running));
    EXPECT_EQ(filer.closes, 0);
    EXPECT_TRUE(sheet.isOpen());
}

// The default arguments leave appeal and reply empty, which is a notice nobody has appealed yet.
// The action is a ban in each notice built here.
model::StaffNoticeView notice(const char *caseId, const char *rule, const char *appeal = "", const char *reply = "")
{
    return {QString::fromUtf8(caseId), QStringLiteral("ban"), 0, QString::fromUtf8(rule), QString::fromUtf8(appeal),
        QString::fromUtf8(reply)};
}

TEST(Notices, TailDescriptionAndTheNoticeToAppeal)
{
    // The reply takes precedence over the appeal: with both texts the tail is Reply, with only the
    // appeal it is Pending, with neither it is Box.
    EXPECT_EQ(NoticeAppeals::tailOf(notice("c1", "п. 1", "не согласен", "оставляем")), NoticeAppeals::Tail::Reply);
    EXPECT_EQ(NoticeAppeals::tailOf(notice("c1", "п. 1", "не согласен")), NoticeAppeals::Tail::Pending);
    EXPECT_EQ(NoticeAppeals::tailOf(notice("c1", "п. 1")), NoticeAppeals::Tail::Box);

    // Without notices there is still a general sentence to show, and -1 says there is nothing to
    // appeal.
    EXPECT_EQ(NoticeAppeals::limitedDescription({}), QStringLiteral("Модерация ограничила аккаунт на срок."));
    EXPECT_EQ(NoticeAppeals::appealableIndex({}), -1);
    // Two notices: the first appealed already; the description is its rule, the appeal goes to the second.
    const QList<model::StaffNoticeView> two{notice("c1", "п. 1", "уже"), notice("c2", "п. 2")};
    EXPECT_EQ(NoticeAppeals::limitedDescription(two), QStringLiteral("п. 1"));
    EXPECT_EQ(NoticeAppeals::appealableIndex(two), 1);

    EXPECT_EQ(state::myReportStatusLabel(QStringLiteral("open")), QStringLiteral("Принято"));
    EXPECT_EQ(state::myReportStatusLabel(QStringLiteral("action")), QStringLiteral("Меры есть"));
    EXPECT_EQ(state::myReportStatusLabel(QStringLiteral("clear")), QStringLiteral("Нарушения нет"));
    // A status without a label of its own is shown as it came, not as an empty text.
    EXPECT_EQ(state::myReportStatusLabel(QStringLiteral("escalated")), QStringLiteral("escalated"));
}

TEST(Notices, AppealTextsBelongToTheirCase)
{
    QList<std::pair<QString, QString>> sent;
    // The call is recorded before the pause, so a second filing would show in the list at once.
    NoticeAppeals appeals([&](QString caseId, QString text) -> QCoro::Task<bool> {
        sent.append({caseId, text});
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return true;
    });
    appeals.setText(QStringLiteral("c2"), QStringLiteral("про c2"));
    // The list reloads in another order: the text stays with c2, the card of c1 starts empty.
    EXPECT_TRUE(appeals.text(QStringLiteral("c1")).isEmpty());
    auto first = appeals.sendAppeal(QStringLiteral("c2"));
    EXPECT_TRUE(appeals.sending(QStringLiteral("c2")));
    // Sending is tracked by case, so a running appeal for c2 does not block the card of c1.
    EXPECT_FALSE(appeals.sending(QStringLiteral("c1")));
    wait(appeals.sendAppeal(QStringLiteral("c2"))); // a second tap does nothing
    wait(std::move(first));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front(), std::pair(QStringLiteral("c2"), QStringLiteral("про c2")));
    // Success does not clear the text.
    EXPECT_EQ(appeals.text(QStringLiteral("c2")), QStringLiteral("про c2")) << "the editor keeps its text";
}

} // namespace
