#include "services/media/MediaCache.h"

#include "MediaTestSupport.h"
#include "support/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace services;
using Answer = HttpsScriptServer::Answer;
using Request = HttpsScriptServer::Request;

namespace {

TEST(MediaAddresses, KeyTable)
{
    const struct
    {
        QString address;
        QString key;
    } cases[] = {
        {"/media/photo.jpg", "photo.jpg"},
        {"https://h/media/photo.jpg?e=1&s=x", "photo.jpg"},
        {"/media/photo.jpg?e=1&v=3&s=x", "photo.jpg@3"},
        {"/media/photo.jpg?e=2&v=3&s=y", "photo.jpg@3"}, // re-signed: the same key
        {"/media/photo.jpg?v=", "photo.jpg@"},
        {"/media/a/b.jpg", ""},
        {"/media/?v=1", ""},
        {"/files/photo.jpg", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mediaCacheKeyOf(c.address), c.key) << c.address.toStdString();
    EXPECT_EQ(MediaCache::fileNameFor("h+photo.jpg@3"), "h+photo.jpg_v3");
}

TEST(MediaAddresses, VariantTable)
{
    const struct
    {
        QString address;
        int size;
        QString variant;
    } cases[] = {
        {"/media/photo.JPG", 160, "/media/photo_160.jpg"},
        {"/media/photo.png?e=1&s=2", 512, "/media/photo_512.png?e=1&s=2"},
        {"/media/photo_160.jpg", 512, "/media/photo_160.jpg"},
        {"/media/clip.mp4", 160, "/media/clip.mp4"},
        {"/media/photo.jpg", 320, "/media/photo.jpg"},
        {"/media/.jpg", 160, "/media/.jpg"},
        {"/other/photo.jpg", 160, "/other/photo.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mediaVariantUrl(c.address, c.size), c.variant) << c.address.toStdString();
    EXPECT_EQ(originalMediaUrl("https://h/media/photo_160.jpg?e=1&s=2"), "https://h/media/photo.jpg?e=1&s=2");
    EXPECT_EQ(originalMediaUrl("/media/photo.jpg"), std::nullopt);
}

class MediaCacheTest : public ::testing::Test, protected MediaHostFixture
{
protected:
    QTemporaryDir root;
    QString dir = root.path() + "/talvik_media";
    std::shared_ptr<MediaStore> store = std::make_shared<MediaStore>(dir);
    MediaCache cache{MediaHost(endpoint()), store};

    Result<QByteArray> get(const QString &address) { return wait(cache.bytes(address)); }
    QString fresh(const QString &path) const { return path + "?e=" + QString::number(nowSeconds() + 3600) + "&s=sig"; }
    QStringList stored() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QString storeName(const QString &file) const { return "127.0.0.1+" + file; }
};

TEST_F(MediaCacheTest, KeysNameTheServiceHostOnly)
{
    EXPECT_EQ(cache.cacheKey("/media/a.jpg?v=2"), "127.0.0.1+a.jpg@2");
    EXPECT_EQ(cache.cacheKey(server.baseUrl() + "/media/a.jpg?v=2&s=1"), "127.0.0.1+a.jpg@2");
    EXPECT_EQ(cache.cacheKey("https://elsewhere.example/media/a.jpg"), "");
    EXPECT_EQ(cache.cacheKey("http://127.0.0.1:" + QString::number(server.serverPort()) + "/media/a.jpg"), "");
    EXPECT_EQ(cache.cacheKey("https://user@127.0.0.1:" + QString::number(server.serverPort()) + "/media/a.jpg"), "");
}

TEST_F(MediaCacheTest, DiskFirstThenOneDownloadThenDisk)
{
    server.route("GET", "/media/a.jpg", Answer{200, "image-bytes"});
    const auto first = get(fresh("/media/a.jpg"));
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    EXPECT_EQ(*first.value, "image-bytes");
    EXPECT_EQ(stored(), QStringList{storeName("a.jpg")});
    EXPECT_TRUE(server.requests.front().header("authorization").isEmpty()); // the signature authorises it

    const auto second = get(server.baseUrl() + "/media/a.jpg?e=1&s=other"); // re-signed form, same key
    EXPECT_EQ(second.value, QByteArray("image-bytes"));
    EXPECT_EQ(server.requests.size(), 1);

    EXPECT_EQ(wait(cache.cacheSizeBytes()), 11);
    EXPECT_EQ(wait(cache.listCachedMedia()).size(), 1);
    wait(cache.clear());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(get(fresh("/media/a.jpg")).value, QByteArray("image-bytes")); // fetched again after a clear
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(MediaCacheTest, BigStoredFilesAreHitsToo)
{
    const QByteArray big(2 * 1024 * 1024, 'v');
    server.route("GET", "/media/v.mp4", Answer{200, big});
    EXPECT_EQ(get(fresh("/media/v.mp4")).value, big);
    EXPECT_EQ(get(fresh("/media/v.mp4")).value, big);
    EXPECT_EQ(server.requests.size(), 1);
}

namespace {

// Keeps every worker of the global pool busy until it goes out of scope.
class WorkersHeld
{
public:
    WorkersHeld()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([gate = m_gate] { gate->acquire(); });
    }
    ~WorkersHeld() { m_gate->release(QThreadPool::globalInstance()->maxThreadCount()); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

} // namespace

// A window closing while a big stored file is read on a worker: the cache goes away in between, and what
// comes back touches nothing of it (under the sanitizers a use after free).
TEST_F(MediaCacheTest, ACacheGoneMidReadIsLeftAlone)
{
    const QByteArray big(2 * 1024 * 1024, 'v');
    server.route("GET", "/media/v.mp4", Answer{200, big});
    EXPECT_EQ(get(fresh("/media/v.mp4")).value, big); // stored: the next fetch reads it on a worker
    auto doomed = std::make_unique<MediaCache>(MediaHost(endpoint()), store);
    QCoro::Task<Result<QByteArray>> reading;
    {
        // The workers are held until the cache is gone: a read done before it is awaited would be an answer
        // given while the cache still stood.
        const WorkersHeld held;
        reading = doomed->bytes(fresh("/media/v.mp4"));
        doomed.reset();
    }
    EXPECT_FALSE(wait(std::move(reading)).ok());

    // A size variant that fails is tried again as the original: not through a cache that is gone.
    server.route("GET", "/media/w_320.mp4", Answer{200, big});
    EXPECT_EQ(get(fresh("/media/w_320.mp4")).value, big);
    doomed = std::make_unique<MediaCache>(MediaHost(endpoint()), store);
    {
        const WorkersHeld held;
        reading = doomed->bytes(fresh("/media/w_320.mp4"));
        doomed.reset();
    }
    EXPECT_FALSE(wait(std::move(reading)).ok());
}

TEST_F(MediaCacheTest, TwoRequestsShareOneGet)
{
    Answer held{200, "shared"};
    held.hold = true;
    server.route("GET", "/media/s.jpg", held);
    std::optional<Result<QByteArray>> a, b;
    // The closures outlive their tasks (a coroutine reads its captures through its closure).
    const auto getA = [&]() -> QCoro::Task<> { a = co_await cache.bytes(fresh("/media/s.jpg")); };
    const auto getB = [&]() -> QCoro::Task<> { b = co_await cache.bytes(fresh("/media/s.jpg")); };
    auto ta = getA();
    auto tb = getB();
    ASSERT_TRUE(spinUntil([&] { return server.held() == 1; }));
    server.release();
    ASSERT_TRUE(spinUntil([&] { return a && b; }));
    EXPECT_EQ(a->value, QByteArray("shared"));
    EXPECT_EQ(b->value, QByteArray("shared"));
    EXPECT_EQ(server.count("GET", "/media/s.jpg"), 1);
}

TEST_F(MediaCacheTest, TheNinthDownloadWaitsForASlot)
{
    Answer held{200, "x"};
    held.hold = true;
    for (int i = 0; i < 9; ++i)
        server.route("GET", "/media/f" + QByteArray::number(i) + ".jpg", held);
    int done = 0;
    std::vector<QCoro::Task<>> tasks;
    const auto download = [&](QString address) -> QCoro::Task<> {
        co_await cache.bytes(address);
        ++done;
    };
    for (int i = 0; i < 9; ++i)
        tasks.push_back(download(fresh("/media/f" + QString::number(i) + ".jpg")));
    // The network stack itself opens at most 6 connections to one host; the other two slots queue there.
    ASSERT_TRUE(spinUntil([&] { return server.held() == 6; }));
    EXPECT_EQ(cache.activeDownloads(), 8);
    EXPECT_EQ(cache.waitingDownloads(), 1);
    EXPECT_EQ(server.count("GET", "/media/f8.jpg"), 0);
    for (int round = 0; round < 20 && done < 9; ++round) {
        server.release();
        spinUntil([&] { return done == 9 || server.held() > 0; });
    }
    ASSERT_EQ(done, 9);
    // The waiter goes out once a slot frees, then beside the two the network stack queued: those three may
    // reach the server in any order, but after the six that held the connections.
    EXPECT_EQ(server.count("GET", "/media/f8.jpg"), 1);
    const auto f8 = std::find_if(
        server.requests.begin(), server.requests.end(), [](const auto &r) { return r.path == "/media/f8.jpg"; });
    EXPECT_GE(f8 - server.requests.begin(), 6);
    EXPECT_EQ(cache.activeDownloads(), 0);
}

TEST_F(MediaCacheTest, ForbiddenIsReSignedOnce)
{
    server.route("GET", "/media/r.jpg", [](const Request &r) {
        return r.target.contains("s=new") ? Answer{200, "after-resign"} : Answer{403, ""};
    });
    server.route("POST", "/media-sign", Answer{200, "{\"paths\":[\"/media/r.jpg?e=9999999999&s=new\"]}"});
    int forbidden = 0;
    cache.setOnForbidden([&] { ++forbidden; });
    const auto result = get("/media/r.jpg?e=1&s=old");
    EXPECT_EQ(result.value, QByteArray("after-resign"));
    EXPECT_EQ(server.count("POST", "/media-sign"), 1);

    // Still fresh by its expiry: no re-sign, a failure and one call of the hook.
    server.route("GET", "/media/q.jpg", Answer{403, ""});
    const auto refused = get(fresh("/media/q.jpg"));
    EXPECT_EQ(refused.code, 403);
    EXPECT_TRUE(refused.message.startsWith("MediaFetchException(403): "));
    EXPECT_EQ(server.count("POST", "/media-sign"), 1);
    ASSERT_TRUE(spinUntil([&] { return forbidden == 1; }));
}

TEST_F(MediaCacheTest, AnUnsignedAddressIsSignedBeforeItsOneDownload)
{
    server.route("GET", "/media/u_512.jpg", [](const Request &r) {
        return r.target.contains("s=new") ? Answer{200, "variant"} : Answer{403, ""};
    });
    server.route("POST", "/media-sign", Answer{200, "{\"paths\":[\"/media/u_512.jpg?e=9999999999&s=new\"]}"});
    const auto result = get(mediaVariantUrl("/media/u.jpg", 512));
    EXPECT_EQ(result.value, QByteArray("variant"));
    // The signing, then the one download: no refused download before it.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].path, "/media-sign");
    EXPECT_EQ(server.requests[1].target, "/media/u_512.jpg?e=9999999999&s=new");
}

TEST_F(MediaCacheTest, AMissingVariantFallsBackToTheOriginal)
{
    server.route("GET", "/media/p.jpg", Answer{200, "full"});
    const auto result = get(mediaVariantUrl(fresh("/media/p.jpg"), 160));
    EXPECT_EQ(result.value, QByteArray("full"));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].path, "/media/p_160.jpg");
    EXPECT_EQ(server.requests[1].target, fresh("/media/p.jpg").toUtf8()); // the variant's query kept
}

TEST_F(MediaCacheTest, FailedEmptyOrCutDownloadsAreNotStored)
{
    server.route("GET", "/media/empty.jpg", Answer{200, ""});
    const auto empty = get(fresh("/media/empty.jpg"));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value->isEmpty());

    Answer cut{200, QByteArray(100000, 'c')};
    cut.cutAfter = 1000;
    server.route("GET", "/media/cut.jpg", cut);
    EXPECT_FALSE(get(fresh("/media/cut.jpg")).ok());

    server.route("GET", "/media/gone.jpg", Answer{404, "not here"});
    EXPECT_EQ(get(fresh("/media/gone.jpg")).code, 404);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(MediaCacheTest, OtherHostsAreNeverFetched)
{
    for (const QString &address : {QString("https://elsewhere.invalid/media/a.jpg"),
             "http://127.0.0.1:" + QString::number(server.serverPort()) + "/media/a.jpg"}) {
        const auto result = get(address);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.code, 0);
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(MediaCacheTest, ALongNameDownloadsButIsNotStored)
{
    const QByteArray name = QByteArray(129, 'n') + ".jpg";
    server.route("GET", "/media/" + name, Answer{200, "long"});
    EXPECT_EQ(get(fresh("/media/" + QString::fromLatin1(name))).value, QByteArray("long"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(MediaCacheTest, TheFiftiethWriteTrimsTheStore)
{
    // 300 MiB of old sparse files, then 50 small downloads.
    for (int i = 0; i < 3; ++i) {
        QFile file(dir + "/old" + QString::number(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100 * 1024 * 1024));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-1000 + i), QFileDevice::FileModificationTime);
    }
    server.route("GET", "/media/w.jpg", Answer{200, "w"});
    for (int i = 0; i < 49; ++i)
        ASSERT_TRUE(get(fresh("/media/w.jpg") + "&v=" + QString::number(i)).ok());
    EXPECT_TRUE(QFile::exists(dir + "/old0"));
    ASSERT_TRUE(get(fresh("/media/w.jpg") + "&v=49").ok());
    ASSERT_TRUE(spinUntil([&] { return !QFile::exists(dir + "/old0"); }));
    EXPECT_TRUE(QFile::exists(dir + "/old1"));
    EXPECT_LE(store->cacheSizeBytes(), MediaStore::kLimitBytes);
}

TEST_F(MediaCacheTest, ImagesAreEqualByKey)
{
    const MediaImage a{"/media/p.jpg?e=1&s=a", 160};
    const MediaImage b{server.baseUrl() + "/media/p.jpg?e=2&s=b", 160};
    EXPECT_EQ(cache.resolvedUrl(a), server.baseUrl() + "/media/p_160.jpg?e=1&s=a");
    EXPECT_EQ(cache.cacheKey(a), "127.0.0.1+p_160.jpg");
    EXPECT_EQ(cache.imageSource(a), cache.imageSource(b));
    EXPECT_NE(cache.imageSource(a), cache.imageSource(MediaImage{"/media/p.jpg", 512}));

    const QUrl source = cache.imageSource(b);
    const auto back = cache.imageForSourceId(source.toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, b.url); // the latest address behind the key
    EXPECT_EQ(back->size, 160);

    // A disc of the same picture is another source, and comes back as a disc.
    const QUrl disc = cache.imageSource(MediaImage{b.url, 160, 1.0, true});
    EXPECT_NE(disc, source);
    const auto discBack = cache.imageForSourceId(disc.toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(discBack);
    EXPECT_TRUE(discBack->disc);
    EXPECT_EQ(discBack->size, 160);
    EXPECT_FALSE(back->disc);

    const MediaImage other{"https://elsewhere.invalid/x.png", std::nullopt};
    EXPECT_EQ(cache.cacheKey(other), other.url);
    const auto otherBack
        = cache.imageForSourceId(cache.imageSource(other).toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(otherBack);
    EXPECT_EQ(otherBack->url, other.url);
}

// Two windows of one process, each with its cache: an avatar's source made through one window's cache is known
// to the other's provider (the avatar look is shared by the windows).
TEST_F(MediaCacheTest, ASourceMadeThroughOneCacheIsKnownToAnother)
{
    MediaCache second{MediaHost(endpoint()), std::make_shared<MediaStore>(dir + "/second")};
    const MediaImage face{"/media/face.jpg?e=1&s=a", 160};
    const QUrl source = second.imageSource(face);
    const auto back = cache.imageForSourceId(source.toString().mid(QString("image://media/").size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, face.url);
    EXPECT_EQ(back->size, 160);
}

} // namespace
