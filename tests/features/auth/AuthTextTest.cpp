/*
 * Checks the text rules of the sign-in form and the picture behind its QR code. Tables pair an
 * input with the expected result for emails, tags, code digits and the terms sentence. Email and
 * tag checks get the same raw text as their normalisers, so a verdict has to hold for untidy input
 * too. The terms tests cover both halves of one path: a sentence is cut into spans, and spans are
 * turned into styled text. The tests share no state and can run in any order.
 */
#include "features/auth/AuthText.h"
#include "features/auth/QrCodeItem.h"

#include <gtest/gtest.h>

using namespace auth;

TEST(AuthText, NormalizeEmailTable)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("  Foo.Bar@Example.COM "), QStringLiteral("foo.bar@example.com")},
        {QStringLiteral("a\uFF20b.ru"), QStringLiteral("a@b.ru")},
        {QStringLiteral("a b,c\u200b@x\u200d.ru"), QStringLiteral("abc@x.ru")},
        {QStringLiteral("no-at-sign "), QStringLiteral("no-at-sign")},
        // Every white space goes, also inside; U+180E is not white space and stays.
        {QStringLiteral("a\u00a0b\u2028c\u3000\u202f@x.ru"), QStringLiteral("abc@x.ru")},
        {QStringLiteral("a\u180eb@x.ru"), QStringLiteral("a\u180eb@x.ru")},
        {QStringLiteral("@Lead.ru"), QStringLiteral("@lead.ru")},
        {QStringLiteral("trail@"), QStringLiteral("trail@")},
        {QStringLiteral("u@..mail.ru.."), QStringLiteral("u@mail.ru")},
        {QStringLiteral("u@my.mail.ru"), QStringLiteral("u@my.mail.ru")},
        {QStringLiteral("J.Doe+news@Gmail.com"), QStringLiteral("jdoe@gmail.com")},
        {QStringLiteral("j.doe+a+b@googlemail.com"), QStringLiteral("jdoe@gmail.com")},
        {QStringLiteral("j.doe+x@mail.ru"), QStringLiteral("j.doe+x@mail.ru")},
        // A second at sign is never cut away into a valid address.
        {QStringLiteral("a+x@y@gmail.com"), QStringLiteral("a+x@y@gmail.com")},
        // A mailbox that the provider rule empties is no address at all.
        {QStringLiteral("+x@googlemail.com"), QStringLiteral("@gmail.com")},
        {QStringLiteral("..@gmail.com"), QStringLiteral("@gmail.com")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeEmail(c.in), c.out) << c.in.toStdString();
}

TEST(AuthText, EmailValidityIsJudgedOnTheNormalisedText)
{
    struct Case
    {
        QString in;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("user@mail.ru"), true},
        {QStringLiteral(" User@Mail.RU "), true},
        {QStringLiteral("us,er@ma\u200bil.ru"), true},
        {QStringLiteral("user\uFF20mail.ru"), true},
        {QStringLiteral("user@mail"), false},
        {QStringLiteral("@mail.ru"), false},
        {QStringLiteral("user@"), false},
        {QStringLiteral("a+x@y@gmail.com"), false},
        {QStringLiteral("a@b@c.ru"), false},
        {QStringLiteral("+x@googlemail.com"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isEmailValid(c.in), c.valid) << c.in.toStdString();
}

// The check judges the cleaned text with the clean-up's own idea of white space: whatever character the clean-up
// keeps inside a mailbox, the address stays valid; whatever it calls white space, it takes out.
TEST(AuthText, TheCheckNeverRefusesWhatTheCleanUpKept)
{
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap to 0 after 0xFFFF and
    // the loop would not end.
    for (char32_t c = 1; c < 0x10000; ++c) {
        const QChar ch(c);
        // A lone surrogate is not a character, both at signs would make a second "@" in the
        // address, and the comma is taken out although it is not white space.
        if (ch.isSurrogate() || ch == QChar(u'@') || ch == QChar(0xFF20) || ch == QChar(u','))
            continue;
        // The character stands between letters, so trimming the ends alone would not remove it.
        // The mail.ru domain keeps the Gmail rule for dots and plus signs out of play.
        const QString address = QStringLiteral("an") + ch + QStringLiteral("na@mail.ru");
        const QString clean = normalizeEmail(address);
        // The message looks for the lower-case form because the clean-up lower-cases: "Q" survives
        // as "q".
        EXPECT_TRUE(isEmailValid(address))
            << "U+" << QString::number(uint(c), 16).toStdString() << " kept: " << clean.contains(ch.toLower());
        // Only this direction is checked. Some characters that are not white space, such as
        // U+200B, are removed as well.
        if (ch.isSpace()) {
            EXPECT_FALSE(clean.contains(ch)) << "white space U+" << QString::number(uint(c), 16).toStdString();
        }
    }
    // The loop would still pass if U+180E were dropped; this line pins that it is kept.
    EXPECT_EQ(normalizeEmail(QStringLiteral("a\u180eb@x.ru")), QStringLiteral("a\u180eb@x.ru"));
    EXPECT_TRUE(isEmailValid(QStringLiteral("a\u180eb@x.ru")));
}

TEST(AuthText, TagRules)
{
    struct Case
    {
        QString in;
        QString normal;
        bool valid;
    };
    const QString max = QString(32, QChar(u'a'));
    // A tag has 3 to 32 characters from a-z, 0-9 and underscore, or is empty, which counts as
    // valid. "  @ Bob_42 " loses its outer spaces, one at sign and the space behind it, then its
    // capitals. Only one at sign goes, so "@@bob" leaves "@bob" and fails. Refused characters stay
    // in the normal form and are not silently removed.
    const Case cases[] = {
        {QString(), QString(), true},
        {QStringLiteral("   "), QString(), true},
        {QStringLiteral("@"), QString(), true},
        {QStringLiteral("ab"), QStringLiteral("ab"), false},
        {QStringLiteral("a"), QStringLiteral("a"), false},
        {QStringLiteral("abc"), QStringLiteral("abc"), true},
        {max, max, true},
        {max + QStringLiteral("a"), max + QStringLiteral("a"), false},
        {QStringLiteral("  @ Bob_42 "), QStringLiteral("bob_42"), true},
        {QStringLiteral("@@bob"), QStringLiteral("@bob"), false},
        {QStringLiteral("bo-b"), QStringLiteral("bo-b"), false},
        {QStringLiteral("боб"), QStringLiteral("боб"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(normalizeTag(c.in), c.normal) << c.in.toStdString();
        EXPECT_EQ(isValidTag(c.in), c.valid) << c.in.toStdString();
    }
}

TEST(AuthText, CodeBoxesKeepOnlySixDigits)
{
    // Digits are collected across any separators and cut after the sixth, so "12345678" gives
    // "123456". Fewer than six are returned as they are: a short result means the code is not
    // complete yet.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()}, {QStringLiteral("12a3"), QStringLiteral("123")},
        {QStringLiteral(" 12-34 56 "), QStringLiteral("123456")},
        {QStringLiteral("12345678"), QStringLiteral("123456")},
        {QStringLiteral("code: 987654."), QStringLiteral("987654")},
        {QStringLiteral("١٢٣"), QString()}, // other scripts' digits are not code digits
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(codeDigits(in), out) << in.toStdString();
}

TEST(AuthText, TermsSentenceSpans)
{
    const QString p = QStringLiteral("policy");
    const QString t = QStringLiteral("terms");
    struct Case
    {
        QString sentence;
        // The number beside each text is -1 for plain text, 0 for the policy link and 1 for the
        // terms link.
        QList<TermsSpan> spans;
    };
    // Joined together, the spans give back the whole sentence, and no empty span is made:
    // "policy&terms" yields three spans, with nothing before the first link or after the last.
    const Case cases[] = {
        {QStringLiteral("I accept the policy and the terms."),
            {{QStringLiteral("I accept the "), -1}, {p, 0}, {QStringLiteral(" and the "), -1}, {t, 1},
                {QStringLiteral("."), -1}}},
        {QStringLiteral("policy&terms"), {{p, 0}, {QStringLiteral("&"), -1}, {t, 1}}},
        // The terms before the policy in a translation: only the policy is linked.
        {QStringLiteral("terms, then policy"), {{QStringLiteral("terms, then "), -1}, {p, 0}}},
        {QStringLiteral("only terms here"), {{QStringLiteral("only "), -1}, {t, 1}, {QStringLiteral(" here"), -1}}},
        {QStringLiteral("no links"), {{QStringLiteral("no links"), -1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(termsSpans(c.sentence, p, t), c.spans) << c.sentence.toStdString();
}

TEST(AuthText, TermsStyledTextEscapesThePlainParts)
{
    // The spans are written by hand, so this test does not depend on how sentences are cut.
    // Without escaping, the "<b>" in a plain part would act as markup.
    const QString styled = termsStyledText(
        {{QStringLiteral("<b>a</b> & "), -1}, {QStringLiteral("terms"), 1}}, QStringLiteral("#B9A6FF"));
    EXPECT_EQ(styled,
        QStringLiteral("&lt;b&gt;a&lt;/b&gt; &amp; <a href=\"terms\" "
                       "style=\"color:#B9A6FF;text-decoration:none;font-weight:600\">terms</a>"));
}

TEST(QrCode, ModulesOfAText)
{
    const QImage image = auth::QrCodeItem::modules(QStringLiteral("qr-token-123"));
    // The pixel reads below need a real image, so a null one ends the test here.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    // The smallest standard QR code is 21 modules wide.
    EXPECT_GE(image.width(), 21);
    // The three finder patterns: dark corners top left, top right and bottom left; the other corner's module
    // is not part of one.
    const int last = image.width() - 1;
    // Index 1 is a dark module and 0 a light one. A dark pixel at (0, 0) also shows that the image
    // has no quiet margin, so whoever draws it has to add one.
    EXPECT_EQ(image.pixelIndex(0, 0), 1);
    EXPECT_EQ(image.pixelIndex(last, 0), 1);
    EXPECT_EQ(image.pixelIndex(0, last), 1);
    // A finder pattern covers modules 0 to 6, so (7, 7) is the first one diagonally past it.
    EXPECT_EQ(image.pixelIndex(7, 7), 0); // the white separator
    EXPECT_TRUE(auth::QrCodeItem::modules(QString()).isNull());
}
