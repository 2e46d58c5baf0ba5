// The profile step's photo: a chosen file is read and cropped into the card's avatar; a file that cannot be
// read shows the toast; a cancelled crop or a card gone meanwhile changes nothing. In a window, the chosen
// file opens the real cropper and "Готово" puts the JPEG on the card.
#include "SignInWindow.h"
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "features/profile/PhotoCrop.h"
#include "features/profile/PhotoCropHost.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QImage>
#include <QPromise>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

using auth::AuthSignInState;

namespace {

// Saves a small picture and returns its path. The name's suffix picks the format, and the file
// lives only as long as the directory object.
QString writePicture(const QTemporaryDir &dir, const char *name)
{
    // The sides differ, so a square result can only come from cropping or scaling.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(image.save(path));
    return path;
}

// A cropper that answers when the test says so.
struct HeldCropper
{
    // Null until the first run and replaced by each later one, so an answer goes to the latest
    // request.
    std::shared_ptr<QPromise<std::optional<QByteArray>>> promise;
    // The bytes of the latest request, kept so that a test can see what the card read from the
    // file.
    QByteArray given;
    // Starts when the card calls the cropper and suspends until answer() is called. The coroutine
    // keeps a bare pointer to the cropper, which therefore has to outlive it; the bytes are taken
    // by value and so belong to the coroutine.
    static QCoro::Task<std::optional<QByteArray>> run(HeldCropper *self, QByteArray bytes)
    {
        self->given = bytes;
        // A promise can be finished only once, so each crop needs its own.
        self->promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        self->promise->start();
        QFuture<std::optional<QByteArray>> future = self->promise->future();
        co_return co_await future;
    }
    // Needs a run before it, since the promise is null until then, and may be used once per run.
    // No value stands for a cancelled crop.
    void answer(std::optional<QByteArray> bytes)
    {
        // The result goes in before finish(), because a finished promise takes no more results.
        promise->addResult(bytes);
        promise->finish();
        QThreadPool::globalInstance()->waitForDone();
    }
};

} // namespace

TEST(AvatarPick, FileIsReadCroppedAndKept)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, "me.png");
    util::ManualClock clock;
    authtest::FakeChallengeBackend backend;
    AuthSignInState card(&backend, &clock);
    HeldCropper cropper;
    card.setAvatarCropper([&cropper](QByteArray b) { return HeldCropper::run(&cropper, std::move(b)); });

    QSignalSpy asked(&card, &AuthSignInState::avatarPickRequested);
    // Picking only asks for a file through the signal; the file itself comes back through
    // avatarFileChosen().
    card.pickAvatar();
    EXPECT_EQ(asked.count(), 1);

    // Cancelled: nothing changes.
    card.avatarFileChosen(QUrl::fromLocalFile(path));
    // Checked without waiting: the file is read and the cropper started before avatarFileChosen()
    // returns. The type is found from the bytes, as no file name is passed on.
    EXPECT_EQ(profile::imageExtFor(cropper.given), QStringLiteral("png"));
    cropper.answer(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cropper.promise->future().isFinished(); }, 2000));
    // The future is already finished when answer() returns, so the events have to run for the card
    // to get the answer. Without this the check below would pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(card.hasAvatar());

    // The same file again: a cancelled crop must not block the next one.
    card.avatarFileChosen(QUrl::fromLocalFile(path));
    // Three marker bytes and the five of " jpeg" make 8. They are no real picture, and the card is
    // expected to keep them unchanged.
    cropper.answer(QByteArray("\xFF\xD8\xFF jpeg", 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.hasAvatar(); }, 2000));
    EXPECT_EQ(card.avatarBytes(), QByteArray("\xFF\xD8\xFF jpeg", 8));
    EXPECT_TRUE(backend.toasts.isEmpty());
}

TEST(AvatarPick, UnreadableFileShowsTheToast)
{
    QTemporaryDir dir;
    util::ManualClock clock;
    authtest::FakeChallengeBackend backend;
    AuthSignInState card(&backend, &clock);
    int crops = 0;
    // Would cancel at once, but its real use is to count calls: an unreadable file must not get as
    // far as the cropper.
    card.setAvatarCropper([&crops](QByteArray) -> QCoro::Task<std::optional<QByteArray>> {
        ++crops;
        co_return std::nullopt;
    });
    card.avatarFileChosen(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))));
    // Opening for writing creates a file of zero bytes. It can be opened, yet has to be treated
    // like the missing one.
    QFile empty(dir.filePath(QStringLiteral("empty.png")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    card.avatarFileChosen(QUrl::fromLocalFile(empty.fileName()));
    // One toast for the missing file and one for the empty file.
    EXPECT_EQ(backend.toasts, QStringList(2, QStringLiteral("Не удалось открыть файл")));
    EXPECT_EQ(crops, 0);
    // An empty URL is a cancelled choice and not an error, so the count stays at 2.
    card.avatarFileChosen(QUrl()); // dialog closed without a file
    EXPECT_EQ(backend.toasts.size(), 2);
}

TEST(AvatarPick, CardGoneDuringTheCropIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, "me.png");
    util::ManualClock clock;
    authtest::FakeChallengeBackend backend;
    // Held by pointer so that the card can be destroyed in the middle of the test.
    auto card = std::make_unique<AuthSignInState>(&backend, &clock);
    HeldCropper cropper;
    card->setAvatarCropper([&cropper](QByteArray b) { return HeldCropper::run(&cropper, std::move(b)); });
    card->avatarFileChosen(QUrl::fromLocalFile(path));
    // The crop is still waiting here; its answer arrives after the card is gone.
    card.reset();
    cropper.answer(QByteArray("\xFF\xD8\xFF", 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cropper.promise->future().isFinished(); }, 2000));
    // Gives the late answer its chance to resume. The test passes if that does not touch the
    // destroyed card.
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(AvatarPick, ChosenFileOpensTheCropperInTheWindow)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, "me.png");
    authtest::SignInWindow w;
    // A fatal check inside open() leaves only open(), so this macro is needed to stop the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(w.open(QSize(1180, 760),
        "import QtQuick\nimport Zelmor.Features.Auth\nimport Zelmor.Features.Profile\n"
        "Item { AuthSignIn { anchors.fill: parent } PhotoCropLayer { anchors.fill: parent } }"));
    QQmlEngine &engine = w.engine;
    QQuickWindow &window = w.window;
    const auto &root = w.root;
    const auto &warnings = w.warnings;
    AuthSignInState *card = w.session->card();
    // Registering with a new address leads to the Profile step, where the avatar picker is shown.
    card->setEmail(QStringLiteral("new@zelmor.local"));
    card->startRegisterFromEmail();
    ASSERT_EQ(card->step(), AuthSignInState::Step::Profile);

    QQuickItem *picker = findItem(root.get(), QStringLiteral("profileAvatar"));
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->property("hasPhoto").toBool());
    EXPECT_EQ(
        findItem(picker, QStringLiteral("avatarAction"))->property("text").toString(), QStringLiteral("Добавить фото"));

    card->avatarFileChosen(QUrl::fromLocalFile(path));
    // The crop is found through the engine's host, and it exists as soon as avatarFileChosen()
    // returns. Its picture is ready only later, hence the wait below.
    profile::PhotoCropModel *model = profile::PhotoCropHost::of(&engine)->current();
    ASSERT_TRUE(model);
    ASSERT_TRUE(QTest::qWaitFor([model] { return model->ready(); }, 5000));
    QQuickItem *done = findItem(root.get(), QStringLiteral("photoCropDone"));
    ASSERT_TRUE(done);
    // Runs pending events before the button's position is read for the click.
    QTest::qWait(0);
    QTest::mouseClick(
        &window, Qt::LeftButton, {}, done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([card] { return card->hasAvatar(); }, 5000));
    // The source was a PNG of 300 by 200; a JPEG of 512 by 512 shows that the cropper cut it
    // square and encoded it anew.
    EXPECT_EQ(profile::imageExtFor(card->avatarBytes()), QStringLiteral("jpg"));
    EXPECT_EQ(QImage::fromData(card->avatarBytes()).size(), QSize(512, 512));

    // The picker shows the cropped photo and offers to take it away.
    const auto clickOn = [&window](QQuickItem *item) {
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    EXPECT_TRUE(picker->property("hasPhoto").toBool());
    QQuickItem *photo = findItem(picker, QStringLiteral("avatarPhoto"));
    ASSERT_TRUE(photo);
    ASSERT_TRUE(QTest::qWaitFor([photo] { return photo->property("status").toInt() == 1; }, 5000)); // Ready
    EXPECT_EQ(photo->property("sourceSize").toSize(), QSize(512, 512));
    QQuickItem *action = findItem(picker, QStringLiteral("avatarAction"));
    ASSERT_TRUE(action);
    // The same button adds or removes a photo, so its text is checked before the click that should
    // remove it.
    ASSERT_EQ(action->property("text").toString(), QStringLiteral("Убрать"));
    clickOn(action);
    EXPECT_FALSE(card->hasAvatar());
    EXPECT_TRUE(card->avatarPhoto().isEmpty());
    EXPECT_FALSE(picker->property("hasPhoto").toBool());
    EXPECT_EQ(action->property("text").toString(), QStringLiteral("Добавить фото"));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();

    // The circle asks for a file: the card's file dialog, made on this first pick, opens (without its QML
    // modules it crashed here).
    QObject *dialog = findItem(root.get(), QStringLiteral("avatarDialog"));
    ASSERT_TRUE(dialog);
    // Nothing is loaded until the first pick, which creates the dialog.
    EXPECT_FALSE(dialog->property("item").value<QObject *>());
    QSignalSpy asked(card, &AuthSignInState::avatarPickRequested);
    clickOn(findItem(picker, QStringLiteral("auth-avatar-picker")));
    EXPECT_EQ(asked.count(), 1);
    QObject *fileDialog = dialog->property("item").value<QObject *>();
    ASSERT_TRUE(fileDialog);
    EXPECT_TRUE(fileDialog->property("visible").toBool());
    EXPECT_EQ(fileDialog->property("title").toString(), QStringLiteral("Выберите фото"));
    // A file chosen in it reaches the card, which opens the cropper again.
    QMetaObject::invokeMethod(fileDialog, "chosen", Q_ARG(QUrl, QUrl::fromLocalFile(path)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return profile::PhotoCropHost::of(&engine)->current() != nullptr; }, 5000));
    // Ends the open crop so that it is not still waiting when the window is torn down.
    profile::PhotoCropHost::of(&engine)->current()->cancel();
}
