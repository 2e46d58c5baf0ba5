/*
 * Runs MediaHost against a scripted HTTPS server and checks both the results it returns and the
 * requests it sends. Signed addresses are judged stale or fresh, signed again through POST
 * /media-sign and made absolute. An upload first asks POST /upload-url for a slot and then PUTs
 * its bytes to the address the slot names. A test scripts routes, waits for the call and then
 * reads server.requests in order of arrival, so each index or count depends on what that test has
 * already sent. Clearing the token or scripting a route again changes what the next call meets.
 */
#include "services/media/MediaHost.h"

#include "MediaTestSupport.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using services::MediaHost;
using services::Status;
using Answer = HttpsScriptServer::Answer;

namespace {

class MediaHostTest : public ::testing::Test, protected MediaHostFixture
{
protected:
    // Base classes are built before members, so the fixture's endpoint() can already be called
    // here.
    MediaHost host{endpoint()};

    QJsonObject bodyOf(const HttpsScriptServer::Request &r) { return QJsonDocument::fromJson(r.body).object(); }
    // Builds the answer of /upload-url. A negative maxBytes leaves the field out, so slot() states
    // no limit, while slot(3) adds "maxBytes":3 before the closing brace.
    QByteArray slot(qint64 maxBytes = -1)
    {
        QByteArray s = "{\"uploadUrl\":\"" + server.baseUrl().toUtf8()
            + "/put/abc?sig=1\",\"path\":\"/media/abc.jpg\",\"contentType\":\"image/jpeg\"";
        if (maxBytes >= 0)
            s += ",\"maxBytes\":" + QByteArray::number(maxBytes);
        return s + "}";
    }
};

TEST_F(MediaHostTest, AbsoluteAddresses)
{
    EXPECT_EQ(host.absoluteUploadUrl("/media/a.jpg"), server.baseUrl() + "/media/a.jpg");
    EXPECT_EQ(host.absoluteUploadUrl("https://other.example/media/a.jpg"), "https://other.example/media/a.jpg");
}

TEST_F(MediaHostTest, StalenessTable)
{
    // Fresh means a numeric e more than 30 seconds ahead together with a non-empty s. With both
    // present, now + 30 is still stale and now + 31 is fresh; with an empty s even now + 31 is
    // stale. The order of the query fields and a leading host make no difference.
    const qint64 now = nowSeconds();
    const struct
    {
        QString url;
        bool stale;
    } cases[] = {
        {"/media/a.jpg", true},
        {"/media/a.jpg?e=" + QString::number(now + 600), true},
        {"/media/a.jpg?s=sig", true},
        {"/media/a.jpg?e=soon&s=sig", true},
        {"/media/a.jpg?e=" + QString::number(now + 30) + "&s=sig", true},
        {"/media/a.jpg?e=" + QString::number(now + 31) + "&s=sig", false},
        {"/media/a.jpg?v=3&e=" + QString::number(now + 31) + "&s=", true},
        {"https://api.example/media/a.jpg?e=" + QString::number(now + 3600) + "&s=x", false},
        {"https://api.example/media/a.jpg?e=" + QString::number(now - 1) + "&s=x", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host.mediaUrlStale(c.url), c.stale) << c.url.toStdString();
}

TEST_F(MediaHostTest, ResigningCutsToTheMediaPathAndNeedsAToken)
{
    // The answer holds two entries for the three addresses asked, and the result follows the
    // answer: its number 7 comes back as the text "7".
    server.route("POST", "/media-sign", Answer{200, "{\"paths\":[\"/media/a.jpg?e=9&s=new\",7]}"});
    const QStringList fresh = wait(
        host.resignMediaUrls({server.baseUrl() + "/media/a.jpg?v=2&e=1&s=old", "relative-thing", "/media/b.png"}));
    EXPECT_EQ(fresh, QStringList({"/media/a.jpg?e=9&s=new", "7"}));
    ASSERT_EQ(server.requests.size(), 1);
    const auto &request = server.requests.front();
    EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("content-type"), "application/json");
    // Scheme and host are cut from the first address but its old query stays. The entry that is no
    // media path is sent as it stands, so the order asked is the order sent.
    EXPECT_EQ(request.body, R"({"paths":["/media/a.jpg?v=2&e=1&s=old","relative-thing","/media/b.png"]})");

    token.clear();
    EXPECT_TRUE(wait(host.resignMediaUrls({"/media/a.jpg"})).isEmpty());
    // With no signature to be had, the caller gets back the address it passed in, not an empty
    // one.
    EXPECT_EQ(wait(host.freshMediaUrl("/media/a.jpg")), "/media/a.jpg");
    EXPECT_TRUE(wait(host.resignMediaUrls({})).isEmpty());
    EXPECT_EQ(server.requests.size(), 1); // nothing sent without a session
}

TEST_F(MediaHostTest, FreshAndPlayableAddresses)
{
    // With 600 seconds left and a signature this address is fresh, so it comes back without a
    // request.
    const QString fresh = "/media/a.jpg?e=" + QString::number(nowSeconds() + 600) + "&s=ok";
    EXPECT_EQ(wait(host.freshMediaUrl(fresh)), fresh);
    EXPECT_EQ(wait(host.freshMediaUrl("")), "");
    EXPECT_TRUE(server.requests.isEmpty());

    // The unsigned path is stale, so playableMediaUrl has it signed first and then puts the
    // server's base in front. The address on another host is returned unchanged.
    server.route("POST", "/media-sign", Answer{200, "{\"paths\":[\"/media/a.jpg?e=99&s=n\"]}"});
    EXPECT_EQ(wait(host.playableMediaUrl("/media/a.jpg")), server.baseUrl() + "/media/a.jpg?e=99&s=n");
    EXPECT_EQ(wait(host.playableMediaUrl("https://cdn.example/x.mp4")), "https://cdn.example/x.mp4");

    // An empty answer, a refusal or a malformed body leave the address as it was.
    for (const Answer &answer :
        {Answer{200, "{\"paths\":[]}"}, Answer{500, ""}, Answer{200, "[1]"}, Answer{200, "{\"paths\":\"x\"}"}}) {
        // Scripting the same method and path again replaces the previous answer, so each round
        // meets its own case.
        server.route("POST", "/media-sign", answer);
        EXPECT_EQ(wait(host.freshMediaUrl("/media/z.jpg")), "/media/z.jpg");
    }
}

TEST_F(MediaHostTest, UploadAnnouncesTheStrippedSizeAndPutsTheStrippedBytes)
{
    const QByteArray plain = encodedImage(8, 8);
    // The same picture with a location segment after the start marker.
    const QByteArray exif = "Exif\0\0GPS-location-here"_qba;
    // Bytes 0 and 1 are the JPEG start marker; the segment goes right behind them and the rest of
    // the picture follows. The _qba literal keeps the zero bytes inside it, so the payload is 23
    // bytes long.
    QByteArray tagged = plain.left(2);
    tagged += char(0xFF);
    tagged += char(0xE1);
    // A JPEG segment length is big-endian and counts its own two bytes: 23 + 2 = 25, written as
    // 0x00 0x19. With a wrong length the segment could not be skipped cleanly.
    tagged += char((exif.size() + 2) >> 8);
    tagged += char((exif.size() + 2) & 0xFF);
    tagged += exif + plain.mid(2);

    server.route("POST", "/upload-url", Answer{200, slot()});
    server.route("PUT", "/put/abc", Answer{201, ""});
    const auto result = wait(host.uploadBytes(tagged, "JPG"));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(*result.value, "/media/abc.jpg");
    ASSERT_EQ(server.requests.size(), 2);
    // The size must be the one after stripping, since it has to match the body of the PUT. The
    // extension is passed on in the caller's capitals.
    EXPECT_EQ(server.requests[0].body, "{\"ext\":\"JPG\",\"size\":" + QByteArray::number(plain.size()) + "}");
    EXPECT_EQ(server.requests[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(server.requests[1].target, "/put/abc?sig=1");
    EXPECT_EQ(server.requests[1].header("content-type"), "image/jpeg");
    EXPECT_EQ(server.requests[1].body, plain);
    EXPECT_FALSE(server.requests[1].body.contains("GPS"));
}

TEST_F(MediaHostTest, UploadRefusals)
{
    // Nothing to send, or a picture whose metadata cannot be removed: no request at all.
    EXPECT_EQ(wait(host.uploadBytes({}, "jpg")).status, Status::InvalidInput);
    EXPECT_EQ(wait(host.uploadBytes("\xFF\xD8not a picture", "jpg")).status, Status::InvalidInput);
    EXPECT_TRUE(server.requests.isEmpty());

    // A slot that takes fewer bytes than we have: no PUT.
    server.route("POST", "/upload-url", Answer{200, slot(3)});
    // Five bytes against a limit of three: the slot is asked for, then the upload stops.
    EXPECT_FALSE(wait(host.uploadBytes("12345", "bin")).ok());
    EXPECT_EQ(server.count("PUT", "/put/abc"), 0);

    // A slot without its path, a refused slot, a refused PUT.
    server.route("POST", "/upload-url", Answer{200, "{\"uploadUrl\":\"x\",\"contentType\":\"y\"}"});
    EXPECT_FALSE(wait(host.uploadBytes("12345", "bin")).ok());
    server.route("POST", "/upload-url", Answer{403, ""});
    // The code in the result is the HTTP status of the step that was refused, here the slot
    // request and further down the PUT.
    EXPECT_EQ(wait(host.uploadBytes("12345", "bin")).code, 403);
    // A limit equal to the size is accepted: five bytes fit slot(5), so the PUT is sent and its
    // 500 is what comes back.
    server.route("POST", "/upload-url", Answer{200, slot(5)});
    server.route("PUT", "/put/abc", Answer{500, ""});
    EXPECT_EQ(wait(host.uploadBytes("12345", "bin")).code, 500);

    // Without a token the request still goes, without the header.
    token.clear();
    // The slot route from above still stands; only the PUT now succeeds.
    server.route("PUT", "/put/abc", Answer{200, ""});
    EXPECT_TRUE(wait(host.uploadBytes("12345", "bin")).ok());
    EXPECT_TRUE(server.requests.back().header("authorization").isEmpty());
    // Requests of the earlier cases are still in the list, so this upload's pair is found from the
    // end: the PUT last, its slot request just before.
    EXPECT_TRUE(server.requests[server.requests.size() - 2].header("authorization").isEmpty());
}

TEST_F(MediaHostTest, ProgressRunsFromTwoHundredthsToOneOverSlices)
{
    // 204800 bytes make three slices of 65536 and a last one of 8192.
    const QByteArray bytes(200 * 1024, 'x');
    server.route("POST", "/upload-url", Answer{200, slot()});
    server.route("PUT", "/put/abc", Answer{200, ""});
    QList<double> progress;
    const auto result = wait(host.uploadBytesProgress(
        bytes, std::make_shared<services::UploadCancel>(), "bin", [&](double p) { progress.push_back(p); }));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(server.requests.back().body, bytes);
    EXPECT_EQ(server.requests.back().header("content-length"), QByteArray::number(bytes.size()));
    // 0.02, four slices (three of 64 KiB, one shorter) mapped into 0.03..0.98, then 1.0.
    ASSERT_EQ(progress.size(), 6);
    EXPECT_DOUBLE_EQ(progress.front(), 0.02);
    // The first slice is 65536 / 204800 = 0.32 of the bytes, which gives 0.03 + 0.95 * 0.32 =
    // 0.334.
    EXPECT_NEAR(progress[1], 0.03 + 0.95 * 65536.0 / bytes.size(), 1e-9);
    // With all bytes handed over the mapping ends at 0.03 + 0.95 = 0.98, so 1.0 is left for an
    // upload that has succeeded.
    EXPECT_NEAR(progress[4], 0.98, 1e-9);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(MediaHostTest, ARefusedExtensionIsRetriedOnceAsBin)
{
    // The answer depends on the body: the quoted "bin" matches the extension's JSON value, and any
    // other extension is refused with 400.
    server.route("POST", "/upload-url", [&](const HttpsScriptServer::Request &r) {
        return r.body.contains("\"bin\"") ? Answer{200, slot()} : Answer{400, ""};
    });
    server.route("PUT", "/put/abc", Answer{200, ""});
    QList<double> progress;
    // A null cancel handle is accepted and simply means the upload cannot be cancelled.
    const auto result
        = wait(host.uploadBytesProgress("heic-bytes", nullptr, "heic", [&](double p) { progress.push_back(p); }));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(server.count("POST", "/upload-url"), 2);
    EXPECT_EQ(server.requests[0].body, R"({"ext":"heic","size":10})");
    EXPECT_EQ(server.requests[1].body, R"({"ext":"bin","size":10})");
    // Each attempt reports 0.02 anew, so a listener sees the starting value twice when the
    // extension is retried.
    EXPECT_EQ(progress.count(0.02), 2);

    // "BIN" is already bin: one request, no retry.
    server.requests.clear();
    server.route("POST", "/upload-url", Answer{400, ""});
    // An empty progress callback is allowed as well.
    EXPECT_EQ(wait(host.uploadBytesProgress("x", nullptr, "BIN", {})).code, 400);
    EXPECT_EQ(server.count("POST", "/upload-url"), 1);
}

TEST_F(MediaHostTest, CancellingStopsTheUploadWithoutReachingOne)
{
    auto cancel = std::make_shared<services::UploadCancel>();
    cancel->cancel();
    // A handle cancelled beforehand ends the call before even the slot is asked for.
    EXPECT_EQ(wait(host.uploadBytesProgress("x", cancel, "bin", {})).status, Status::Cancelled);
    EXPECT_TRUE(server.requests.isEmpty());

    server.route("POST", "/upload-url", Answer{200, slot()});
    server.route("PUT", "/put/abc", Answer{200, ""});
    cancel = std::make_shared<services::UploadCancel>();
    QList<double> progress;
    // 1 MiB is 16 slices. The opening 0.02 does not trigger the cancel; the first slice does, at
    // 0.03 + 0.95 / 16 = 0.089. The handle is cancelled from inside the callback, so the upload
    // has to notice it between slices.
    const auto result = wait(host.uploadBytesProgress(QByteArray(1024 * 1024, 'y'), cancel, "bin", [&](double p) {
        progress.push_back(p);
        if (p > 0.03)
            cancel->cancel(); // after the first slice
    }));
    EXPECT_EQ(result.status, Status::Cancelled);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_FALSE(progress.contains(1.0));
    // Two slices come to 0.149 and three to 0.208, so the bound lets at most one more slice be
    // reported after the cancel.
    EXPECT_LT(progress.back(), 0.2);
}

TEST_F(MediaHostTest, OversizeAtTheLimitEdge)
{
    model::MediaFile file;
    // The limit itself still passes; one byte more is oversize.
    file.size = services::kUploadLimitBytes;
    EXPECT_FALSE(services::isOversizeUpload(file));
    file.size += 1;
    EXPECT_TRUE(services::isOversizeUpload(file));
    // With size at zero only the bytes held in memory remain to be measured, and sixteen are far
    // from the limit.
    file.size = 0;
    file.bytes = QByteArray(16, 'a');
    EXPECT_FALSE(services::isOversizeUpload(file));
}

TEST_F(MediaHostTest, UploadFileReadsTheFile)
{
    server.route("POST", "/upload-url", Answer{200, slot()});
    server.route("PUT", "/put/abc", Answer{200, ""});
    EXPECT_FALSE(wait(host.uploadFile("/nonexistent/file.bin", "bin")).ok());
    QTemporaryDir dir;
    QFile empty(dir.filePath("empty.bin"));
    // Opening for writing creates the file, and closing it at once leaves it with no content. Like
    // the missing file it must fail before any request.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(wait(host.uploadFile(empty.fileName(), "bin")).ok());
    EXPECT_TRUE(server.requests.isEmpty());

    QFile file(dir.filePath("doc.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("document");
    // Closing flushes the buffered text to disk, without which uploadFile could read an empty
    // file.
    file.close();
    EXPECT_EQ(wait(host.uploadFile(file.fileName(), "bin")).value, QString("/media/abc.jpg"));
    EXPECT_EQ(server.requests.back().body, "document");
}

} // namespace
