#include "services/media/quick/MediaImageProvider.h"

#include "services/media/MediaCache.h"

#include "MediaTestSupport.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace services;
using Answer = HttpsScriptServer::Answer;

namespace {

class MediaImageProviderTest : public ::testing::Test, protected MediaHostFixture
{
protected:
    // The order of these members matters. The cache needs the directory's path when it is built,
    // and since destruction runs backwards, the engine with its provider goes before the cache the
    // provider points to, and the directory goes last.
    QTemporaryDir root;
    MediaCache cache{MediaHost(endpoint()), std::make_shared<MediaStore>(root.path() + "/m")};
    QQmlEngine engine;

    // The engine takes ownership of the provider, so the test must not delete it.
    void SetUp() override { engine.addImageProvider(MediaImageProvider::kName, new MediaImageProvider(&cache)); }

    // An Image item showing the source at the given size; waits until it has loaded or failed.
    std::unique_ptr<QObject> show(const QUrl &source, int width = 0)
    {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nImage { asynchronous: true; sourceSize.width: " + QByteArray::number(width) + " }",
            QUrl());
        // The caller owns the created item, which may outlive the local component but not the
        // engine.
        std::unique_ptr<QObject> image(component.create());
        EXPECT_TRUE(image) << component.errorString().toStdString();
        image->setProperty("source", source);
        // The load is asynchronous and its result arrives through the event loop, so the loop has
        // to keep running here. Of the Image status values, 1 is Ready, 2 Loading and 3 Error.
        spinUntil([&] { return image->property("status").toInt() != 2; }); // not Loading
        return image;
    }
};

TEST_F(MediaImageProviderTest, ServerImagesLoadScaledThroughTheCache)
{
    // Asking for width 160 makes the cache request the _160 variant of big.jpg. The picture served
    // under that name is 1600 x 1200, so a width of 160 after loading shows that it is scaled
    // while decoding, with the height following to 120.
    server.route("GET", "/media/big_160.jpg", Answer{200, encodedImage(1600, 1200)});
    const QString stored = "/media/big.jpg?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    const auto image = show(cache.imageSource(MediaImage{stored, 160}), 160);
    EXPECT_EQ(image->property("status").toInt(), 1); // Ready
    EXPECT_EQ(image->property("implicitWidth").toInt(), 160);
    EXPECT_EQ(image->property("implicitHeight").toInt(), 120);
    EXPECT_EQ(server.count("GET", "/media/big_160.jpg"), 1);
}

TEST_F(MediaImageProviderTest, FailuresReachTheImageAsErrors)
{
    // Three ways to fail: a 200 answer that does not decode, a path with no route, and an id the
    // cache never gave out.
    server.route("GET", "/media/bad.jpg", Answer{200, "not an image"});
    const QString fresh = "?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    EXPECT_EQ(show(cache.imageSource(MediaImage{"/media/bad.jpg" + fresh, {}}))->property("status").toInt(), 3);
    EXPECT_EQ(show(cache.imageSource(MediaImage{"/media/none.jpg" + fresh, {}}))->property("status").toInt(), 3);
    EXPECT_EQ(show(QUrl("image://media/0/unknown-key"))->property("status").toInt(), 3);
}

// A stored picture that no longer decodes (a damaged file) is fetched again once and shows; a file the service
// itself serves damaged fails without being kept.
TEST_F(MediaImageProviderTest, ADamagedStoredPictureIsFetchedAgain)
{
    server.route("GET", "/media/face.jpg", Answer{200, encodedImage(64, 48)});
    server.route("GET", "/media/broken.jpg", Answer{200, "still not an image"});
    const QString fresh = "?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    for (const char *path : {"/media/face.jpg", "/media/broken.jpg"}) {
        const QString address = QString::fromLatin1(path) + fresh;
        const QString name = MediaCache::fileNameFor(cache.cacheKey(address));
        // Written under the name the cache derives from the address, so the load finds the damaged
        // file before it turns to the server. The length of 12 covers the two marker bytes and the
        // ten characters after them.
        ASSERT_TRUE(cache.store()->writeMedia(name, QByteArray("\xff\xd8 cut short", 12)));
    }

    const auto face = show(cache.imageSource(MediaImage{"/media/face.jpg" + fresh, {}}));
    EXPECT_EQ(face->property("status").toInt(), 1); // Ready
    EXPECT_EQ(face->property("implicitWidth").toInt(), 64);
    // No request would mean the damaged file was not replaced, and two would mean a needless
    // repeat.
    EXPECT_EQ(server.count("GET", "/media/face.jpg"), 1);
    const QString faceName = MediaCache::fileNameFor(cache.cacheKey("/media/face.jpg" + fresh));
    EXPECT_EQ(cache.store()->readMedia(faceName), encodedImage(64, 48));

    const auto broken = show(cache.imageSource(MediaImage{"/media/broken.jpg" + fresh, {}}));
    EXPECT_EQ(broken->property("status").toInt(), 3); // Error
    EXPECT_EQ(server.count("GET", "/media/broken.jpg"), 1);
    // A size of -1 stands for no file: the damaged copy is gone and the equally damaged answer has
    // not taken its place.
    EXPECT_EQ(cache.store()->fileSize(MediaCache::fileNameFor(cache.cacheKey("/media/broken.jpg" + fresh))), -1);
}

// A round avatar's source: the centre square of the picture (scaled as asked), cut to a circle whose corners are
// clear, so the avatar draws it with no mask of its own.
TEST_F(MediaImageProviderTest, DiscsAreTheCentreSquareCutToACircle)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    // The picture becomes 50 columns of red, 100 of green and 50 of blue, so its centre square is
    // exactly the green part.
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 200; ++x)
            wide.setPixelColor(x, y, x < 150 ? QColor(Qt::green) : QColor(Qt::blue));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    server.route("GET", "/media/face_160.png", Answer{200, png});
    const QString stored = "/media/face.png?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    const QUrl source = cache.imageSource(MediaImage{stored, 160, 1.0, true});
    // The toolkit keeps decoded pictures by URL, so the disc and the plain picture need different
    // sources or one would be shown for the other.
    EXPECT_NE(source, cache.imageSource(MediaImage{stored, 160}));

    // A second provider on the same cache, called with the id the engine would pass: the URL
    // without its scheme and provider name.
    MediaImageProvider provider(&cache);
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(source.toString().mid(QString("image://media/").size()), QSize(160, 0)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    // The texture factory may be asked for only once the response has finished.
    ASSERT_TRUE(spinUntil([&] { return !finished.isEmpty(); }));
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    ASSERT_TRUE(factory);
    const QImage disc = factory->image();
    ASSERT_EQ(disc.size(), QSize(80, 80)) << "160 x 80 decoded, its centre square kept";
    const auto green = [](QColor c) { return c.alpha() == 255 && c.green() > 200 && c.red() < 40 && c.blue() < 40; };
    EXPECT_TRUE(green(disc.pixelColor(40, 40)));
    // Disc column 3 is column 43 of the 160 wide picture, about 54 in the original, just inside
    // the green that starts at 50. Squeezing the whole width into the disc would put red here
    // instead.
    EXPECT_TRUE(green(disc.pixelColor(3, 40))) << "the rim is the centre's, not the sides'";
    EXPECT_TRUE(green(disc.pixelColor(76, 40)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 79), QPoint(79, 79)})
        EXPECT_EQ(disc.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
}

TEST_F(MediaImageProviderTest, ClearedCacheDropsPicturesTheToolkitKeeps)
{
    const QString stored = "/media/face.png?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    server.route("GET", "/media/face.png", Answer{200, encodedImage(8, 8, "PNG", Qt::red)});
    const QUrl before = cache.imageSource(MediaImage{stored, {}});
    const auto shown = show(before); // still on screen while the cache is cleared
    ASSERT_EQ(shown->property("status").toInt(), 1);

    server.route("GET", "/media/face.png", Answer{200, encodedImage(8, 8, "PNG", Qt::blue)});
    QSignalSpy cleared(&cache, &MediaCache::cleared);
    // Waiting matters: the next source must be made after the clearing is done.
    wait(cache.clear());
    EXPECT_EQ(cleared.count(), 1);
    const QUrl after = cache.imageSource(MediaImage{stored, {}});
    // A changed URL is what gets past the toolkit, which would answer the old one with the red
    // picture it still holds for the visible item.
    EXPECT_NE(after, before);
    // The same picture asked again comes from the service, not from the toolkit's decoded copy.
    const auto again = show(after);
    ASSERT_EQ(again->property("status").toInt(), 1);
    EXPECT_EQ(server.count("GET", "/media/face.png"), 2);
    // The new id still leads back to the stored address, so only the source has changed and not
    // the picture it names.
    const auto image = cache.imageForSourceId(after.toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->url, stored);
}

} // namespace
