// The legal page's loading: shown documents, refused ones, and the public page opened through the filter.
#include "features/legal/LegalPage.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using legal::LegalDoc;
using legal::LegalPage;

namespace {

// GoogleTest builds a new fixture object for each test, so the fake files, the read log and the
// opened addresses start out empty every time.
class LegalPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reader is set on the class, not on a page, and the lambda captures this fixture, so
        // it must not stay installed once the fixture is gone.
        LegalPage::setReader([this](const QString &path) -> std::optional<QString> {
            // The path is logged before the lookup, so a read that finds no file still shows up in
            // the log.
            reads << path;
            const auto it = files.find(path);
            return it == files.end() ? std::nullopt : std::optional<QString>(*it);
        });
        LegalPage::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Without this reset both hooks would keep pointing at a destroyed fixture, and a later
        // test that installs none of its own would call into it.
        LegalPage::setReader(nullptr);
        LegalPage::setOpener(nullptr);
    }

    QHash<QString, QString> files;
    QStringList reads;
    QList<QUrl> opened;
};

TEST_F(LegalPageTest, LoadsTheDocumentAfterItComesUp)
{
    files[QStringLiteral("assets/legal/terms.md")] = QStringLiteral("\n# Условия\n\nТекст.");
    LegalPage page;
    page.setDoc(int(LegalDoc::Terms));
    EXPECT_FALSE(page.loaded());
    EXPECT_FALSE(page.failed());
    // Attaching the spy after setDoc loses no signal, because the load runs only when wait() spins
    // the event loop.
    QSignalSpy changed(&page, &LegalPage::stateChanged);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_TRUE(page.loaded());
    EXPECT_FALSE(page.failed());
    EXPECT_EQ(reads, QStringList{QStringLiteral("assets/legal/terms.md")}); // the privacy default never read
    EXPECT_EQ(page.text(), QStringLiteral("\n# Условия\n\nТекст."));
}

TEST_F(LegalPageTest, MissingOrForeignAssetsFailAndOfferThePublicPage)
{
    // Terms gets an HTML page and privacy has no entry at all, so the loop meets both kinds of
    // failure.
    files[QStringLiteral("assets/legal/terms.md")] = QStringLiteral("<!doctype html><html>Not found</html>");
    for (const LegalDoc doc : {LegalDoc::Privacy, LegalDoc::Terms}) {
        LegalPage page;
        page.setDoc(int(doc));
        QSignalSpy changed(&page, &LegalPage::stateChanged);
        ASSERT_TRUE(changed.wait(2000));
        EXPECT_TRUE(page.failed());
        EXPECT_FALSE(page.loaded());
        page.openPublicPage();
    }
    // The assertion ends the test here if an address is absent, which keeps the indexing below in
    // range.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/legal/privacy/"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/legal/terms/"));
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
}

TEST_F(LegalPageTest, PageClosedBeforeItsLoadReadsNothing)
{
    files[QStringLiteral("assets/legal/privacy.md")] = QStringLiteral("# Политика");
    auto page = std::make_unique<LegalPage>();
    page.reset();
    QCoreApplication::processEvents(); // the queued load would run here
    EXPECT_TRUE(reads.isEmpty());
}

// A plain TEST installs no fake reader, so the text comes from the page's own source.
TEST(LegalPageAssets, ShippedDocumentsAreShown)
{
    for (const LegalDoc doc : {LegalDoc::Privacy, LegalDoc::Terms}) {
        LegalPage page;
        page.setDoc(int(doc));
        QSignalSpy changed(&page, &LegalPage::stateChanged);
        ASSERT_TRUE(changed.wait(2000));
        EXPECT_TRUE(page.loaded()) << int(doc);
        EXPECT_TRUE(page.text().startsWith(u'#'));
    }
}

} // namespace
