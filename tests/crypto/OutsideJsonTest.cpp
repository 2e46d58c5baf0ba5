// Every JSON reader of the encryption layer takes text from peers or storage: nesting past the limit is
// refused with the reader's own "nothing or a failure" result, and never reaches a recursive copy or write.
#include "crypto/AccountBackup.h"
#include "crypto/CryptoError.h"
#include "crypto/E2eeEnvelope.h"
#include "crypto/E2eeInner.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/E2eeService.h"
#include "crypto/Primitives.h"
#include "crypto/RatchetState.h"
#include "crypto/X3dh.h"

#include "MemoryKeyStore.h"
#include "TestSender.h"
#include "support/Wait.h"
#include "util/JsonText.h"

#include <gtest/gtest.h>

#include <functional>

using crypto::Primitives;
using Json = nlohmann::ordered_json;

namespace {

// A JSON value `depth` levels deep (0 is a plain number).
std::string deep(int depth)
{
    return std::string(size_t(depth), '[') + "0" + std::string(size_t(depth), ']');
}

QString wrapEnvelope(const std::string &json)
{
    return crypto::E2eeEnvelope::prefix() + QString::fromLatin1(QByteArray::fromStdString(json).toBase64());
}

// A ratchet message of a live session with an extra member nested `depth` levels in all.
struct Session
{
    crypto::KeyPair identityDh = Primitives::newX25519KeyPair();
    crypto::KeyPair spk = Primitives::newX25519KeyPair();
    TestSender sender;
    crypto::RatchetState receiver;

    Session()
    {
        const Json header = sender.initiate(identityDh.publicKey, spk.publicKey);
        const auto ek = *Primitives::fromBase64(QString::fromStdString(header["ek"].get<std::string>()));
        const auto ikd = *Primitives::fromBase64(QString::fromStdString(header["ikd"].get<std::string>()));
        receiver = crypto::RatchetState::responder(crypto::X3dh::respond(ek, ikd, identityDh, std::nullopt, spk), spk);
    }

    // Accepted means the parser let it through and the authentication judged it (the extra member is not
    // part of what the sender sealed, so it fails there).
    bool accepts(int depth)
    {
        std::string message = sender.encrypt("x").toStdString();
        message.insert(1, "\"x\":" + deep(depth - 1) + ",");
        const std::string before = receiver.toJson().dump();
        try {
            receiver.decrypt(QString::fromStdString(message));
        } catch (const crypto::CryptoError &e) {
            EXPECT_EQ(receiver.toJson().dump(), before);
            return std::string(e.what()) != "ratchet: message is not a JSON object";
        }
        return true;
    }
};

TEST(OutsideJsonTest, NestingDepthTable)
{
    const QByteArray key = Primitives::randomBytes(32);
    Session session;
    struct Reader
    {
        const char *name;
        std::function<bool(int depth)> accepts;
    };
    const Reader readers[] = {
        {"envelope",
            [](int depth) {
                return crypto::E2eeEnvelope::parse(wrapEnvelope("{\"m\":\"x\",\"p\":" + deep(depth - 1) + "}"))
                    .has_value();
            }},
        {"fan-out sender",
            [](int depth) {
                return crypto::E2eeEnvelope::fanoutFromUser(
                    wrapEnvelope(R"({"v":2,"from":{"u":"a","d":"b"},"p":)" + deep(depth - 1) + "}"))
                    .has_value();
            }},
        {"ratchet message", [&session](int depth) { return session.accepts(depth); }},
        {"inner payload",
            [](int depth) {
                const QString text = QStringLiteral("e2j:{\"b\":\"body\",\"p\":{\"q\":\"?\",\"o\":%1}}")
                                         .arg(QString::fromStdString(deep(depth - 2)));
                return crypto::E2eeInner::decode(text).text == QStringLiteral("body");
            }},
        {"vault blob",
            [&key](int depth) {
                const QByteArray plain = QByteArray::fromStdString("{\"x\":" + deep(depth - 1) + "}");
                return crypto::AccountBackup::openJson(key, crypto::AccountBackup::seal(key, plain)).has_value();
            }},
        {"vault key record",
            [&key](int depth) {
                const std::string record = "{\"uid\":\"u\",\"k\":\"" + Primitives::toBase64(key).toStdString()
                    + "\",\"x\":" + deep(depth - 1) + "}";
                return crypto::AccountBackup::keyFromRecord(QString::fromStdString(record), QStringLiteral("u"))
                    .has_value();
            }},
        {"session index",
            [](int depth) {
                auto *store = new MemoryKeyStore;
                crypto::E2eeKeyManager keys{std::unique_ptr<crypto::KeyStore>(store)};
                store->items.insert(
                    QStringLiteral("e2ee.sess.peers"), QString::fromStdString("[\"peer\"," + deep(depth - 1) + "]"));
                // saving another session reads the index first; an unreadable one counts as empty
                const auto spk = Primitives::x25519FromSeed(QByteArray(32, '\x07'));
                wait(keys.saveSession(QStringLiteral("new"), crypto::RatchetState::responder(QByteArray(32, 1), spk)));
                return store->items.value(QStringLiteral("e2ee.sess.peers")).startsWith(QStringLiteral("[\"peer\""));
            }},
        {"stored session",
            [](int depth) {
                auto *store = new MemoryKeyStore;
                crypto::E2eeKeyManager keys{std::unique_ptr<crypto::KeyStore>(store)};
                store->items.insert(QStringLiteral("e2ee.sess.peer"), QString::fromStdString(deep(depth)));
                try {
                    wait(keys.loadSession(QStringLiteral("peer")));
                } catch (const crypto::CryptoError &e) {
                    return std::string(e.what()) != "keys: stored session is not JSON";
                }
                return true;
            }},
    };
    const std::pair<int, bool> depths[]
        = {{2, true}, {util::kJsonMaxDepth, true}, {util::kJsonMaxDepth + 1, false}, {20000, false}};
    for (const Reader &reader : readers) {
        for (const auto &[depth, accepted] : depths)
            EXPECT_EQ(reader.accepts(depth), accepted) << reader.name << " at depth " << depth;
    }
}

// The open path as the chat sees it: a deep envelope is no envelope, a deep inner payload is plain text.
TEST(OutsideJsonTest, DeepEnvelopeIsNoEnvelopeForTheService)
{
    auto *store = new MemoryKeyStore;
    crypto::E2eeService service{std::make_unique<crypto::E2eeKeyManager>(std::unique_ptr<crypto::KeyStore>(store)), {},
        {}, [] { return std::optional<QString>(QStringLiteral("me")); }, {}};
    const QString v1 = wrapEnvelope("{\"m\":" + deep(20000) + "}");
    EXPECT_EQ(wait(service.openFromPeer(QStringLiteral("peer"), v1)), std::nullopt);
    const QString v2 = wrapEnvelope(R"({"v":2,"from":{"u":"peer","d":"d"},"copies":)" + deep(20000) + "}");
    EXPECT_EQ(wait(service.openFromPeer(QStringLiteral("peer"), v2)), std::nullopt);
    EXPECT_FALSE(crypto::E2eeService::isFanout(v2));
}

} // namespace
