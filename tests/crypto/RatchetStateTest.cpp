/*
 * Checks the receiving side of the ratchet: opening in and out of order, the limit on skipped
 * keys, the saved form, and the key derivations behind them. A Pair joins a scripted sender to a
 * RatchetState built from the sender's header, and tests feed it messages with chosen numbers.
 * Every rejected message is also held to a second rule, that the dumped state is the same before
 * and after. The final tests use fixed bytes, because a sender and receiver that share a mistake
 * would still understand each other.
 */
#include "crypto/RatchetState.h"
#include "crypto/CryptoError.h"
#include "crypto/Primitives.h"
#include "crypto/X3dh.h"

#include "TestSender.h"

#include <gtest/gtest.h>

using crypto::CryptoError;
using crypto::KeyPair;
using crypto::Primitives;
using crypto::RatchetState;
using Json = nlohmann::ordered_json;

namespace {

// A responder device and a sender that started a session with it.
struct Pair
{
    KeyPair identityDh = Primitives::newX25519KeyPair();
    KeyPair spk = Primitives::newX25519KeyPair();
    TestSender sender;
    RatchetState receiver;

    Pair()
    {
        // The sender needs both public keys before it can produce a header, and the receiver needs
        // that header's ek and ikd, so the state is assigned in the body and not by an
        // initialiser.
        const Json header = sender.initiate(identityDh.publicKey, spk.publicKey);
        const QByteArray ek = *Primitives::fromBase64(QString::fromStdString(header["ek"].get<std::string>()));
        const QByteArray ikd = *Primitives::fromBase64(QString::fromStdString(header["ikd"].get<std::string>()));
        // The nullopt says that no one-time pre-key took part, matching the sender's call. The
        // signed pre-key also serves as the receiver's first ratchet key.
        receiver = RatchetState::responder(crypto::X3dh::respond(ek, ikd, identityDh, std::nullopt, spk), spk);
    }
};

// The whole saved state as text, so one comparison covers counters, chain keys and skipped keys
// together.
std::string dump(const RatchetState &s)
{
    return s.toJson().dump();
}

// Opening must fail and leave the session byte for byte as it was.
void expectRejected(RatchetState &state, const QString &message, const char *why = nullptr)
{
    const std::string before = dump(state);
    try {
        state.decrypt(message);
        ADD_FAILURE() << "opened: " << message.toStdString();
    } catch (const CryptoError &e) {
        // Without a reason any CryptoError will do; other exception types are not caught and fail
        // the test.
        if (why) {
            EXPECT_STREQ(e.what(), why);
        }
    }
    EXPECT_EQ(dump(state), before);
}

TEST(RatchetStateTest, FirstMessageTakesOneRatchetStep)
{
    Pair p;
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("hello")), QByteArray("hello"));
    EXPECT_EQ(p.receiver.dhrPub, p.sender.ratchetPub());
    EXPECT_NE(p.receiver.dhsPub, p.spk.publicKey); // a fresh own ratchet key
    // The step that opens the first message also prepares a sending chain, so the receiver can
    // reply at once. Nothing has been sent, hence ns is 0, while nr is already 1.
    EXPECT_TRUE(p.receiver.cks.has_value());
    EXPECT_EQ(p.receiver.nr, 1);
    EXPECT_EQ(p.receiver.ns, 0);
    EXPECT_TRUE(p.receiver.skipped.empty());
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("again")), QByteArray("again"));
    EXPECT_EQ(p.receiver.nr, 2);
}

TEST(RatchetStateTest, OutOfOrderOpensFromSkippedKeys)
{
    Pair p;
    // The second argument is the message number, counted from 0. Opening number 3 first stores the
    // keys of 0, 1 and 2 and moves nr to 4.
    const QString m1 = p.sender.encrypt("one", 1);
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("three", 3)), QByteArray("three"));
    ASSERT_EQ(p.receiver.skipped.size(), 3u);
    const QString peer = Primitives::toBase64(p.sender.ratchetPub());
    EXPECT_EQ(p.receiver.skipped[0].first, peer + QStringLiteral("|0"));
    EXPECT_EQ(p.receiver.skipped[2].first, peer + QStringLiteral("|2"));
    EXPECT_EQ(p.receiver.nr, 4);

    // Number 1 opens with its stored key, which is then removed. The chain itself does not move,
    // so nr stays 4.
    EXPECT_EQ(p.receiver.decrypt(m1), QByteArray("one"));
    EXPECT_EQ(p.receiver.skipped.size(), 2u);
    EXPECT_EQ(p.receiver.nr, 4);
    expectRejected(p.receiver, m1); // its key is used up
}

TEST(RatchetStateTest, SkipLimitIsExactlyAThousand)
{
    Pair p;
    // Number 1001 on a fresh chain would skip 0 to 1000, which is 1001 keys and one too many.
    // Number 1000 skips 0 to 999 and is just allowed.
    expectRejected(p.receiver, p.sender.encrypt("too far", 1001), "ratchet: too many skipped messages");
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("far", 1000)), QByteArray("far"));
    EXPECT_EQ(p.receiver.skipped.size(), 1000u);

    // One more skipped key evicts the oldest.
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("next", 1002)), QByteArray("next"));
    ASSERT_EQ(p.receiver.skipped.size(), 1000u);
    EXPECT_TRUE(p.receiver.skipped.front().first.endsWith(QStringLiteral("|1")));
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("late", 5)), QByteArray("late"));
}

TEST(RatchetStateTest, BadMessagesLeaveTheSessionUnchanged)
{
    Pair p;
    ASSERT_EQ(p.receiver.decrypt(p.sender.encrypt("a")), QByteArray("a"));
    // Numbers 1 and 2 are skipped and the next expected is 4. The good message is number 5, so
    // opening it later also has to store the key of 4.
    p.receiver.decrypt(p.sender.encrypt("skip me", 3)); // leaves skipped keys to protect
    const QString good = p.sender.encrypt("good", 5);
    const Json json = Json::parse(good.toStdString());

    Json tamperedCt = json;
    QByteArray ct = *Primitives::fromBase64(QString::fromStdString(json["ct"].get<std::string>()));
    ct[20] = char(ct[20] ^ 0x40);
    tamperedCt["ct"] = Primitives::toBase64(ct).toStdString();

    Json tamperedN = json;
    // Number 4 selects a different message key, and the number is part of the authenticated data
    // as well.
    tamperedN["n"] = 4;

    // Same members and values, with pn ahead of n. The associated data follows the received order,
    // so this alone breaks authentication.
    Json reordered = Json::object();
    reordered["dh"] = json["dh"];
    reordered["pn"] = json["pn"];
    reordered["n"] = json["n"];
    reordered["ct"] = json["ct"];

    Json shortCt = json;
    shortCt["ct"] = Primitives::toBase64(QByteArray(27, 'x')).toStdString();

    // Its ratchet key is new to the receiver and so looks like the start of a new chain; the
    // ratchet step that calls for must leave no trace when the message fails.
    Pair other; // a message of another session: the wrong keys
    other.sender.encrypt("x", 0);

    const QString cases[] = {
        QString::fromStdString(tamperedCt.dump()),
        QString::fromStdString(tamperedN.dump()),
        QString::fromStdString(reordered.dump()),
        QString::fromStdString(shortCt.dump()),
        other.sender.encrypt("wrong key", 0),
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral("{\"dh\":\"@@\",\"n\":0,\"pn\":0,\"ct\":\"AAAA\"}"),
        QStringLiteral("{\"dh\":\"AAAA\",\"n\":\"0\",\"pn\":0,\"ct\":\"AAAA\"}"),
        QStringLiteral("{\"dh\":\"AAAA\",\"n\":0,\"ct\":\"AAAA\"}"),
    };
    for (const QString &bad : cases)
        expectRejected(p.receiver, bad);
    // The untouched original still opens, so none of the rejected variants used up its key or
    // moved the chain.
    EXPECT_EQ(p.receiver.decrypt(good), QByteArray("good"));
}

TEST(RatchetStateTest, NewPeerKeyKeepsTheRestOfTheOldChain)
{
    Pair p;
    ASSERT_EQ(p.receiver.decrypt(p.sender.encrypt("0", 0)), QByteArray("0"));
    // Number 2 is made but held back, so the old chain has 0 opened and 1 and 2 outstanding when
    // the peer changes its key.
    const QString lost = p.sender.encrypt("2", 2); // delivered late
    const QByteArray oldPeer = p.sender.ratchetPub();
    p.sender.ratchet(p.receiver.dhsPub);
    // The new message tells how long the old chain was. With nr at 1 and three messages sent, the
    // keys of 1 and 2 are stored before the old chain is given up.
    EXPECT_EQ(p.receiver.decrypt(p.sender.encrypt("new chain", 0)), QByteArray("new chain"));
    // The receiver sent nothing on its previous sending chain, so the length it would report for
    // it is 0.
    EXPECT_EQ(p.receiver.pn, 0);
    ASSERT_EQ(p.receiver.skipped.size(), 2u);
    EXPECT_EQ(p.receiver.skipped[0].first, Primitives::toBase64(oldPeer) + QStringLiteral("|1"));
    EXPECT_EQ(p.receiver.decrypt(lost), QByteArray("2"));
}

TEST(RatchetStateTest, JsonRoundTripAndRejects)
{
    Pair p;
    EXPECT_EQ(RatchetState::fromJson(p.receiver.toJson()), p.receiver); // nulls before the first message
    // Number 2 leaves two skipped keys, so the second round trip covers filled chains and a
    // non-empty store.
    p.receiver.decrypt(p.sender.encrypt("x", 2));
    const Json json = p.receiver.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // The member order of the saved form is fixed too; ordered_json keeps insertion order, where
    // the default nlohmann type would sort the names.
    EXPECT_EQ(keys,
        (std::vector<std::string>{"dhsSeed", "dhsPub", "dhrPub", "rk", "cks", "ckr", "ns", "nr", "pn", "skipped"}));
    EXPECT_EQ(RatchetState::fromJson(json), p.receiver);

    // A missing "skipped" is accepted, but one of the wrong type is not: the table below gives it
    // an array and expects a throw.
    Json noSkipped = json;
    noSkipped.erase("skipped");
    EXPECT_NO_THROW(RatchetState::fromJson(noSkipped));
    const std::pair<const char *, Json> broken[]
        = {{"dhsSeed", nullptr}, {"rk", 5}, {"ns", 1.5}, {"nr", "1"}, {"cks", "@@"}, {"skipped", Json::array()}};
    for (const auto &[key, value] : broken) {
        // A fresh copy for every row, so exactly one member is wrong at a time.
        Json bad = json;
        bad[key] = value;
        EXPECT_THROW(RatchetState::fromJson(bad), CryptoError) << key;
    }
}

} // namespace

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Consecutive byte values: run(0xa0, 32) gives a0 to bf. The inputs have no repeated bytes, so a
// shifted or reversed key changes the result.
QByteArray run(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// Expected bytes come from OpenSSL's command line, not from this code:
//   openssl kdf -keylen 64 -kdfopt digest:SHA256 -kdfopt hexkey:<dhOut> -kdfopt hexsalt:<rootKey>
//       -kdfopt info:Talvik-Ratchet-RK-v1 HKDF
//   openssl mac -digest SHA256 -macopt hexkey:<chainKey> -in <file with one byte 01 or 02> HMAC
TEST(RatchetStateTest, KeyDerivationsMatchKnownAnswers)
{
    // The 64 derived bytes become two 32-byte keys, root key first in the result. The two expected
    // values differ, so swapping them is caught.
    const auto [rootKey, chainKey] = RatchetState::kdfRk(run(0x01, 32), run(0xa0, 32));
    EXPECT_EQ(rootKey.toHex(), "57d7b3063a13261b7edcb205cbf4fc8991a848c3bbddc2dab0a240b24ebc1b14");
    EXPECT_EQ(chainKey.toHex(), "c36bb2c6bce248035979f455bba4f4b93d81919ebe6764b55b762e3b5ab7674a");

    // The next chain key comes first in the result and the message key second; a caller that mixed
    // them up would encrypt with the chain key.
    const auto [nextChainKey, messageKey] = RatchetState::kdfCk(run(0x40, 32));
    EXPECT_EQ(messageKey.toHex(), "01156abd78ef59f755f1e6945e5d1e2d7ddd1f1e5fe0a164b2f5fa8ad500bfba");
    EXPECT_EQ(nextChainKey.toHex(), "f0bdefbbad3cf097dccb03f2c87159f7608e2480543eef7741c8f2e7f226e78f");
}

// The associated data is the compact JSON of the message without "ct", in received order; expected bytes
// from printf '%s' '{"n":3,...}' | xxd -p.
TEST(RatchetStateTest, AssociatedDataMatchesKnownBytes)
{
    const Json message = Json::parse(R"({"n":3,"ct":"Y3Q=","dh":"ZGg=","pn":1,"v":[1,{"a":null}],"x":"\u00e9"})");
    EXPECT_EQ(RatchetState::associatedData(message),
        hex("7b226e223a332c226468223a225a47673d222c22706e223a312c2276223a5b312c7b2261223a6e756c6c7d5d2c2278223a22"
            "c3a9227d"));
    // With nothing but "ct" the result is an empty object, not an empty string; a message that is
    // not an object throws.
    EXPECT_EQ(RatchetState::associatedData(Json::parse(R"({"ct":"x"})")), QByteArray("{}"));
    EXPECT_THROW(RatchetState::associatedData(Json::array()), CryptoError);
}

} // namespace
