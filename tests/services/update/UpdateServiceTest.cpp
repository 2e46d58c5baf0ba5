/*
 * Checks the update service against a scripted HTTPS server, a manually advanced clock and a
 * signing key generated for each fixture. The usual path builds a manifest, signs the payload text
 * the service itself derives from it, publishes it on one route and awaits a check, after which
 * the tests look at the offer, the recorded requests and the opened addresses. Nothing reaches a
 * real browser, because the opener only appends to a list. The running version is fixed at
 * 0.23.57, so every verdict about newer or older is relative to that.
 */
#include "services/update/UpdateService.h"

#include "support/HttpsScriptServer.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>

using namespace services;
using Answer = HttpsScriptServer::Answer;
using Json = nlohmann::ordered_json;

namespace {

// A release signing key made for the test.
struct SigningKey
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free};
    QByteArray publicKey() const
    {
        QByteArray raw(32, 0);
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // The digest argument stays null because Ed25519 does its own hashing and OpenSSL refuses
        // a separate digest for it.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        QByteArray sig(64, 0);
        size_t size = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &size,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        return sig;
    }
};

// Has the shape of a SHA-256 in lower-case hex, 64 characters; no file is hashed here, so only the
// shape matters.
const std::string kSha(64, 'a');

class UpdateServiceTest : public ::testing::Test
{
protected:
    HttpsScriptServer server;
    QNetworkAccessManager network;
    util::ManualClock clock;
    SigningKey signer;
    QList<QUrl> opened;
    bool busy = false;
    // Must stay the last field: make() reads the server, network, clock and signer, and fields are
    // initialised in declaration order. Destruction runs in reverse, so the service goes away
    // before the clock and network it points to.
    std::unique_ptr<UpdateService> updates = make();

    std::unique_ptr<UpdateService> make()
    {
        UpdateService::Options options;
        options.endpoint.network = &network;
        options.endpoint.baseUrl = server.baseUrl();
        options.endpoint.ssl = server.clientSsl();
        options.endpoint.token = [] { return QStringLiteral("secret-token"); };
        options.endpoint.clock = &clock;
        options.serviceHost = "api.talvik.chat";
        options.publicKey = signer.publicKey();
        options.runningVersion = "0.23.57";
        options.openUrl = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        auto service = std::make_unique<UpdateService>(options);
        service->setIsBusy([this] { return busy; });
        return service;
    }

    Json manifest(const std::string &version = "0.24.0") const
    {
        return {{"version", version}, {"windows", "https://api.talvik.chat/releases/ZelmorSetup-" + version + ".exe"},
            {"windowsSha256", kSha}, {"android", "https://api.talvik.chat/releases/zelmor.apk"},
            {"androidSha256", std::string(64, 'b')}};
    }
    // The signature covers the payload text and not the JSON dump, so it doesn't depend on how the
    // JSON is laid out. The parameter is a copy, which leaves the caller's manifest unsigned.
    Json signedManifest(Json m) const
    {
        m["sig"] = signer.sign(UpdateService::updateManifestPayload(m).toUtf8()).toBase64().toStdString();
        return m;
    }
    void serve(const Json &m, int status = 200)
    {
        server.route("GET", "/releases/latest.json", Answer{status, QByteArray::fromStdString(m.dump())});
    }
};

TEST_F(UpdateServiceTest, NewerVersions)
{
    // Versions compare part by part with 0.23.57. For example, 0.24 wins on its second part, while
    // 0.23 loses because its absent third part doesn't beat 57. A fourth part adds nothing, spaces
    // around parts are ignored, and an empty or non-numeric version doesn't count as newer.
    const struct
    {
        const char *version;
        bool newer;
    } cases[] = {{"0.23.58", true}, {"0.24", true}, {"1", true}, {"0.23.57", false}, {"0.23.57.9", false},
        {"0.23", false}, {"0.23.x", false}, {" 0 . 24 ", true}, {"", false}, {"0.22.99", false}};
    for (const auto &c : cases)
        EXPECT_EQ(updates->isNewer(c.version), c.newer) << c.version;
}

TEST_F(UpdateServiceTest, ManifestRefusals)
{
    const auto info = updates->verifiedUpdate(signedManifest(manifest()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "0.24.0");
    EXPECT_EQ(info->windows, "https://api.talvik.chat/releases/ZelmorSetup-0.24.0.exe");
    EXPECT_EQ(info->windowsSha256, QString::fromStdString(kSha));

    // Each row is signed after its change, so the signature is valid and the refusal must come
    // from the value itself. The line-break rows guard against a pattern whose end anchor also
    // matches before a final newline.
    const struct
    {
        const char *name;
        const char *key;
        Json value;
    } signedBad[] = {
        {"plain http", "windows", "http://api.talvik.chat/releases/a.exe"},
        {"another host", "windows", "https://evil.example/releases/a.exe"},
        {"explicit port", "windows", "https://api.talvik.chat:443/releases/a.exe"},
        {"user information", "windows", "https://me@api.talvik.chat/releases/a.exe"},
        {"path outside releases", "windows", "https://api.talvik.chat/downloads/a.exe"},
        {"upper-case digest", "windowsSha256", std::string(64, 'A')},
        {"short digest", "windowsSha256", std::string(63, 'a')},
        {"digest with a line break after it", "windowsSha256", kSha + "\n"},
        {"android digest with a line break after it", "androidSha256", std::string(64, 'b') + "\n"},
        {"bad android address", "android", "https://api.talvik.chat/apk"},
        {"bad android digest", "androidSha256", 7},
    };
    for (const auto &c : signedBad) {
        Json m = manifest();
        m[c.key] = c.value;
        EXPECT_FALSE(updates->verifiedUpdate(signedManifest(m))) << c.name;
    }

    // Any of the five values changed after signing.
    for (const char *key : {"version", "windows", "windowsSha256", "android", "androidSha256"}) {
        Json m = signedManifest(manifest());
        m[key] = key == std::string("version") ? "9.9.9" : m[key].get<std::string>() + "x";
        // A digest with an extra letter would fail on its length alone, so it's swapped for a
        // well-formed one and only the signature can give the change away.
        if (std::string(key).find("Sha") != std::string::npos)
            m[key] = std::string(64, 'c');
        EXPECT_FALSE(updates->verifiedUpdate(m)) << key;
    }

    Json bad = signedManifest(manifest());
    QByteArray sig = QByteArray::fromBase64(QByteArray::fromStdString(bad["sig"].get<std::string>()));
    // One flipped bit keeps the length and the base64 form valid, so the signature check itself
    // has to fail.
    sig[5] = char(sig[5] ^ 1);
    bad["sig"] = sig.toBase64().toStdString();
    EXPECT_FALSE(updates->verifiedUpdate(bad)) << "bad signature";
    bad["sig"] = "not base64 !!";
    EXPECT_FALSE(updates->verifiedUpdate(bad));
    bad.erase("sig");
    EXPECT_FALSE(updates->verifiedUpdate(bad));

    // Another key signed it.
    SigningKey other;
    Json foreign = manifest();
    foreign["sig"] = other.sign(UpdateService::updateManifestPayload(foreign).toUtf8()).toBase64().toStdString();
    EXPECT_FALSE(updates->verifiedUpdate(foreign));
}

TEST_F(UpdateServiceTest, PayloadLines)
{
    Json m = manifest("1.2.3");
    m["android"] = 5; // not a text: an empty line
    m.erase("androidSha256");
    // The payload is a header and five values joined by line breaks, with no break after the last.
    // A missing or non-text value still keeps its empty line, so later values can't shift into its
    // place: here the two android values leave the text ending in two breaks after the digest.
    EXPECT_EQ(UpdateService::updateManifestPayload(m),
        "ZelmorManifest/1\n1.2.3\nhttps://api.talvik.chat/releases/ZelmorSetup-1.2.3.exe\n"
            + QString::fromStdString(kSha) + "\n\n");
}

TEST_F(UpdateServiceTest, ANewerReleaseIsOfferedAndOpensOnlyOnTheUsersClick)
{
    serve(signedManifest(manifest()));
    busy = true;
    wait(updates->checkOnce());
    ASSERT_TRUE(updates->available());
    EXPECT_FALSE(server.requests.front().headers.contains("authorization")); // no token for the manifest

    // Time passes while busy, after busy ends and after another check, giving a timer that opened
    // the browser by itself a chance to show up.
    clock.advance(2000);
    clock.advance(3000);
    busy = false;
    clock.advance(3000);
    wait(updates->recheck());
    clock.advance(10000);
    EXPECT_TRUE(opened.isEmpty()); // the browser never opens by itself
    EXPECT_TRUE(updates->available()); // the offer stays on screen

    EXPECT_TRUE(updates->apply()); // the banner's button
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl("https://api.talvik.chat/releases/ZelmorSetup-0.24.0.exe"));
}

TEST_F(UpdateServiceTest, DismissingStopsTheWaitUntilAManualCheck)
{
    serve(signedManifest(manifest()));
    busy = true;
    wait(updates->poll());
    clock.advance(2000);
    updates->dismiss();
    EXPECT_FALSE(updates->available());
    busy = false;
    clock.advance(10000);
    EXPECT_TRUE(opened.isEmpty());

    wait(updates->poll());
    EXPECT_FALSE(updates->available());
    EXPECT_EQ(server.requests.size(), 1); // a dismissed offer is not even polled

    wait(updates->recheck());
    EXPECT_TRUE(updates->available());
    clock.advance(2000);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateServiceTest, FailuresKeepTheOfferAndNotNewerClearsIt)
{
    serve(signedManifest(manifest()));
    wait(updates->recheck());
    ASSERT_TRUE(updates->available());
    // A server error, a body that isn't JSON and JSON that isn't an object are three failures that
    // say nothing about the release, so the earlier offer survives each.
    for (const Answer &answer : {Answer{503, "{}"}, Answer{200, "not json"}, Answer{200, "[1]"}}) {
        server.route("GET", "/releases/latest.json", answer);
        wait(updates->recheck());
        EXPECT_TRUE(updates->available());
    }
    serve(signedManifest(manifest("0.23.57")));
    wait(updates->recheck());
    EXPECT_FALSE(updates->available());
    serve(manifest("0.30.0")); // unsigned
    wait(updates->recheck());
    EXPECT_FALSE(updates->available());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateServiceTest, ASilentHostTimesOutAfterTenSeconds)
{
    Answer held{200, "{}"};
    held.hold = true;
    server.route("GET", "/releases/latest.json", held);
    bool done = false;
    // The closure outlives its task (a coroutine reads its captures through it).
    const auto recheck = [&]() -> QCoro::Task<> {
        co_await updates->recheck();
        done = true;
    };
    auto task = recheck();
    QEventLoop loop;
    QObject::connect(&server, &HttpsScriptServer::requestArrived, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // The request may have arrived before the loop was connected, in which case quit would never
    // come from it; otherwise the timer limits the wait to ten real seconds.
    if (server.held() == 0)
        loop.exec();
    ASSERT_EQ(server.held(), 1);
    EXPECT_TRUE(updates->checking());
    wait(updates->recheck()); // overlapping checks are skipped
    EXPECT_EQ(server.requests.size(), 1);
    // Only the manual clock moves, so the ten-second limit is reached without waiting for it.
    clock.advance(10000);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(updates->checking());
    EXPECT_FALSE(updates->available());
}

TEST_F(UpdateServiceTest, ChecksEveryTenMinutesAndOnResume)
{
    serve(signedManifest(manifest("0.23.57")));
    wait(updates->checkOnce());
    wait(updates->checkOnce());
    EXPECT_EQ(server.requests.size(), 1);
    clock.advance(600000);
    EXPECT_TRUE(updates->checking());
    // Both conditions are needed: the server counts a request before the service has handled its
    // answer.
    ASSERT_TRUE(spinUntil([&] { return server.requests.size() == 2 && !updates->checking(); }));
    updates->onResumed();
    ASSERT_TRUE(spinUntil([&] { return server.requests.size() == 3 && !updates->checking(); }));
    EXPECT_EQ(server.requests.size(), 3);
}

} // namespace
