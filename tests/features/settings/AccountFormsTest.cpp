// The account pages' states over an application state with stand-in account calls: the account section's
// dirty rule, check and save; the password and deletion pages; the sessions list; the two-factor set-up.
#include "features/settings/AccountSectionForm.h"
#include "features/settings/PasswordForms.h"
#include "features/settings/SessionsList.h"
#include "features/settings/TotpSetupForm.h"
#include "state/AppStateFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <deque>

using settings::AccountSectionForm;
using settings::PasswordForm;
using settings::SessionsList;
using settings::TotpSetupForm;

namespace {

// Only the id and the current flag are set; a test that needs dates, a platform or a device fills
// them in on the returned value.
model::SessionInfo session(const QString &id, bool current = false)
{
    model::SessionInfo s;
    s.id = id;
    s.current = current;
    return s;
}

} // namespace

// Each account call is replaced by a coroutine that logs itself in calls, waits on the gate while
// hold is set, and then answers from a field of the fixture. The log line comes before the wait
// and the answer is read after it, so a test can see a held call at once and still choose its
// result until release().
class AccountFormsTest : public AppStateTest
{
protected:
    state::OwnProfileState *own = nullptr;
    std::optional<model::AuthUser> signedIn;
    // Every call, as "name arg".
    QStringList calls;
    // Answers handed out in order; an empty queue answers none (a failure).
    std::deque<std::optional<services::UsernameCheck>> checks;
    // Read when a call starts. Setting it back to false does not free a call that is already
    // waiting; only release() does that.
    bool hold = false;
    SendGate gate;
    // Empty stands for success; a text is the refusal, which the password form shows as its error.
    std::optional<QString> passwordAnswer;
    // Same convention as passwordAnswer: a text refuses the deletion, and empty lets it through.
    std::optional<QString> deleteAnswer;
    QList<model::SessionInfo> sessions;
    // For these ids the revoke call raises a toast and hands back the list unchanged.
    QStringList failingRevokes;
    // Reset to empty, it stands for a failed enrolment, whose text then comes from
    // controllerError.
    std::optional<services::TotpEnrollment> enrolment
        = services::TotpEnrollment{"JBSWY3DP", "otpauth://totp/Z:a?secret=JBSWY3DP"};
    bool totpOk = true;
    bool totpOn = false;
    QString controllerError;
    // The first field says whether the save was taken, and the last is the text toasted when it
    // was not.
    state::OwnProfileState::SaveAnswer saveAnswer{true, std::nullopt, {}};

    // Opens the gate; held calls resume on the event loop.
    void release()
    {
        gate.open();
        // A resumed call can queue further events for the form that awaits it, so the loop is run
        // several times, not once.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QCoro::Task<> held()
    {
        // With hold off nothing suspends here, so a call finishes inside the form method that
        // started it. Tests rely on this when they check a result on the very next line.
        if (hold)
            co_await qCoro(&gate, &SendGate::opened);
    }

    void SetUp() override
    {
        // The base set-up has to come first, because app is used right after it.
        AppStateTest::SetUp();
        own = app->ownProfile();
        model::AuthUser a;
        a.id = QStringLiteral("u1");
        a.name = QStringLiteral("Anna");
        a.username = QStringLiteral("anna");
        a.bio = QStringLiteral("Bio");
        signedIn = a;
        state::OwnProfileState::Ports ports;
        // Both ports and calls read the fixture's fields when invoked, so a test may change
        // signedIn, totpOn or an answer after set-up and the next call sees it.
        ports.account = [this] { return signedIn; };
        ports.save = [this](services::ProfileUpdate p) -> QCoro::Task<state::OwnProfileState::SaveAnswer> {
            calls << QStringLiteral("save ") + p.username;
            co_await held();
            co_return saveAnswer;
        };
        own->setPorts(std::move(ports));
        state::OwnProfileState::AccountCalls c;
        c.checkUsername = [this](QString name) -> QCoro::Task<std::optional<services::UsernameCheck>> {
            calls << QStringLiteral("check ") + name;
            co_await held();
            std::optional<services::UsernameCheck> answer;
            // The answer is taken only after the gate has opened, so it can be queued while the
            // check is already held. With nothing queued the check returns no answer, which the
            // form treats as failed.
            if (!checks.empty()) {
                answer = checks.front();
                checks.pop_front();
            }
            co_return answer;
        };
        c.changePassword = [this](QString current, QString next) -> QCoro::Task<std::optional<QString>> {
            calls << QStringLiteral("password ") + current + u' ' + next;
            co_await held();
            co_return passwordAnswer;
        };
        c.deleteAccount = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            calls << QStringLiteral("delete ") + password;
            co_await held();
            co_return deleteAnswer;
        };
        c.listSessions = [this]() -> QCoro::Task<QList<model::SessionInfo>> {
            calls << QStringLiteral("list");
            co_await held();
            co_return sessions;
        };
        c.revokeSession = [this](QString id) -> QCoro::Task<QList<model::SessionInfo>> {
            calls << QStringLiteral("revoke ") + id;
            co_await held();
            // A failed revoke reports by toast and not through its return value, so the caller
            // gets the same list and has to go on from there.
            if (failingRevokes.contains(id)) {
                app->showToast(QStringLiteral("Не удалось завершить сессию"));
                co_return sessions;
            }
            QList<model::SessionInfo> left;
            // The const view keeps the loop from detaching the implicitly shared list.
            for (const model::SessionInfo &s : std::as_const(sessions)) {
                if (s.id != id)
                    left << s;
            }
            // Stored back so that a later list or revoke call starts from the shortened list.
            sessions = left;
            co_return sessions;
        };
        c.enrollTotp = [this]() -> QCoro::Task<std::optional<services::TotpEnrollment>> {
            calls << QStringLiteral("enroll");
            co_await held();
            co_return enrolment;
        };
        c.confirmTotp = [this](QString code) -> QCoro::Task<bool> {
            calls << QStringLiteral("confirm ") + code;
            co_await held();
            co_return totpOk;
        };
        c.disableTotp = [this](QString code) -> QCoro::Task<bool> {
            calls << QStringLiteral("disable ") + code;
            co_await held();
            co_return totpOk;
        };
        c.error = [this] { return controllerError; };
        // Constantly false, so the double-tap tests cannot pass merely because this call reports
        // work in progress.
        c.busy = [] { return false; };
        c.totpEnabled = [this] { return totpOn; };
        c.logout = [this] { calls << QStringLiteral("logout"); };
        own->setAccountCalls(std::move(c));
        app->context()->announceAccount(); // the own profile takes the account
    }
};

// The fields are compared with the signed-in account after outer spaces and a leading at sign are
// dropped. The third row uses the full-width at sign, which counts the same as the ordinary one.
// An emptied username is a change, as the last row shows.
TEST_F(AccountFormsTest, AccountSectionDirtyIgnoresTheAtSignAndSpaces)
{
    AccountSectionForm form;
    form.setApp(app.get());
    // The account holds "anna"; the form adds the at sign for display.
    EXPECT_EQ(form.user(), QStringLiteral("@anna"));
    struct Row
    {
        QString name, user, bio;
        bool dirty;
    };
    const std::vector<Row> rows = {
        {"Anna", "@anna", "Bio", false},
        {"  Anna ", "anna", " Bio  ", false},
        {"Anna", "＠anna", "Bio", false},
        {"Anna B", "@anna", "Bio", true},
        {"Anna", "@anna2", "Bio", true},
        {"Anna", "@anna", "Bio!", true},
        {"Anna", "", "Bio", true},
    };
    // One form runs through all the rows. Each row sets all three fields, so nothing carries over
    // from the row before.
    for (const Row &r : rows) {
        form.setName(r.name);
        form.setUser(r.user);
        form.setBio(r.bio);
        EXPECT_EQ(form.dirty(), r.dirty) << r.name.toStdString() << "|" << r.user.toStdString();
    }
}

TEST_F(AccountFormsTest, AccountSectionChecksOnce400msAfterTheLastKeyAndDropsStaleAnswers)
{
    AccountSectionForm form;
    form.setApp(app.get());
    for (const char *typed : {"@v", "@ve", "@ver", "@vera"}) {
        form.setUser(QString::fromUtf8(typed));
        clock.advance(100);
    }
    // The keys fall at 0, 100, 200 and 300 ms and the clock now stands at 400, only 100 ms after
    // the last one. The status already says checking, though no request has gone out.
    EXPECT_EQ(form.status(), QStringLiteral("checking"));
    EXPECT_TRUE(calls.isEmpty());
    // The first flag says the handle is free, the second that it is well formed, so this answer
    // means valid but taken.
    checks = {services::UsernameCheck{false, true}};
    // These 300 ms complete the 400 since the last key, so the check runs within this call.
    clock.advance(300);
    EXPECT_EQ(calls, QStringList{QStringLiteral("check vera")}); // no request for the states in between
    EXPECT_EQ(form.status(), QStringLiteral("taken"));
    EXPECT_FALSE(form.canSave());

    // Restoring the saved handle within the debounce cancels the check.
    form.setUser(QStringLiteral("@vera2"));
    clock.advance(200);
    form.setUser(QStringLiteral("anna"));
    EXPECT_EQ(form.status(), QString());
    // Well past the 400 ms of the abandoned handle; the call count staying at 1 shows that its
    // timer was really cancelled.
    clock.advance(1000);
    EXPECT_EQ(calls.size(), 1);

    // An answer for a handle typed over since is dropped.
    hold = true;
    form.setUser(QStringLiteral("@old_one"));
    clock.advance(400);
    // The check for "old_one" is now waiting at the gate, and this edit starts a new 400 ms wait.
    // The "free" answer queued next goes to the old check, so showing it would approve a handle
    // nobody has checked.
    form.setUser(QStringLiteral("@new_one"));
    checks = {services::UsernameCheck{true, true}};
    release();
    EXPECT_EQ(form.status(), QStringLiteral("checking"));

    // A failed check clears the line and does not block saving.
    hold = false;
    // The late check has already used up the queued answer; clearing makes sure that the check for
    // "new_one" gets none.
    checks.clear();
    clock.advance(400);
    EXPECT_EQ(form.status(), QString());
    EXPECT_TRUE(form.canSave());
}

// Saving needs a change, a name that is not blank, and a handle that is neither being checked nor
// refused. A check that failed to answer does not count as a refusal.
TEST_F(AccountFormsTest, AccountSectionCanSaveMatrix)
{
    AccountSectionForm form;
    form.setApp(app.get());
    struct Row
    {
        QString name, user;
        std::optional<services::UsernameCheck> answer;
        bool advance;
        bool canSave;
    };
    const std::vector<Row> rows = {
        {"Anna", "@anna", std::nullopt, true, false}, // clean
        {"Vera", "@anna", std::nullopt, true, true}, {"   ", "@anna", std::nullopt, true, false}, // empty name
        {"Vera", "@vera", services::UsernameCheck{true, true}, false, false}, // checking
        {"Vera", "@vera", services::UsernameCheck{true, true}, true, true}, // ok
        {"Vera", "@vera", services::UsernameCheck{false, true}, true, false}, // taken
        {"Vera", "@v", services::UsernameCheck{false, false}, true, false}, // invalid
        {"Vera", "@vera", std::nullopt, true, true}, // failed check
    };
    for (const Row &r : rows) {
        // Several rows in a row use "@vera". Passing through another handle makes each of them a
        // real edit with its own check, so no status is left over from the previous row. The reset
        // handle itself is not checked, because the row's handle replaces it before the clock
        // moves.
        form.setUser(QStringLiteral("@reset"));
        form.setName(r.name);
        checks.clear();
        if (r.answer)
            checks.push_back(*r.answer);
        form.setUser(r.user);
        if (r.advance)
            clock.advance(400);
        EXPECT_EQ(form.canSave(), r.canSave) << r.name.toStdString() << "|" << r.user.toStdString();
        // Lets a check that is still waiting run now and take its own queued answer. Without this,
        // the row that does not advance would leave its timer running into the next one.
        clock.advance(400);
    }
}

TEST_F(AccountFormsTest, AccountSectionSavesOnlyWhenTheServiceTookIt)
{
    AccountSectionForm form;
    form.setApp(app.get());
    form.setName(QStringLiteral(" Vera "));
    form.setUser(QString());
    saveAnswer = {false, std::nullopt, QStringLiteral("Нет соединения с сервером")};
    EXPECT_FALSE(wait(form.saveNow()));
    // After a refusal the form keeps what was typed, outer spaces included, so that the same save
    // can be tried again. The own profile keeps the old name until the service has accepted the
    // new one.
    EXPECT_TRUE(form.dirty());
    EXPECT_FALSE(form.saved());
    EXPECT_EQ(form.name(), QStringLiteral(" Vera "));
    EXPECT_EQ(app->toast(), QStringLiteral("Нет соединения с сервером"));
    EXPECT_EQ(own->name(), QStringLiteral("Anna"));

    saveAnswer = {true, std::nullopt, {}};
    EXPECT_TRUE(wait(form.saveNow()));
    EXPECT_EQ(calls.last(), QStringLiteral("save ")); // an emptied username is saved as none
    EXPECT_TRUE(form.saved());
    EXPECT_FALSE(form.dirty());
    // The name was typed as " Vera "; the outer spaces are gone once it is saved.
    EXPECT_EQ(own->name(), QStringLiteral("Vera"));
    EXPECT_EQ(own->user(), QString());
    // An edit that brings the fields back leaves "saved" as it is; a real edit clears it.
    form.setBio(QStringLiteral("Bio "));
    EXPECT_TRUE(form.saved());
    form.setBio(QStringLiteral("Other"));
    EXPECT_FALSE(form.saved());
}

// Length is counted in UTF-16 units, 8 to 72 inclusive, and is checked before the repeat.
// Thirty-six emoji fill the 72 units and one more letter makes 73, so that row is too long with
// only 37 characters. The row with five letters also has a different repeat, yet only the length
// is reported.
TEST_F(AccountFormsTest, PasswordLengthAndOrderOfChecks)
{
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    struct Row
    {
        QString next, repeat;
        QString error;
    };
    const QString tooShort = QStringLiteral("Пароль должен быть не короче 8 символов");
    const QString tooLong = QStringLiteral("Пароль: не длиннее 72 символов");
    const std::vector<Row> rows = {
        {QString(7, u'a'), QString(7, u'a'), tooShort},
        {QString(8, u'a'), QString(8, u'a'), {}},
        {QString(72, u'a'), QString(72, u'a'), {}},
        {QString(73, u'a'), QString(73, u'a'), tooLong},
        {QString(5, u'a'), QStringLiteral("other"), tooShort}, // only the length error
        {QString(8, u'a'), QString(8, u'b'), QStringLiteral("Пароли не совпадают")},
        {emoji.repeated(4), emoji.repeated(4), {}}, // four characters, eight units
        {emoji.repeated(36) + u'a', emoji.repeated(36) + u'a', tooLong},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PasswordForm::check(r.next, r.repeat).value_or(QString()), r.error) << r.next.size();
}

TEST_F(AccountFormsTest, PasswordSendsOnceAndDropsAResultAfterLeaving)
{
    auto form = std::make_unique<PasswordForm>();
    form->setApp(app.get());
    form->setFields(QString(), QStringLiteral("12345678"), QStringLiteral("12345678"));
    hold = true;
    form->save();
    form->save(); // a double tap
    // The two spaces come from the empty current password: the form sends it as it is and leaves
    // the refusal to the service.
    EXPECT_EQ(calls, QStringList{QStringLiteral("password  12345678")});
    EXPECT_TRUE(form->busy());
    release();
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(app->toast(), QStringLiteral("Пароль изменён"));
    EXPECT_EQ(app->settings()->settingsSection(), QStringLiteral("privacy"));

    // A successful save toasts and moves to "privacy". Going back to "password" and clearing the
    // toast makes either effect visible if the abandoned save below still caused it.
    app->settings()->setSettingsSection(QStringLiteral("password"));
    app->clearToast();
    form->save();
    // The form is destroyed while its save waits at the gate. When release() resumes the call, the
    // continuation must not touch the form, the toast or the section.
    form.reset(); // left the page
    release();
    EXPECT_EQ(app->toast(), QString());
    EXPECT_EQ(app->settings()->settingsSection(), QStringLiteral("password"));

    hold = false;
    passwordAnswer = QStringLiteral("Неверный текущий пароль");
    PasswordForm again;
    again.setApp(app.get());
    again.setFields(QStringLiteral("x"), QStringLiteral("12345678"), QStringLiteral("12345678"));
    // saveNow() gives a task that can be waited for, while save() above only starts the work.
    wait(again.saveNow());
    EXPECT_EQ(again.error(), QStringLiteral("Неверный текущий пароль"));
}

TEST_F(AccountFormsTest, DeleteAccountSignsOutOnlyOnSuccess)
{
    settings::DeleteAccountForm form;
    form.setApp(app.get());
    form.setPassword(QStringLiteral("pw"));
    deleteAnswer = QStringLiteral("Неверный пароль");
    wait(form.removeNow());
    EXPECT_EQ(form.error(), QStringLiteral("Неверный пароль"));
    EXPECT_FALSE(calls.contains(QStringLiteral("logout")));
    // Opened here so that the final check can show that a successful deletion closes the settings.
    app->settings()->openSettings();
    deleteAnswer.reset();
    wait(form.removeNow());
    // The refused attempt logs no logout; the successful one logs it after the deletion, not
    // before.
    EXPECT_EQ(calls, (QStringList{"delete pw", "delete pw", "logout"}));
    EXPECT_FALSE(app->settings()->settingsOpen());
}

// A platform gives the product title with the version appended if there is one. Without a platform
// the device name is used alone and the version is ignored, and with neither only the product name
// is left.
TEST_F(AccountFormsTest, SessionTitlesAndDates)
{
    struct Row
    {
        QString platform, version, device, title;
    };
    const std::vector<Row> rows = {
        {"Windows", "0.23.57", "PC", "Zelmor Chat · Windows 0.23.57"},
        {"Windows", "", "PC", "Zelmor Chat · Windows"},
        {"", "1.0", "Anna's laptop", "Anna's laptop"},
        {"", "", "", "Zelmor Chat"},
    };
    for (const Row &r : rows) {
        model::SessionInfo s;
        s.platform = r.platform;
        s.appVersion = r.version;
        s.device = r.device;
        EXPECT_EQ(SessionsList::titleOf(s), r.title);
    }
    // Zero and negative times mean that no date is known and give an empty text, not a day around
    // 1970.
    EXPECT_EQ(SessionsList::when(0), QString());
    EXPECT_EQ(SessionsList::when(-5), QString());
    // Noon is far from midnight on both sides, so the expected day does not hinge on a small time
    // shift.
    EXPECT_EQ(SessionsList::when(QDateTime(QDate(2025, 3, 5), QTime(12, 0)).toSecsSinceEpoch()),
        QStringLiteral("05.03.2025"));

    sessions = {session("me", true)};
    sessions[0].createdAt = 0;
    sessions[0].lastSeen = 0;
    SessionsList list;
    list.setApp(app.get());
    // setApp() requests the list by itself, and with hold off the answer is already in.
    ASSERT_TRUE(list.loaded());
    EXPECT_FALSE(list.hasOthers());
    const QVariantMap row = list.rows().at(0).toMap();
    EXPECT_EQ(row.value("created").toString(), QString());
    EXPECT_EQ(row.value("seen").toString(), QString());
}

TEST_F(AccountFormsTest, RevokeAllSkipsTheCurrentSessionAndGoesOnAfterAFailure)
{
    sessions = {session("a"), session("me", true), session("b"), session("c")};
    failingRevokes = {QStringLiteral("b")};
    SessionsList list;
    list.setApp(app.get());
    ASSERT_EQ(list.list()->size(), 4);
    // Drops the "list" entry logged by setApp(), so that only the work of revokeAllNow() is
    // compared.
    calls.clear();
    wait(list.revokeAllNow());
    // The revokes run one after another in list order. "me" is skipped, "c" is still tried after
    // "b" has failed, and the list is read once more at the end.
    EXPECT_EQ(calls, (QStringList{"revoke a", "revoke b", "revoke c", "list"}));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось завершить сессию"));
    EXPECT_TRUE(list.loaded());

    // Leaving while a request runs drops its answer.
    hold = true;
    auto gone = std::make_unique<SessionsList>();
    gone->setApp(app.get());
    gone.reset();
    // Nothing is checked afterwards: the point is that the resumed list call gets by without the
    // destroyed page.
    release();
}

TEST_F(AccountFormsTest, TotpEnrolsOncePerOpeningAndNeverWhenEnabled)
{
    own->openTotpSetup();
    {
        TotpSetupForm form;
        form.setApp(app.get());
        form.begin();
        // The first enrolment has already finished, so this covers a repeated begin() and not just
        // one during a running request. A second enrolment would hand out a new secret while the
        // first may already have been scanned.
        form.begin();
        EXPECT_EQ(calls, QStringList{QStringLiteral("enroll")});
        EXPECT_EQ(form.otpauthUrl(), QStringLiteral("otpauth://totp/Z:a?secret=JBSWY3DP"));
        EXPECT_EQ(form.secret(), QStringLiteral("JBSWY3DP"));
    }
    {
        // The once-only mark belongs to the form, so a new form asks again even though
        // openTotpSetup() was not called a second time.
        TotpSetupForm second; // a new opening asks again
        second.setApp(app.get());
        second.begin();
        EXPECT_EQ(calls.size(), 2);
    }
    totpOn = true;
    TotpSetupForm enabled;
    enabled.setApp(app.get());
    enabled.begin();
    EXPECT_EQ(calls.size(), 2);
    EXPECT_TRUE(enabled.enabled());
}

TEST_F(AccountFormsTest, TotpCodeNeedsSixDigitsAndSendsOnce)
{
    own->openTotpSetup();
    TotpSetupForm form;
    form.setApp(app.get());
    form.begin();
    calls.clear();
    // The last entry has seven characters but only five digits, so counting characters would
    // wrongly let it through.
    for (const char *typed : {"", "12345", "12a34b5"}) {
        form.setCode(QString::fromUtf8(typed));
        form.confirm();
        EXPECT_EQ(form.error(), QStringLiteral("Введите 6 цифр")) << typed;
    }
    EXPECT_TRUE(calls.isEmpty());
    form.setCode(QStringLiteral("1234567"));
    // The seventh digit is cut off, so an overlong paste still leaves a code that can be sent.
    EXPECT_EQ(form.code(), QStringLiteral("123456"));
    EXPECT_EQ(form.error(), QString()); // a keystroke clears the error

    hold = true;
    form.confirm();
    form.confirm();
    EXPECT_EQ(calls, QStringList{QStringLiteral("confirm 123456")});
    // Set while the confirmation is held; the call reads it after the gate opens, so the request
    // already under way is the one refused.
    totpOk = false;
    release();
    EXPECT_EQ(form.error(), QStringLiteral("Неверный код"));
    EXPECT_TRUE(own->totpSetupOpen());

    hold = false;
    totpOk = true;
    // The code is still in the field after the refusal, so it can be sent again without retyping.
    form.confirm();
    EXPECT_EQ(app->toast(), QStringLiteral("2FA включена"));
    EXPECT_FALSE(own->totpSetupOpen());
}

TEST_F(AccountFormsTest, TotpDisableCancelResetsAndLateEnrolmentIsDropped)
{
    totpOn = true;
    own->openTotpSetup();
    TotpSetupForm form;
    form.setApp(app.get());
    form.startDisabling();
    form.setCode(QStringLiteral("12"));
    form.disable();
    EXPECT_EQ(form.error(), QStringLiteral("Введите 6 цифр"));
    // Cancelling leaves the disabling mode and also clears the code and the error, so the next
    // attempt starts empty.
    form.cancelDisabling();
    EXPECT_FALSE(form.disabling());
    EXPECT_EQ(form.code(), QString());
    EXPECT_EQ(form.error(), QString());
    form.startDisabling();
    form.setCode(QStringLiteral("654321"));
    wait(form.submit(false));
    EXPECT_EQ(calls.last(), QStringLiteral("disable 654321"));
    EXPECT_EQ(app->toast(), QStringLiteral("2FA выключена"));

    // An enrolment answer after the dialog has gone shows nothing.
    totpOn = false;
    // With no enrolment and an error text ready, a form that still acted after its destruction
    // would toast and close the set-up; the two checks after release() would catch both.
    enrolment.reset();
    controllerError = QStringLiteral("Нет соединения с сервером");
    app->clearToast();
    hold = true;
    own->openTotpSetup();
    auto late = std::make_unique<TotpSetupForm>();
    late->setApp(app.get());
    late->begin();
    late.reset();
    release();
    EXPECT_EQ(app->toast(), QString());
    EXPECT_TRUE(own->totpSetupOpen());

    // A failed enrolment toasts the controller's text and closes the dialog.
    hold = false;
    // The set-up is still open from the abandoned form, so this form's failure is what closes it.
    TotpSetupForm failed;
    failed.setApp(app.get());
    failed.begin();
    EXPECT_EQ(app->toast(), QStringLiteral("Нет соединения с сервером"));
    EXPECT_FALSE(own->totpSetupOpen());
}
