// The edit profile overlay's fields: the username check against the name it opened with, the save rule
// (taken or invalid block, a running check does not), the preview initials, and the photo pick's crop.
#include "features/profile/EditProfileForm.h"
#include "features/profile/OwnPhotoPick.h"
#include "state/AppStateFixture.h"
#include "support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

// Drives the edit form and the photo pick over a real profile state whose ports are replaced by
// recording coroutines. The fixture answers as a fixed account, logs checks and saves in calls and
// uploads in uploads, and opens the overlay before each test body starts. Time moves only through
// the fixture's clock, so the delay before a username check is stepped exactly.
class EditProfileFormTest : public AppStateTest
{
protected:
    state::OwnProfileState *own = nullptr;
    QStringList calls;
    // Answers are used up from the front, one per check; an empty queue answers with nullopt,
    // which stands for a check that failed.
    std::deque<std::optional<services::UsernameCheck>> checks;
    QStringList uploads;

    void SetUp() override
    {
        AppStateTest::SetUp();
        own = app->ownProfile();
        state::OwnProfileState::Ports ports;
        ports.account = [] {
            model::AuthUser a;
            a.id = QStringLiteral("u1");
            a.name = QStringLiteral("Anna Smirnova");
            a.username = QStringLiteral("anna");
            a.initials = QStringLiteral("АС");
            return std::optional<model::AuthUser>(a);
        };
        ports.save = [this](services::ProfileUpdate p) -> QCoro::Task<state::OwnProfileState::SaveAnswer> {
            calls << QStringLiteral("save ") + p.name + u'|' + p.username;
            co_return state::OwnProfileState::SaveAnswer{true, std::nullopt, {}};
        };
        ports.upload = [this](QByteArray bytes, QString ext) -> QCoro::Task<std::optional<QString>> {
            uploads << ext + u':' + QString::number(bytes.size());
            co_return QStringLiteral("/media/new.png");
        };
        own->setPorts(std::move(ports));
        state::OwnProfileState::AccountCalls c;
        c.checkUsername = [this](QString name) -> QCoro::Task<std::optional<services::UsernameCheck>> {
            calls << QStringLiteral("check ") + name;
            std::optional<services::UsernameCheck> answer;
            if (!checks.empty()) {
                answer = checks.front();
                checks.pop_front();
            }
            co_return answer;
        };
        own->setAccountCalls(std::move(c));
        // Ports and account calls are in place before the account is announced and the overlay
        // opened, since both steps rely on them.
        app->context()->announceAccount();
        own->openEditProfile();
    }
};

TEST_F(EditProfileFormTest, CheckRunsOnlyForANewNameAfterTheLastKey)
{
    profile::EditProfileForm form;
    form.setApp(app.get());
    EXPECT_EQ(form.user(), QStringLiteral("anna"));
    form.setUser(QStringLiteral("ann"));
    EXPECT_EQ(form.status(), QStringLiteral("checking"));
    clock.advance(200);
    // Trimmed, this is the name the form opened with, so the check still waiting for "ann" is
    // dropped: 1000 ms later nothing has been asked.
    form.setUser(QStringLiteral(" anna "));
    EXPECT_EQ(form.status(), QString());
    clock.advance(1000);
    EXPECT_TRUE(calls.isEmpty());

    // In both refusals the first flag is false; the second tells taken (true) from invalid
    // (false).
    checks = {services::UsernameCheck{false, true}};
    form.setUser(QStringLiteral("vera "));
    // The check starts 400 ms after the last edit, not at 399, and asks for the trimmed name.
    clock.advance(399);
    EXPECT_TRUE(calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("check vera")});
    EXPECT_EQ(form.status(), QStringLiteral("taken"));
}

TEST_F(EditProfileFormTest, SaveRule)
{
    profile::EditProfileForm form;
    form.setApp(app.get());
    struct Row
    {
        std::optional<services::UsernameCheck> answer;
        bool settle;
        bool saves;
    };
    const std::vector<Row> rows = {
        {services::UsernameCheck{false, true}, true, false}, // taken
        {services::UsernameCheck{false, false}, true, false}, // invalid
        {std::nullopt, false, true}, // still checking
        {std::nullopt, true, true}, // the check failed
    };
    for (const Row &r : rows) {
        // A row that saved has closed the overlay, while a blocked one left it open.
        if (!own->editOpen())
            own->openEditProfile();
        // Passing through null makes the second call a real change of state, so the form does not
        // carry on with the previous row's input.
        form.setApp(nullptr);
        form.setApp(app.get());
        calls.clear();
        checks.clear();
        if (r.answer)
            checks.push_back(*r.answer);
        form.setUser(QStringLiteral("someone"));
        // Without this step the 400 ms delay has not run out, so the form is still checking when
        // it saves.
        if (r.settle)
            clock.advance(400);
        wait(form.saveNow());
        EXPECT_EQ(calls.contains(QStringLiteral("save Anna Smirnova|someone")), r.saves)
            << calls.join(u',').toStdString();
        EXPECT_EQ(own->editOpen(), !r.saves);
        // Lets a check left waiting by an unsettled row run out here, before the next row clears
        // the log and queues its own answer.
        clock.advance(400);
    }
}

TEST_F(EditProfileFormTest, EmptyFieldsAndPreviewInitials)
{
    profile::EditProfileForm form;
    form.setApp(app.get());
    // Latin letters, taken from the name; the stored initials are Cyrillic, so the two sources
    // cannot be mistaken for each other.
    EXPECT_EQ(form.previewInitials(), QStringLiteral("AS"));
    form.setName(QStringLiteral("  "));
    EXPECT_EQ(form.previewInitials(), QStringLiteral("АС")); // the stored initials
    // Runs of spaces make no empty words, and only the first two words count, so "x" adds nothing.
    form.setName(QStringLiteral(" vera  lebedeva  x"));
    EXPECT_EQ(form.previewInitials(), QStringLiteral("VL"));
    form.setName(QString());
    form.setUser(QString());
    EXPECT_TRUE(wait(form.saveNow()));
    // An empty name is saved as the default word, whose single initial follows; an empty username
    // does not block saving.
    EXPECT_EQ(calls.last(), QStringLiteral("save Пользователь|"));
    EXPECT_EQ(own->initials(), QStringLiteral("П"));
    EXPECT_FALSE(own->editOpen());
}

TEST_F(EditProfileFormTest, PickedPhotoIsCroppedThenUploaded)
{
    QTemporaryDir dir;
    // The inner scope closes the file, so its content is on disk before the pick reads it.
    const QString path = dir.filePath(QStringLiteral("p.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    profile::OwnPhotoPick pick;
    pick.setApp(app.get());
    QStringList crops;
    bool cancel = false;
    pick.setCropper([&](QByteArray bytes, bool avatar, double aspect) -> QCoro::Task<std::optional<QByteArray>> {
        crops << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(bytes)).arg(avatar ? 1 : 0).arg(aspect);
        if (cancel)
            co_return std::nullopt;
        // The length covers the 8-byte PNG signature and four dots. The source file holds 7 bytes,
        // so "png:12" shows that the cropper's result is uploaded and not the file.
        co_return QByteArray("\x89PNG\r\n\x1a\n....", 12);
    });
    // A file URL and a plain path both work. The flag true asks for a 3:1 crop that is not an
    // avatar, false for a square avatar.
    wait(pick.pickNow(QUrl::fromLocalFile(path).toString(), true));
    wait(pick.pickNow(path, false));
    EXPECT_EQ(crops, (QStringList{"picture 0 3", "picture 1 1"}));
    EXPECT_EQ(uploads, (QStringList{"png:12", "png:12"}));
    cancel = true;
    wait(pick.pickNow(path, false));
    EXPECT_EQ(uploads.size(), 2);
    wait(pick.pickNow(dir.filePath(QStringLiteral("missing.png")), false));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось открыть файл"));
}
