// The settings registry and its search: hit order and parent labels, titles and parents of sub-sections,
// unknown keys, the desktop threshold.
#include "features/settings/SettingsCatalog.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

using settings::SettingsCatalog;
using Hit = SettingsCatalog::Hit;

namespace {

// Reduces hits to (label, parent) pairs in search order, so one comparison checks count, order and
// both texts. The section key is dropped; tests that care about it read the hit itself.
std::vector<std::pair<QString, QString>> labelsAndParents(const QString &query)
{
    std::vector<std::pair<QString, QString>> out;
    for (const Hit &hit : SettingsCatalog::search(query))
        out.emplace_back(hit.label, hit.parent);
    return out;
}

class SettingsCatalogTest : public ::testing::Test
{
protected:
    // L10n::I() is one shared instance. A custom table or locale left in it by one test would
    // change the labels that the next one searches, so it is reset on both sides.
    void SetUp() override { l10n::L10n::I().reset(); }
    void TearDown() override { l10n::L10n::I().reset(); }
};

} // namespace

TEST_F(SettingsCatalogTest, SearchListsTitlesFirstThenIndexLabelsWithParents)
{
    using Pairs = std::vector<std::pair<QString, QString>>;
    // Matching ignores case and may start inside a label: "груп" finds "Группы" at its start and
    // "Приглашения в группы" near its end.
    EXPECT_EQ(labelsAndParents(QStringLiteral("груп")),
        (Pairs{{QStringLiteral("Группы"), QStringLiteral("Уведомления")},
            {QStringLiteral("Приглашения в группы"), QStringLiteral("Приватность")}}));
    EXPECT_EQ(labelsAndParents(QStringLiteral("ПАРОЛ")),
        (Pairs{{QStringLiteral("Облачный пароль (2FA)"), QStringLiteral("Приватность")},
            {QStringLiteral("Изменить пароль"), QStringLiteral("Приватность")}}));
    // A section title and an index label that both match appear twice, title first without a parent.
    EXPECT_EQ(labelsAndParents(QStringLiteral("plura")),
        (Pairs{{QStringLiteral("Zelmor Chat Plura"), QString()},
            {QStringLiteral("Zelmor Chat Plura"), QStringLiteral("Zelmor Chat Plura")}}));
    EXPECT_EQ(labelsAndParents(QStringLiteral("выйти")),
        (Pairs{{QStringLiteral("Выйти из аккаунта"), QStringLiteral("Аккаунт")}}));
    // The leading space is kept: no label has a space before this word.
    EXPECT_TRUE(SettingsCatalog::search(QStringLiteral(" тема")).empty());
    EXPECT_TRUE(SettingsCatalog::search(QStringLiteral("xyz")).empty());
    // Blanks alone do not count as a search, but a blank followed by text does, even when that
    // text finds nothing.
    EXPECT_FALSE(SettingsCatalog::searching(QStringLiteral("   ")));
    EXPECT_TRUE(SettingsCatalog::searching(QStringLiteral(" тема")));
    // Only the titles of the two sub-window/news keys can match.
    const auto news = SettingsCatalog::search(QStringLiteral("новост"));
    // Stops the test here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].key, QStringLiteral("news"));
}

TEST_F(SettingsCatalogTest, SearchMatchesTranslationsToo)
{
    // The table maps the Russian source string to its translation, and the "custom" locale
    // selected next puts it to use. "motion" does not occur in the Russian text, so the hit can
    // only come from the translation, and its label is the translated one.
    l10n::L10n::I().setCustom(
        {{QStringLiteral("Уменьшить движение"), QStringLiteral("Reduce motion")}}, QStringLiteral("test"));
    l10n::L10n::I().setLocale(QStringLiteral("custom"));
    const auto hits = SettingsCatalog::search(QStringLiteral("motion"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].key, QStringLiteral("appearance"));
    EXPECT_EQ(hits[0].label, QStringLiteral("Reduce motion"));
}

TEST_F(SettingsCatalogTest, TitlesParentsAndRailPositions)
{
    struct Case
    {
        const char16_t *key;
        const char16_t *title;
        const char16_t *parent;
        // 0 is both the position of "account" and the answer for a key that has no rail row of its
        // own, such as "password" or "nowhere".
        int railIndex;
    };
    const Case cases[] = {
        {u"account", u"Аккаунт", u"account", 0},
        {u"password", u"Изменить пароль", u"privacy", 0},
        {u"sessions", u"Активные сессии", u"privacy", 0},
        {u"blocked", u"Заблокированные пользователи", u"privacy", 0},
        {u"delete", u"Удалить аккаунт", u"account", 0},
        {u"privacy", u"Приватность", u"privacy", 3},
        {u"help", u"Помощь", u"help", 10},
        {u"nowhere", u"Настройки", u"nowhere", 0},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(SettingsCatalog::titleFor(key), QString::fromUtf16(c.title)) << key.toStdString();
        EXPECT_EQ(SettingsCatalog::parentSection(key), QString::fromUtf16(c.parent)) << key.toStdString();
        EXPECT_EQ(SettingsCatalog::activeIndex(key), c.railIndex) << key.toStdString();
    }
    // activeIndex() does not look up parents: "password" alone gives 0 in the table above. A
    // caller that wants the rail row of a sub-section must go through parentSection() first, here
    // "privacy" at 3.
    EXPECT_EQ(SettingsCatalog::activeIndex(SettingsCatalog::parentSection(QStringLiteral("password"))), 3);
    EXPECT_EQ(SettingsCatalog::railKeys().size(), 11);
    // With no section chosen, the desktop layout falls back to the account section.
    EXPECT_EQ(SettingsCatalog::desktopKey(QString()), QStringLiteral("account"));
    EXPECT_EQ(SettingsCatalog::icon(QStringLiteral("nowhere")), SettingsCatalog::icon(QStringLiteral("help")));
    // The limit is inclusive: 1000 is already desktop and 999 is not.
    EXPECT_TRUE(SettingsCatalog::desktop(1000));
    EXPECT_FALSE(SettingsCatalog::desktop(999));
}
