// Every client of the service host against two local HTTPS hosts that both hold a trusted certificate: the
// service, and another host a redirect may point at. Nothing a client sends may reach the other host, and
// nothing it answers may come back as the service's.
#include "services/e2ee/E2eeDirectoryHttp.h"
#include "services/gifs/KlipyService.h"
#include "services/http/HttpsEndpoint.h"
#include "services/media/MediaCache.h"
#include "services/media/MediaHost.h"
#include "services/transcription/ServerTranscriber.h"

#include "support/HttpsScriptServer.h"
#include "support/Wait.h"
#include "util/ServiceHost.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace services;
using Answer = HttpsScriptServer::Answer;

namespace {

// Scheme, host and port must all agree, a subdomain is another host, and a user name in the
// address rules it out. A relative address has no origin of its own and does not match.
TEST(OriginPolicy, SameOriginTable)
{
    const struct
    {
        const char *url;
        const char *origin;
        bool same;
    } cases[] = {
        {"https://api.test/media/a.jpg", "https://api.test", true},
        {"https://API.test:443/x", "https://api.test", true}, // the scheme's own port, any case
        {"https://api.test:8443/x", "https://api.test", false},
        {"http://api.test/x", "https://api.test", false},
        {"https://cdn.api.test/x", "https://api.test", false},
        {"https://user:pw@api.test/x", "https://api.test", false},
        {"https://127.0.0.1:5001/x", "https://127.0.0.1:5000", false},
        {"/media/a.jpg", "https://api.test", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameOrigin(QUrl(c.url), QUrl(c.origin)), c.same) << c.url;

    // The upload itself goes out only over https (plain http only to this computer in a local-service build).
    EXPECT_TRUE(isUploadAddress(QUrl("https://bucket.storage.test/put/abc?sig=1")));
    // Unlike the origin check, this one accepts a foreign host, but the address must be absolute,
    // use https and carry no user name.
    EXPECT_FALSE(isUploadAddress(QUrl("http://bucket.storage.test/put/abc")));
    EXPECT_FALSE(isUploadAddress(QUrl("ftp://bucket.storage.test/put/abc")));
    EXPECT_FALSE(isUploadAddress(QUrl("https://user@bucket.storage.test/put/abc")));
    EXPECT_FALSE(isUploadAddress(QUrl("/put/abc")));
    // The expected value is taken from the build itself, so the line holds in both kinds of build.
    EXPECT_EQ(isUploadAddress(QUrl("http://127.0.0.1:9/put/abc")), util::isLocalServiceBuild());
}

// Two HTTPS servers and the settings for clients of the first. A test routes answers on the
// service, runs a client and then looks at what each server recorded.
class OriginPolicyTest : public ::testing::Test
{
protected:
    OriginPolicyTest()
    {
        ssl = service.clientSsl();
        // Clients trust both certificates on purpose. With only the service's, a redirect that was
        // wrongly followed would die in the handshake, and the tests would pass without the
        // redirect rule being at work.
        ssl.setCaCertificates(service.clientSsl().caCertificates() + other.clientSsl().caCertificates());
        // Both answers are ones a client could take for a success, so following the redirect would
        // show in its result as well as in the request list.
        other.route("GET", "/elsewhere", Answer{200, "other host's bytes", "application/octet-stream"});
        other.route("POST", "/elsewhere", Answer{200, "{\"paths\":[\"x\"]}"});
    }

    HttpsEndpoint endpoint()
    {
        HttpsEndpoint ep;
        // Held as a pointer, so clients built from this endpoint must be gone before the fixture
        // is. The tests keep them as locals.
        ep.network = &network;
        ep.baseUrl = service.baseUrl();
        ep.token = [] { return QStringLiteral("secret-token"); };
        ep.ssl = ssl;
        return ep;
    }
    // The fields are positional: after the content type the answer is neither held back nor
    // without a length, and the redirect's target comes last.
    Answer redirect(int status, const QByteArray &to) { return Answer{status, "", "text/plain", false, true, -1, to}; }

    HttpsScriptServer service;
    HttpsScriptServer other{"other.test"};
    QSslConfiguration ssl;
    QNetworkAccessManager network;
    QTemporaryDir root;
};

// Each client in turn meets a redirect to the other host. It must report failure after asking the
// service's redirecting path exactly once, and the other host must see no request.
TEST_F(OriginPolicyTest, NoClientFollowsARedirectOffTheServiceOrigin)
{
    const QByteArray away = other.baseUrl().toUtf8() + "/elsewhere";
    MediaHost host(endpoint());
    auto store = std::make_shared<MediaStore>(root.path() + "/media");
    MediaCache cache(host, store);
    KlipyService gifs(endpoint());
    E2eeDirectoryHttp directory(
        network, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("secret-token"); },
        service.baseUrl());
    // This client and the transcriber are not built from an HttpsEndpoint, so they get the shared
    // TLS settings by hand.
    directory.setSslConfiguration(ssl);
    ServerTranscriber transcriber(
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("secret-token"); }, service.baseUrl());
    transcriber.setSslConfiguration(ssl);

    const struct
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        // The POST cases use 307 because that redirect repeats the method and the body, so a
        // client that followed it would hand the request's content to the other host.
        int status;
        std::function<bool()> run; // true when the client reports success
    } cases[] = {
        {"media file", "GET", "/media/a.jpg", 302, [&] { return wait(cache.bytes("/media/a.jpg")).ok(); }},
        {"media file, kept", "GET", "/media/b.jpg", 307, [&] { return wait(cache.bytes("/media/b.jpg")).ok(); }},
        {"re-signing", "POST", "/media-sign", 307,
            [&] { return !wait(host.resignMediaUrls({"/media/a.jpg"})).isEmpty(); }},
        {"upload slot", "POST", "/upload-url", 307, [&] { return wait(host.uploadBytes("12345", "bin")).ok(); }},
        {"GIF search", "GET", "/gifs/search", 302, [&] { return wait(gifs.search("cat", 1)).ok(); }},
        {"device directory", "GET", "/e2ee-devices", 302, [&] { return !wait(directory.listDevices("u1")).isEmpty(); }},
        {"transcription", "POST", "/transcribe", 307,
            [&] {
                // The transcript arrives through the callback, so a single delta counts as
                // success. The assignment also supplies the callback's return value.
                bool got = false;
                model::VoiceData voice;
                voice.url = QStringLiteral("/media/v.m4a");
                wait(transcriber.transcribe(voice, [&](const TranscriptDelta &) { return got = true; }));
                return got;
            }},
    };
    for (const auto &c : cases) {
        service.route(c.method, c.path, redirect(c.status, away));
        // An unsigned media address is signed before it is fetched, so the earlier cases asked the signing path too.
        const int before = service.count(c.method, c.path);
        EXPECT_FALSE(c.run()) << c.name;
        EXPECT_EQ(service.count(c.method, c.path) - before, 1) << c.name;
        // This list is not emptied between cases, so one stray request fails the later cases too;
        // the first name reported is the one to look at.
        EXPECT_TRUE(other.requests.isEmpty()) << c.name << ": the other host was asked";
    }
    EXPECT_TRUE(store->listCachedMedia().isEmpty()); // nothing of another host stored under the service's key
}

TEST_F(OriginPolicyTest, ARedirectWithinTheOriginIsFollowed)
{
    MediaHost host(endpoint());
    auto store = std::make_shared<MediaStore>(root.path() + "/media");
    MediaCache cache(host, store);
    // The target is a full address, but its scheme, host and port are the service's, which is what
    // allows the client to follow it.
    service.route("GET", "/media/old.jpg", redirect(302, service.baseUrl().toUtf8() + "/media/new.jpg"));
    service.route("GET", "/media/new.jpg", Answer{200, "picture", "image/jpeg"});
    const auto result = wait(cache.bytes("/media/old.jpg"));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(*result.value, "picture");
    // The last request is the one for new.jpg, after the redirect.
    EXPECT_EQ(service.requests.back().header("authorization"), QByteArray()); // media GETs carry no token
}

TEST_F(OriginPolicyTest, AnUploadSlotOutsideHttpsIsNeverUsed)
{
    MediaHost host(endpoint());
    const QByteArray plain = "http://" + QByteArray::number(other.serverPort()) + ".example.test/put/abc";
    service.route("POST", "/upload-url",
        Answer{200, R"({"uploadUrl":")" + plain + R"(","path":"/media/abc.bin","contentType":"application/x"})"});
    const auto result = wait(host.uploadBytes("12345", "bin"));
    // The service did hand out a slot, so the refusal is about the slot's address, and neither
    // server sees a PUT.
    EXPECT_EQ(result.status, Status::Refused);
    EXPECT_EQ(service.count("PUT", "/put/abc"), 0);
    EXPECT_TRUE(other.requests.isEmpty());

    // The same slot over https is used.
    const QByteArray secure = other.baseUrl().toUtf8() + "/put/abc";
    // Takes the place of the earlier answer for this path. The slot now lies on the other host,
    // which is allowed here although a redirect there is not: the service named it in its own
    // answer.
    service.route("POST", "/upload-url",
        Answer{200, R"({"uploadUrl":")" + secure + R"(","path":"/media/abc.bin","contentType":"application/x"})"});
    other.route("PUT", "/put/abc", Answer{200, ""});
    EXPECT_TRUE(wait(host.uploadBytes("12345", "bin")).ok());
    ASSERT_EQ(other.count("PUT", "/put/abc"), 1);
    EXPECT_TRUE(other.requests.back().header("authorization").isEmpty()); // the token stays with the service
}

TEST_F(OriginPolicyTest, DownloadsEndAtTheirSizeCapAndWhenTheyStall)
{
    HttpsEndpoint ep = endpoint();
    // The cap is inclusive: the first row's 1000 bytes pass.
    ep.maxDownloadBytes = 1000;
    // Ends the last row, whose answer the server holds back until release() is called.
    ep.transferTimeoutMs = 500;
    MediaHost host(ep);
    auto store = std::make_shared<MediaStore>(root.path() + "/media");
    MediaCache cache(host, store);
    const QByteArray big(5000, 'x');
    // The 5000-byte body is tried with and without an announced length. The second form can only
    // be stopped by counting bytes as they arrive, so a check of the header alone would not pass.
    const struct
    {
        const char *name;
        Answer answer;
        bool ok;
    } cases[] = {
        {"within the cap", Answer{200, QByteArray(1000, 'y'), "image/jpeg"}, true},
        {"announced above the cap", Answer{200, big, "image/jpeg"}, false},
        {"no length, runs past the cap", Answer{200, big, "image/jpeg", false, false}, false},
        {"never answers", Answer{200, "late", "image/jpeg", true}, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each row gets its own name, f1 to f4, so a file stored by one row cannot answer the
        // next.
        const QByteArray path = "/media/f" + QByteArray::number(++n) + ".jpg";
        service.route("GET", path, c.answer);
        EXPECT_EQ(wait(cache.bytes(QString::fromLatin1(path))).ok(), c.ok) << c.name;
    }
    // Lets go of the answer still held for the last row, after its client has given up.
    service.release();
    EXPECT_EQ(store->listCachedMedia().size(), 1); // only the file within the cap was stored
}

} // namespace
