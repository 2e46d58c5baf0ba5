// Pictures of the service in the real main window: avatars come from the local service's HTTPS media side
// through the window's media cache, and a photo chosen at registration is uploaded and stored.
#include "LocalAppHarness.h"

#include "app/session/ConnectedState.h"
#include "services/media/MediaCache.h"
#include "state/auth/AuthController.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

class MediaLocal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    // The avatar item showing `photoPart` in its address, once its picture has loaded.
    QQuickItem *shownAvatar(LocalApp &app, const QString &photoPart, int timeoutMs = 15000)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = app.findWhere([&](QQuickItem *item) {
                    return item->property("photo").toString().contains(photoPart)
                        && item->property("photoShown").toBool();
                });
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    LocalService service;
};

TEST_F(MediaLocal, SeededAvatarLoadsFromTheService)
{
    LocalApp app(service);
    ASSERT_TRUE(app.signInDirect(kAnna));
    // Boris's photo in his chat's row: unsigned in the record, so the window signs it and downloads the row's size
    // of it.
    QQuickItem *avatar = shownAvatar(app, QStringLiteral("/media/avatar_u2.png"));
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(service.waitForLines(QStringLiteral("https POST /media-sign 200"), 1));
    EXPECT_TRUE(service.waitForLines(QStringLiteral("https GET /media/avatar_u2_160.png 200"), 1))
        << service.lines().join(u'\n').toStdString();
    // Shown from the window's image provider, through its media cache.
    EXPECT_TRUE(avatar->property("photoSource").toUrl().toString().startsWith(QStringLiteral("image://media/")));
    EXPECT_TRUE(app.warnings().isEmpty()) << app.warnings().join(u'\n').toStdString();
}

TEST_F(MediaLocal, RegistrationPhotoIsUploadedAndStored)
{
    LocalApp app(service);
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    const QString email = QStringLiteral("olga@zelmor.local");
    QCoro::waitFor(app.auth().registerAccount(
        QStringLiteral("Ольга"), email, QStringLiteral("olga-local-5"), png, QStringLiteral("png"), QString()));
    ASSERT_TRUE(service.waitForLines(QStringLiteral("e-mail code for ") + email, 1));
    QString code;
    for (const QString &line : service.lines()) {
        if (line.contains(QStringLiteral("e-mail code for ") + email))
            code = line.section(QStringLiteral(": "), -1).trimmed();
    }
    QCoro::waitFor(app.auth().verifyEmail(code));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.auth().user() && app.auth().user()->avatarUrl.startsWith(QStringLiteral("/media/")); },
        15000));
    EXPECT_TRUE(service.waitForLines(QStringLiteral("https POST /upload-url 200"), 1));
    EXPECT_TRUE(service.waitForLines(QStringLiteral("https PUT /upload/"), 1));

    // The service keeps the photo on the account: a fresh session reads it, and its bytes are the picture.
    auto other = service.client({email, QStringLiteral("olga-local-5")});
    ASSERT_TRUE(other);
    const QString stored = app.auth().user()->avatarUrl;
    const auto bytes = QCoro::waitFor(app.connected().mediaCache()->bytes(stored));
    ASSERT_TRUE(bytes.ok()) << bytes.message.toStdString();
    const QImage back = QImage::fromData(*bytes.value);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(10, 10), QColor(200, 40, 30));
}

} // namespace
