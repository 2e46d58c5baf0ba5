/*
 * Checks the search helpers: matching messages and chats on the client, merging those hits with
 * the server's, and cutting a snippet around a match. The helpers are templates, so small records
 * with the right field names take the place of the real ones. Folding runs through all the
 * matching: it has to ignore case and still keep one output unit per input unit, because positions
 * found in folded text are used to cut the original.
 */
#include "util/SearchMatch.h"

#include <QHash>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace util;

namespace {

// Stand-ins with the fields of the data model's records.
struct Msg
{
    QString id;
    QString text;
};
struct Hit
{
    QString chatId;
    Msg message;
};
struct ChatRec
{
    QString id;
    QString name;
    // Key into the users table; empty for a chat without a single peer.
    QString peerId;
};
struct User
{
    QString id;
    QString name;
};

TEST(SearchMatch, LocalMessagesNewestFirstCappedAtFifty)
{
    std::vector<std::pair<QString, std::vector<Msg>>> byChat; // map order: b, a, c
    for (const char *chat : {"b", "a", "c"}) {
        std::vector<Msg> msgs;
        for (int i = 0; i < 30; ++i)
            msgs.push_back({QStringLiteral("%1%2").arg(QLatin1String(chat)).arg(i), QStringLiteral("Hello %1").arg(i)});
        // The empty message is the newest in its chat, so b29 as the first hit also shows that it
        // is passed over.
        msgs.push_back({QStringLiteral("empty"), QString()});
        byChat.emplace_back(QLatin1String(chat), msgs);
    }
    // The hit type cannot be deduced from the arguments and has to be named. The query is trimmed
    // and folded before use.
    const auto hits = matchLocalMessages<Hit>(byChat, QStringLiteral("  HELLO "));
    ASSERT_EQ(hits.size(), kMaxLocalHits);
    EXPECT_EQ(hits[0].message.id, QStringLiteral("b29"));
    EXPECT_EQ(hits[29].message.id, QStringLiteral("b0"));
    EXPECT_EQ(hits[30].chatId, QStringLiteral("a"));
    EXPECT_EQ(hits[30].message.id, QStringLiteral("a29"));
    // Chat b fills hits 0 to 29 and chat a the other 20, from a29 down to a10. Chat c is never
    // reached: the cap cuts by chat order, not by time across chats.
    EXPECT_EQ(hits[49].message.id, QStringLiteral("a10"));

    // Message search wants more than one character after trimming, whereas matchChats below
    // accepts a single one.
    EXPECT_TRUE(matchLocalMessages<Hit>(byChat, QStringLiteral(" h ")).isEmpty()); // one character
    std::map<QString, std::vector<Msg>> ordered{
        {QStringLiteral("x"), {{QStringLiteral("1"), QStringLiteral("ПРИВЕТ")}}}};
    EXPECT_EQ(matchLocalMessages<Hit>(ordered, QStringLiteral("привет")).size(), 1);
}

TEST(SearchMatch, ChatsMatchOnNameOrPeer)
{
    const QList<ChatRec> chats{{QStringLiteral("dm_1_2"), QStringLiteral("Work"), QStringLiteral("u2")},
        {QStringLiteral("g"), QStringLiteral("Hobby"), QString()},
        {QStringLiteral("dm_1_3"), QStringLiteral("Z"), QStringLiteral("u3")}};
    // The second user's id differs from its key, so the "MIKE4" query can only succeed through the
    // id field of the record.
    QHash<QString, User> users{{QStringLiteral("u2"), {QStringLiteral("u2"), QStringLiteral("Anna")}},
        {QStringLiteral("u3"), {QStringLiteral("mike42"), QStringLiteral("Mike")}}};
    const auto names = [](const QList<ChatRec> &list) {
        QStringList out;
        for (const auto &c : list)
            out.append(c.id);
        return out;
    };
    EXPECT_EQ(names(matchChats(chats, users, QStringLiteral("anna"))), QStringList{QStringLiteral("dm_1_2")});
    EXPECT_EQ(names(matchChats(chats, users, QStringLiteral("o"))),
        (QStringList{QStringLiteral("dm_1_2"), QStringLiteral("g")}));
    EXPECT_EQ(names(matchChats(chats, users, QStringLiteral("MIKE4"))), QStringList{QStringLiteral("dm_1_3")});
    EXPECT_TRUE(matchChats(chats, users, QStringLiteral("   ")).isEmpty());
}

TEST(SearchMatch, DottedCapitalIIsFoundByI)
{
    const QString istanbul = QStringLiteral("\u0130stanbul");
    // Ordinary lower-casing turns U+0130 into "i" plus a combining dot, two units for one.
    // foldCase has to give the bare "i".
    EXPECT_EQ(foldCase(istanbul), QStringLiteral("istanbul"));
    // Had the match been missed, the snippet would be the first 48 dots and could not end with the
    // word.
    EXPECT_TRUE(snippet(QString(60, u'.') + istanbul, QStringLiteral("ist")).endsWith(istanbul));
    const std::map<QString, std::vector<Msg>> byChat{{QStringLiteral("c"), {{QStringLiteral("1"), istanbul}}}};
    EXPECT_EQ(matchLocalMessages<Hit>(byChat, QStringLiteral("IST")).size(), 1);
    const QList<ChatRec> chats{{QStringLiteral("g"), istanbul, QString()}};
    EXPECT_EQ(matchChats(chats, QHash<QString, User>{}, QStringLiteral("i")).size(), 1);
}

TEST(SearchMatch, MergeKeepsServerHitsFirst)
{
    const QList<Hit> server{{QStringLiteral("c"), {QStringLiteral("1"), QStringLiteral("s1")}},
        {QStringLiteral("c"), {QStringLiteral("1"), QStringLiteral("s1 again")}},
        {QStringLiteral("c"), {QString(), QStringLiteral("no id")}}};
    const QList<Hit> local{{QStringLiteral("c"), {QStringLiteral("1"), QStringLiteral("dup")}},
        {QStringLiteral("c"), {QStringLiteral("2"), QStringLiteral("l2")}},
        {QStringLiteral("c"), {QStringLiteral("2"), QStringLiteral("l2 twice")}},
        {QStringLiteral("c"), {QString(), QStringLiteral("l no id")}}};
    QStringList texts;
    // The local list is the first argument but comes last in the result. A local hit is dropped
    // only when the server has its id; repeats within one list and hits without an id all stay.
    for (const Hit &h : mergeMessageHits(local, server))
        texts.append(h.message.text);
    EXPECT_EQ(texts,
        (QStringList{QStringLiteral("s1"), QStringLiteral("s1 again"), QStringLiteral("no id"), QStringLiteral("l2"),
            QStringLiteral("l2 twice"), QStringLiteral("l no id")}));
}

TEST(SearchMatch, SnippetContextAndEllipses)
{
    const QString e = QStringLiteral("\u2026");
    const QString pad24(24, u'a');
    EXPECT_EQ(snippet(pad24 + QStringLiteral("X"), QStringLiteral("x")), pad24 + QStringLiteral("X")); // at 24: no mark
    const QString pad25(25, u'a');
    // The match is at 25 and 24 units of context are kept, so one "a" is cut and the ellipsis
    // takes its place.
    EXPECT_EQ(snippet(pad25 + QStringLiteral("X"), QStringLiteral("x")), e + pad24 + QStringLiteral("X"));
    const QString tail(30, u'b');
    EXPECT_EQ(snippet(QStringLiteral("X") + tail, QStringLiteral("x")), QStringLiteral("X") + tail.left(24) + e);
    EXPECT_EQ(snippet(QStringLiteral("X") + tail.left(24), QStringLiteral("x")), QStringLiteral("X") + tail.left(24));

    // Without a match the snippet is the first 48 units, and the ellipsis appears from 49 on.
    EXPECT_EQ(snippet(QString(48, u'c'), QString()), QString(48, u'c'));
    EXPECT_EQ(snippet(QString(49, u'c'), QStringLiteral("zz")), QString(48, u'c') + e);
}

TEST(SearchMatch, SnippetNeverSplitsASurrogatePair)
{
    const QString smile = QStringLiteral("\U0001F600");
    // True when each high surrogate is followed by a low one and each low one follows a high one.
    const auto wellFormed = [](const QString &s) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i].isHighSurrogate() && (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()))
                return false;
            if (s[i].isLowSurrogate() && (i == 0 || !s[i - 1].isHighSurrogate()))
                return false;
        }
        return true;
    };
    // every alignment of emoji around the cut points
    for (int shift = 0; shift < 2; ++shift) {
        // Each emoji takes two units. With one dot in front, a plain cut after 48 units would keep
        // the high half at index 47 and lose the low half at 48.
        QString text = QString(shift, u'.');
        for (int i = 0; i < 40; ++i)
            text += smile;
        const QString withMatch = text + QStringLiteral("needle") + text;
        const QString s1 = snippet(withMatch, QStringLiteral("NEEDLE"));
        EXPECT_TRUE(wellFormed(s1)) << shift;
        EXPECT_TRUE(s1.contains(QStringLiteral("needle")));
        EXPECT_TRUE(wellFormed(snippet(text, QString()))) << shift;
    }
    // lower-casing that would change the length (U+0130) must not shift positions
    const QString turkish = QString(30, QChar(0x0130)) + QStringLiteral("Target") + QString(30, u'z');
    // If each U+0130 grew to two units, the match would be found at 60 instead of 30, and a window
    // starting at 36 would miss the word.
    EXPECT_TRUE(snippet(turkish, QStringLiteral("target")).contains(QStringLiteral("Target")));
}

} // namespace
