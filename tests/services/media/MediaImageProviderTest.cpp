#include "services/media/quick/MediaImageProvider.h"

#include "services/media/MediaCache.h"

#include "MediaTestSupport.h"
#include "support/Wait.h"

#include <QQmlComponent>
#include <QQmlEngine>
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
    QTemporaryDir root;
    MediaCache cache{MediaHost(endpoint()), std::make_shared<MediaStore>(root.path() + "/m")};
    QQmlEngine engine;

    void SetUp() override { engine.addImageProvider(MediaImageProvider::kName, new MediaImageProvider(&cache)); }

    // An Image item showing the source at the given size; waits until it has loaded or failed.
    std::unique_ptr<QObject> show(const QUrl &source, int width = 0)
    {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nImage { asynchronous: true; sourceSize.width: " + QByteArray::number(width) + " }",
            QUrl());
        std::unique_ptr<QObject> image(component.create());
        EXPECT_TRUE(image) << component.errorString().toStdString();
        image->setProperty("source", source);
        spinUntil([&] { return image->property("status").toInt() != 2; }); // not Loading
        return image;
    }
};

TEST_F(MediaImageProviderTest, ServerImagesLoadScaledThroughTheCache)
{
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
    server.route("GET", "/media/bad.jpg", Answer{200, "not an image"});
    const QString fresh = "?e=" + QString::number(nowSeconds() + 3600) + "&s=x";
    EXPECT_EQ(show(cache.imageSource(MediaImage{"/media/bad.jpg" + fresh, {}}))->property("status").toInt(), 3);
    EXPECT_EQ(show(cache.imageSource(MediaImage{"/media/none.jpg" + fresh, {}}))->property("status").toInt(), 3);
    EXPECT_EQ(show(QUrl("image://media/0/unknown-key"))->property("status").toInt(), 3);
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
    wait(cache.clear());
    EXPECT_EQ(cleared.count(), 1);
    const QUrl after = cache.imageSource(MediaImage{stored, {}});
    EXPECT_NE(after, before);
    // The same picture asked again comes from the service, not from the toolkit's decoded copy.
    const auto again = show(after);
    ASSERT_EQ(again->property("status").toInt(), 1);
    EXPECT_EQ(server.count("GET", "/media/face.png"), 2);
    const auto image = cache.imageForSourceId(after.toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->url, stored);
}

} // namespace
