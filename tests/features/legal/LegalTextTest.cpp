/*
 * Checks the text helpers behind the legal documents as plain functions, with no page and no event
 * loop. One table feeds sample texts to the check that tells a legal document from foreign content
 * such as an HTML page. The other tests fix the exact paths and titles for both documents and the
 * links inside the consent sentence.
 */
#include "features/legal/LegalText.h"
#include "features/legal/LegalDocs.h"

#include <gtest/gtest.h>

using namespace legal;

TEST(LegalText, IsLegalMarkdownTable)
{
    // Eight characters of "# Title " plus these 200 put the tag at offset 208, well past the 160
    // that are searched.
    const QString padding(200, u'x');
    struct Case
    {
        QString text;
        bool legal;
    };
    // The last row shows where counting starts. After the three leading blanks, "# T " and 150
    // letters take 154 characters, so "<html" fills offsets 154 to 158 and is found. Counted from
    // the raw start it would end at offset 161 and slip through.
    const Case cases[] = {
        {QStringLiteral("# Политика"), true}, {QStringLiteral("\n\n  \t# Heading after blank lines"), true},
        {QStringLiteral("Политика конфиденциальности\n..."), true}, {QStringLiteral("Условия использования"), true},
        {QString(), false}, {QStringLiteral(" \n\t "), false},
        {QStringLiteral("Privacy policy\n# later"), false}, // an English first word is not ours
        {QStringLiteral("<!DOCTYPE html><html># x"), false},
        {QStringLiteral("# Title <!DocType html>"), false}, // inside the first 160 characters, any case
        {QStringLiteral("# Title <HTML>"), false},
        {QStringLiteral("# Title ") + padding + QStringLiteral("<html>"), true}, // past the first 160
        {QStringLiteral("  \n# T ") + QString(150, u'y') + QStringLiteral("<html"), false}, // counted after the blanks
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLegalMarkdown(c.text), c.legal) << c.text.left(40).toStdString();
}

TEST(LegalText, DocumentTable)
{
    EXPECT_EQ(legalAssetPath(LegalDoc::Privacy), QStringLiteral("assets/legal/privacy.md"));
    EXPECT_EQ(legalAssetPath(LegalDoc::Terms), QStringLiteral("assets/legal/terms.md"));
    EXPECT_EQ(legalPublicPath(LegalDoc::Privacy), QStringLiteral("/legal/privacy/"));
    EXPECT_EQ(legalPublicPath(LegalDoc::Terms), QStringLiteral("/legal/terms/"));
    EXPECT_EQ(legalTitle(LegalDoc::Privacy), QStringLiteral("Политика конфиденциальности"));
    EXPECT_EQ(legalTitle(LegalDoc::Terms), QStringLiteral("Условия использования"));
}

TEST(LegalText, ConsentSentenceLinksBothDocuments)
{
    const QString sentence = LegalDocs::termsSentence();
    EXPECT_TRUE(sentence.startsWith(QStringLiteral("Я принимаю ")));
    // The link targets are bare words, not the public paths, so whatever handles a click has to
    // map them to a document.
    EXPECT_TRUE(sentence.contains(QStringLiteral("href=\"privacy\"")));
    EXPECT_TRUE(sentence.contains(QStringLiteral("href=\"terms\"")));
    EXPECT_TRUE(sentence.contains(QStringLiteral(">политику конфиденциальности</a>")));
    EXPECT_TRUE(sentence.contains(QStringLiteral(">условия использования</a>")));
}
