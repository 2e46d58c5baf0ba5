// A custom chat background: a picture that does not decode is refused before any upload, a failed upload or a
// picture the service does not hand back changes nothing and says at which stage, and only a checked picture
// becomes the background.
#include "AppStateFixture.h"

#include "state/settings/ChatBackground.h"
#include "state/settings/SettingsState.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using state::ChatBackground;

namespace {

// A real encoded picture, since the code under test decodes what it is given; bytes that merely
// look like a PNG would not pass.
QByteArray png()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces both network ports with coroutines that answer from the members below. A test sets
// these members, runs one pick and reads the upload count, the toast and the stored background.
class ChatBackgroundTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    int uploads = 0;
    services::Result<QString> uploadResult = services::Result<QString>::success(QStringLiteral("/media/bg.png"));
    // The picture bytes come first, then the stage that the toast shows in brackets when there are
    // no bytes. The third value does not appear in the toast.
    ChatBackground::FetchedBack fetched{png(), {}, {}};

    // The background object is looked up among the children of the application state, so this
    // works only after the base SetUp has built it.
    ChatBackground &background() { return *app->findChild<ChatBackground *>(); }
    void SetUp() override
    {
        AppStateTest::SetUp();
        ChatBackground::Ports ports;
        // A coroutine lambda reads its captures from the closure, so the closure has to stay alive
        // while a call is pending; here the ports object handed over below holds it.
        ports.upload = [this](QByteArray, QString) -> QCoro::Task<services::Result<QString>> {
            ++uploads;
            co_return services::Result<QString>(uploadResult); // a copy: co_return moves from what it is given
        };
        ports.fetchBack = [this](QString) -> QCoro::Task<ChatBackground::FetchedBack> {
            // Returns a copy for the same reason as above, so the member can serve another pick.
            co_return ChatBackground::FetchedBack(fetched);
        };
        background().setPorts(std::move(ports));
    }
    // Returns a file URL instead of a plain path, so pickNow has to turn it back into a local
    // file.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName()).toString();
    }
};

} // namespace

TEST_F(ChatBackgroundTest, OnlyACheckedPictureBecomesTheBackground)
{
    struct Case
    {
        const char *name;
        QByteArray picked;
        services::Result<QString> upload;
        ChatBackground::FetchedBack back;
        // 0 means the picture was refused before the upload port was called, 1 that the failure
        // came during the upload or after it.
        int uploads;
        const char16_t *toast;
    };
    const auto ok = services::Result<QString>::success(QStringLiteral("/media/bg.png"));
    const Case cases[] = {
        {"not a picture", "plain text", ok, {png(), {}, {}}, 0, u"Формат фона не поддерживается, выберите JPG или PNG"},
        {"upload refused", png(), services::Result<QString>::failure(services::Status::Internal, QStringLiteral("x")),
            {png(), {}, {}}, 1, u"Не удалось отправить фон на сервер"},
        {"no signature", png(), ok, {{}, QStringLiteral("sign"), QStringLiteral("stale")}, 1,
            u"Фон загружен, но сервер не отдаёт его обратно (sign)"},
        {"refused download", png(), ok, {{}, QStringLiteral("HTTP 404"), QStringLiteral("gone")}, 1,
            u"Фон загружен, но сервер не отдаёт его обратно (HTTP 404)"},
        {"served back broken", png(), ok, {"garbage", {}, {}}, 1,
            u"Фон загружен, но сервер не отдаёт его обратно (decode)"},
    };
    for (const Case &c : cases) {
        // Counter, answers and toast are set afresh for each case, so a result cannot come from
        // the case before.
        uploads = 0;
        uploadResult = c.upload;
        fetched = c.back;
        app->clearToast();
        wait(background().pickNow(file(QStringLiteral("pick.png"), c.picked)));
        EXPECT_EQ(uploads, c.uploads) << c.name;
        EXPECT_EQ(app->toast(), QString::fromUtf16(c.toast)) << c.name;
        // No failure, at whatever stage, may leave a background behind.
        EXPECT_EQ(app->settings()->wallImage(), QString()) << c.name;
    }

    // The same ports with good answers on both sides: the address returned by the upload is what
    // gets stored.
    uploads = 0;
    uploadResult = ok;
    fetched = {png(), {}, {}};
    wait(background().pickNow(file(QStringLiteral("good.png"), png())));
    EXPECT_EQ(app->settings()->wallImage(), QStringLiteral("/media/bg.png"));
    // Nothing picked: nothing happens.
    wait(background().pickNow(QString()));
    // Still 1 from the good picture, so the empty pick never reached the upload.
    EXPECT_EQ(uploads, 1);
}
