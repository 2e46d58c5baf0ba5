/*
 * Runs E2eeService against an in-memory key store and a scripted sender, checking what opening a
 * peer's message returns, throws and leaves in the store. SetUp first makes the service's identity
 * and signed pre-key, since the sender needs both public keys to start a session. A test then
 * encrypts with the sender, wraps the result in an envelope and opens it as a given peer;
 * sessions, pins and failure counts are read straight from the store's named entries. Sender and
 * store keep state between opens, so the order of messages within a test matters.
 */
#include "crypto/E2eeService.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/Primitives.h"

#include "MemoryKeyStore.h"
#include "TestSender.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using crypto::E2eeKeyManager;
using crypto::E2eeOpenException;
using crypto::E2eeOpenFailure;
using crypto::E2eeService;
using crypto::Primitives;
using Json = nlohmann::ordered_json;

namespace {

QString wrap(const Json &envelope)
{
    // The envelope is a U+0001 character, the TLKE1: tag and the base64 of the JSON text. Base64
    // is pure ASCII, so the Latin-1 conversion loses nothing even when the JSON holds UTF-8.
    return QStringLiteral("\u0001TLKE1:") + QString::fromLatin1(QByteArray::fromStdString(envelope.dump()).toBase64());
}

// A version 1 envelope carries no "v" member: just the ratchet message and, when a session is to
// be started, the key agreement header.
Json v1(const QString &message, const std::optional<Json> &header = std::nullopt)
{
    Json env{{"m", message.toStdString()}};
    if (header)
        env["x3dh"] = *header;
    return env;
}

class E2eeServiceTest : public ::testing::Test
{
protected:
    // The key manager inside m_service owns this store through a unique_ptr, so it must not be
    // deleted here and is valid only while m_service lives. It has to be declared before
    // m_service, whose initialiser reads the pointer.
    MemoryKeyStore *m_store = new MemoryKeyStore;
    QString m_me = QStringLiteral("me");
    QStringList m_changed;
    // The callbacks look at m_me and record into m_changed when they are called, so a test can
    // empty m_me later and the service then sees no current user.
    E2eeService m_service{std::make_unique<E2eeKeyManager>(std::unique_ptr<crypto::KeyStore>(m_store)), {}, {},
        [this] { return m_me.isEmpty() ? std::nullopt : std::optional<QString>(m_me); },
        [this](const QString &user) { m_changed.push_back(user); }};
    TestSender m_sender;
    Json m_header;

    void SetUp() override
    {
        const auto identity = wait(m_service.keys().ensureIdentity());
        const auto spk = wait(m_service.keys().signedPreKeyPair(identity));
        // The header names no one-time pre-key. It goes with m_sender's own secret, so messages
        // from m_sender open only in a session derived from it.
        m_header = m_sender.initiate(identity.dh.publicKey, spk.publicKey);
    }

    std::optional<QString> open(const QString &peer, const QString &text, bool live = true)
    {
        return wait(m_service.openFromPeer(peer, text, live));
    }
    // Turns the thrown failure into a value that can be compared. An empty result means no
    // E2eeOpenException was thrown, which covers both an opened message and a text that was passed
    // over; other exceptions go through and fail the test.
    std::optional<E2eeOpenFailure> failure(const QString &peer, const QString &text, bool live = true)
    {
        try {
            open(peer, text, live);
        } catch (const E2eeOpenException &e) {
            return e.failure();
        }
        return std::nullopt;
    }
    QString myIks() { return Primitives::toBase64(wait(m_service.keys().ensureIdentity()).sign.publicKey); }
    // The key is the bare user for version 1, or user, U+001E and device for version 2.
    bool hasSession(const QString &key) { return m_store->items.contains(QStringLiteral("e2ee.sess.") + key); }
};

TEST_F(E2eeServiceTest, OpenFailureTable)
{
    const QString device = wait(m_service.keys().ensureDeviceId());
    const QString msg = m_sender.encrypt("x");
    const Json copyForMe{{"u", "me"}, {"d", device.toStdString()}, {"m", msg.toStdString()}};
    const Json from{{"u", "peer"}, {"d", "d1"}};

    // These four are not envelopes at all, so the answer is empty instead of an exception: no
    // prefix, bad base64, JSON that is an array, and an "m" that is an object where a string is
    // needed.
    EXPECT_EQ(open(QStringLiteral("peer"), QStringLiteral("plain text")), std::nullopt);
    EXPECT_EQ(open(QStringLiteral("peer"), QStringLiteral("\u0001TLKE1:!!not base64")), std::nullopt);
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(Json::array({1}))), std::nullopt);
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(Json{{"m", {{"dh", "x"}}}})), std::nullopt);

    // A malformed envelope or a sender that does not match the peer is Undecryptable; a
    // well-formed one that offers this device nothing to start from is NoSession. No header is
    // present in any row, so none of them could create a session.
    const struct
    {
        const char *name;
        QString text;
        E2eeOpenFailure expected;
    } cases[] = {
        {"no session, no header", wrap(v1(msg)), E2eeOpenFailure::NoSession},
        {"from not an object", wrap(Json{{"v", 2}, {"from", "peer"}, {"copies", {copyForMe}}}),
            E2eeOpenFailure::Undecryptable},
        {"from without device", wrap(Json{{"v", 2}, {"from", {{"u", "peer"}}}, {"copies", {copyForMe}}}),
            E2eeOpenFailure::Undecryptable},
        {"from is not the sender",
            wrap(Json{{"v", 2}, {"from", {{"u", "mallory"}, {"d", "d1"}}}, {"copies", {copyForMe}}}),
            E2eeOpenFailure::Undecryptable},
        {"copies not a list", wrap(Json{{"v", 2}, {"from", from}, {"copies", copyForMe}}),
            E2eeOpenFailure::Undecryptable},
        {"no copy for this device",
            wrap(Json{{"v", 2}, {"from", from}, {"copies", {{{"u", "me"}, {"d", "other"}, {"m", msg.toStdString()}}}}}),
            E2eeOpenFailure::NoSession},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(QStringLiteral("peer"), c.text), c.expected) << c.name;
    // The trailing dot keeps e2ee.sessinit. entries out of the filter, leaving just stored
    // sessions and their index.
    EXPECT_TRUE(m_store->items.keys().filter(QStringLiteral("e2ee.sess.")).isEmpty());

    // With no current user, even the copy that carries the right device id cannot be matched to
    // this device.
    m_me.clear();
    EXPECT_EQ(failure(QStringLiteral("peer"), wrap(Json{{"v", 2}, {"from", from}, {"copies", {copyForMe}}})),
        E2eeOpenFailure::NoSession);
}

TEST_F(E2eeServiceTest, VersionOneSessionFromHeader)
{
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("hi"), m_header))), QStringLiteral("hi"));
    EXPECT_TRUE(hasSession(QStringLiteral("peer")));
    // "0" records that the peer, not this side, started the session; the tie-break depends on this
    // mark.
    EXPECT_EQ(m_store->items.value(QStringLiteral("e2ee.sessinit.peer")), QStringLiteral("0"));
    EXPECT_EQ(
        m_store->items.value(QStringLiteral("e2ee.pin.peer")), Primitives::toBase64(m_sender.identitySign.publicKey));
    // No header from here on: the message has to open with the session stored by the first one.
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("ünïcode ✓")))), QStringLiteral("ünïcode ✓"));
    // A leading U+FEFF is part of the text and must survive, though UTF-8 decoders often strip it
    // as a byte order mark. The literal is split because the A would otherwise be read as another
    // digit of the \xBF escape.
    EXPECT_EQ(open(QStringLiteral("peer"),
                  wrap(v1(m_sender.encrypt("\xEF\xBB\xBF"
                                           "Ann")))),
        QStringLiteral("\uFEFFAnn"));

    // A history message with a header reuses the stored session and pins nothing.
    Json changedHeader = m_header;
    // Only the signing key differs from the pinned one. On a live message that would be reported
    // as a changed identity, so the empty m_changed below shows that history skips the check.
    changedHeader["iks"] = Primitives::toBase64(QByteArray(32, 'z')).toStdString();
    EXPECT_EQ(
        open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("old"), changedHeader)), false), QStringLiteral("old"));
    EXPECT_TRUE(m_changed.isEmpty());
}

TEST_F(E2eeServiceTest, VersionTwoCopyForThisDevice)
{
    const QString device = wait(m_service.keys().ensureDeviceId());
    const Json copy{
        {"u", "me"}, {"d", device.toStdString()}, {"m", m_sender.encrypt("fan").toStdString()}, {"x3dh", m_header}};
    // The number 5 ahead of the real copy must be stepped over, not make the whole list invalid.
    const QString text = wrap(Json{{"v", 2}, {"from", {{"u", "peer"}, {"d", "dev1"}}}, {"copies", {Json(5), copy}}});
    EXPECT_TRUE(E2eeService::isFanout(text));
    EXPECT_EQ(E2eeService::fanoutFromUser(text), QStringLiteral("peer"));
    EXPECT_EQ(open(QStringLiteral("peer"), text), QStringLiteral("fan"));
    EXPECT_TRUE(hasSession(QStringLiteral("peer\u001Edev1")));
}

TEST_F(E2eeServiceTest, ThreeLiveFailuresDropTheSession)
{
    ASSERT_TRUE(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("0"), m_header))));
    // Well-formed JSON with all four members, but "AAAA" decodes to three bytes, too short for a
    // key or a sealed text, so it fails inside the ratchet and not as a missing session.
    const QString broken = wrap(v1(QStringLiteral("{\"dh\":\"AAAA\",\"n\":0,\"pn\":0,\"ct\":\"AAAA\"}")));

    EXPECT_EQ(failure(QStringLiteral("peer"), broken), E2eeOpenFailure::Undecryptable);
    EXPECT_EQ(failure(QStringLiteral("peer"), broken), E2eeOpenFailure::Undecryptable);
    EXPECT_EQ(failure(QStringLiteral("peer"), broken, false), E2eeOpenFailure::Undecryptable); // history: not counted
    // The count stood at two. A successful open removes it, so the two failures that follow bring
    // it to two again and the session survives until the third.
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("1")))), QStringLiteral("1")); // resets
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.fail.peer")));

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(failure(QStringLiteral("peer"), broken), E2eeOpenFailure::Undecryptable);
    EXPECT_TRUE(hasSession(QStringLiteral("peer")));
    EXPECT_EQ(failure(QStringLiteral("peer"), broken), E2eeOpenFailure::Undecryptable);
    EXPECT_FALSE(hasSession(QStringLiteral("peer")));
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.fail.peer")));
    // With the session gone, a good message without a header has nothing to open it, so the
    // failure changes from Undecryptable to NoSession.
    EXPECT_EQ(failure(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("2")))), E2eeOpenFailure::NoSession);
}

TEST_F(E2eeServiceTest, FailedHeaderMessageKeepsThePreviousSession)
{
    ASSERT_TRUE(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("0"), m_header))));
    const QString session = m_store->items.value(QStringLiteral("e2ee.sess.peer"));
    Json badHeader = m_header;
    // An unrelated ephemeral key makes this side derive a different secret, so the message cannot
    // authenticate. The new session must not be saved before its first message opens, or the
    // working one would be lost.
    badHeader["ek"] = Primitives::toBase64(Primitives::newX25519KeyPair().publicKey).toStdString();
    EXPECT_EQ(
        failure(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("1"), badHeader))), E2eeOpenFailure::Undecryptable);
    EXPECT_EQ(m_store->items.value(QStringLiteral("e2ee.sess.peer")), session);
    // A failure on a message with a header does not count towards the three that drop a session.
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.fail.peer")));
}

TEST_F(E2eeServiceTest, TieBreakWhenBothSidesStarted)
{
    // Both are base64 of 32 bytes, chosen for text order: '+' sorts below and 'z' above the other
    // base64 characters. Decoded, low starts with FB and high with CF, the reverse order, so these
    // outcomes rest on comparing the text.
    const QString low = QString(42, QLatin1Char('+')) + QStringLiteral("8=");
    const QString high = QString(42, QLatin1Char('z')) + QStringLiteral("w=");
    const QString mine = myIks();
    const QString device = wait(m_service.keys().ensureDeviceId());
    ASSERT_TRUE(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("0"), m_header))));
    // Marks the stored session as started by this side; a header arriving from the peer then means
    // both started, and the lower identity wins.
    const auto iStarted = [&](const QString &key) { wait(m_service.keys().markSessionInitiator(key, true)); };

    Json header = m_header;
    header["iks"] = high.toStdString();
    iStarted(QStringLiteral("peer"));
    const QString stored = m_store->items.value(QStringLiteral("e2ee.sess.peer"));
    // The peer's identity is higher, so its header loses: the result is empty, not an exception,
    // and the stored session stays as it was.
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("1"), header))), std::nullopt);
    EXPECT_EQ(m_store->items.value(QStringLiteral("e2ee.sess.peer")), stored);
    EXPECT_EQ(m_changed, QStringList{QStringLiteral("peer")}); // pinned before losing

    header["iks"] = mine.toStdString();
    // Equal identities in a version 1 envelope leave no sender device id to compare, and the
    // peer's message is not answered.
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("2"), header))), std::nullopt);

    header["iks"] = low.toStdString();
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("3"), header))), QStringLiteral("3"));
    EXPECT_EQ(m_store->items.value(QStringLiteral("e2ee.sessinit.peer")), QStringLiteral("0"));

    // Equal identities: the lower device id wins.
    m_store->items.insert(QStringLiteral("e2ee.device.id"), QStringLiteral("b"));
    // This device is now "b". A peer on "a" sorts lower and wins, so its message opens; one on "c"
    // loses and gets an empty result.
    for (const auto &[peerDevice, answered] : {std::pair{"a", true}, std::pair{"c", false}}) {
        TestSender sender;
        const auto identity = wait(m_service.keys().ensureIdentity());
        const auto spk = wait(m_service.keys().signedPreKeyPair(identity));
        Json h = sender.initiate(identity.dh.publicKey, spk.publicKey);
        const QString key = QStringLiteral("peer\u001E") + QLatin1String(peerDevice);
        Json first = h;
        // The first message carries the sender's real identity and sets up the session; the tie
        // needs one that exists before it is marked as ours and before the second header claims an
        // equal identity.
        ASSERT_TRUE(open(QStringLiteral("peer"),
            wrap(Json{{"v", 2}, {"from", {{"u", "peer"}, {"d", peerDevice}}},
                {"copies", {{{"u", "me"}, {"d", "b"}, {"m", sender.encrypt("s").toStdString()}, {"x3dh", first}}}}})));
        iStarted(key);
        h["iks"] = mine.toStdString();
        const QString text = wrap(Json{{"v", 2}, {"from", {{"u", "peer"}, {"d", peerDevice}}},
            {"copies", {{{"u", "me"}, {"d", "b"}, {"m", sender.encrypt("t").toStdString()}, {"x3dh", h}}}}});
        EXPECT_EQ(open(QStringLiteral("peer"), text).has_value(), answered) << peerDevice;
    }
    Q_UNUSED(device);
}

TEST_F(E2eeServiceTest, IdentityChangesAreReportedButNotForMyOwnDevices)
{
    ASSERT_TRUE(open(QStringLiteral("peer"), wrap(v1(m_sender.encrypt("0"), m_header))));
    // First contact pins the identity silently; a report needs an earlier pin that differs.
    EXPECT_TRUE(m_changed.isEmpty());

    TestSender newPhone; // the peer reinstalled: a new identity
    const auto identity = wait(m_service.keys().ensureIdentity());
    const auto spk = wait(m_service.keys().signedPreKeyPair(identity));
    const Json header = newPhone.initiate(identity.dh.publicKey, spk.publicKey);
    EXPECT_EQ(open(QStringLiteral("peer"), wrap(v1(newPhone.encrypt("new"), header))), QStringLiteral("new"));
    EXPECT_EQ(m_changed, QStringList{QStringLiteral("peer")});

    const QString device = wait(m_service.keys().ensureDeviceId());
    TestSender myLaptop;
    const Json mine = myLaptop.initiate(identity.dh.publicKey, spk.publicKey);
    const QString text = wrap(Json{{"v", 2}, {"from", {{"u", "me"}, {"d", "laptop"}}},
        {"copies",
            {{{"u", "me"}, {"d", device.toStdString()}, {"m", myLaptop.encrypt("self").toStdString()},
                {"x3dh", mine}}}}});
    EXPECT_EQ(open(QStringLiteral("me"), text), QStringLiteral("self"));
    // A message from another device of the same user opens like any other, but leaves no pin under
    // the user's own name.
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.pin.me")));
}

TEST_F(E2eeServiceTest, OneTimePreKeyIsUsedWhenStoredAndSkippedOtherwise)
{
    const auto opk = Primitives::newX25519KeyPair();
    // The stored list is JSON of ids with base64 private keys; id 7 is what the header below
    // refers to.
    m_store->items.insert(QStringLiteral("e2ee.opks"),
        QStringLiteral("[{\"id\":7,\"seed\":\"%1\"}]").arg(Primitives::toBase64(opk.privateKey)));
    const auto identity = wait(m_service.keys().ensureIdentity());
    const auto spk = wait(m_service.keys().signedPreKeyPair(identity));

    TestSender withOpk;
    const Json h1
        = withOpk.initiate(identity.dh.publicKey, spk.publicKey, std::pair<qint64, QByteArray>{7, opk.publicKey});
    EXPECT_EQ(open(QStringLiteral("a"), wrap(v1(withOpk.encrypt("with"), h1))), QStringLiteral("with"));
    // Opening uses the key up: the entry is removed, leaving an empty list, so a later header
    // naming id 7 finds nothing.
    EXPECT_EQ(m_store->items.value(QStringLiteral("e2ee.opks")), QStringLiteral("[]"));

    // m_sender derived its secret without a one-time key, so this opens only if the missing id is
    // ignored. A separate peer name keeps it clear of the session made above.
    Json h2 = m_header;
    h2["opk"] = 7; // no longer stored: answered without it
    EXPECT_EQ(open(QStringLiteral("b"), wrap(v1(m_sender.encrypt("without"), h2))), QStringLiteral("without"));
}

TEST(E2eeOpenExceptionTest, TextForm)
{
    EXPECT_STREQ(
        E2eeOpenException(E2eeOpenFailure::Undecryptable).what(), "E2eeOpenException(E2eeOpenFailure.undecryptable)");
    EXPECT_STREQ(E2eeOpenException(E2eeOpenFailure::NoSession).what(), "E2eeOpenException(E2eeOpenFailure.noSession)");
}

} // namespace
