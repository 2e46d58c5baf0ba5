/*
 * Exercises the translation catalogue behind tr(), where the Russian source text is itself the
 * key. L10n::I() is one shared object whose locale and entries outlive a test, so the fixture
 * resets it on both sides and loads a small bundled (English) and custom catalogue in between.
 * Tests set a locale before looking keys up, because tr(), plural() and exportCatalog() answer for
 * the current one. Bad input gives an empty catalogue from decode() but an empty optional from
 * decodeImported().
 */
#include "l10n/L10n.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace l10n;

namespace {

const QString kChat = QStringLiteral("Чат");
const QString kMessage = QStringLiteral("Сообщение");
const QString kPerson = QStringLiteral("Человек");

class L10nTest : public testing::Test
{
protected:
    // The three keys separate the lookup steps: kChat is in both catalogues, kMessage only in the
    // bundled one, kPerson in neither.
    void SetUp() override
    {
        L10n::I().reset();
        L10n::I().setBundled({{kChat, QStringLiteral("Chat")}, {kMessage, QStringLiteral("Message")}});
        L10n::I().setCustom({{kChat, QStringLiteral("Chatte")}}, QStringLiteral("Français"));
    }
    void TearDown() override { L10n::I().reset(); }
};

TEST_F(L10nTest, LookupOrderPerLocale)
{
    struct Case
    {
        const char *locale;
        QString key;
        QString expected;
    };
    // Codes match exactly, case included: "EN" is not "en" and returns the Russian text.
    const Case cases[] = {
        {"ru", kChat, kChat}, // the source language never looks up
        {"en", kChat, QStringLiteral("Chat")},
        {"en", kPerson, kPerson}, // no entry: the text itself
        {"custom", kChat, QStringLiteral("Chatte")},
        {"custom", kMessage, QStringLiteral("Message")}, // falls back to English
        {"custom", kPerson, kPerson},
        {"de", kChat, kChat}, // any other code behaves like "ru"
        {"", kChat, kChat},
        {"EN", kChat, kChat},
    };
    for (const Case &c : cases) {
        L10n::I().setLocale(QLatin1String(c.locale));
        EXPECT_EQ(tr(c.key), c.expected) << c.locale << " " << c.key.toStdString();
    }
}

TEST_F(L10nTest, BundledAssetIsCompiledInAndValid)
{
    // Replaces the fixture's two entries, so the translation below can only come from the
    // compiled-in asset.
    L10n::I().loadBundled();
    L10n::I().setLocale(QStringLiteral("en"));
    EXPECT_EQ(tr(QStringLiteral("Доступ снят")), QStringLiteral("Access removed"));
    EXPECT_EQ(appMaterialLocale(), QStringLiteral("en"));
    L10n::I().setLocale(QStringLiteral("custom"));
    EXPECT_EQ(appMaterialLocale(), QStringLiteral("ru"));
}

TEST_F(L10nTest, MalformedAssetsGiveAnEmptyCatalogue)
{
    L10n::I().setLocale(QStringLiteral("en"));
    // The fixture already holds "Chat" for kChat; getting the key back shows that a failed load
    // drops the old entries instead of keeping them.
    for (const char *file : {"array.json", "missing.json"}) {
        L10n::I().loadBundled(QStringLiteral(TALVIK_TEST_DATA_DIR "/") + QLatin1String(file));
        EXPECT_EQ(tr(kChat), kChat) << file;
    }
    EXPECT_TRUE(L10n::decode("{not json").isEmpty());
    EXPECT_TRUE(L10n::decode("").isEmpty());

    L10n::I().loadBundled(QStringLiteral(TALVIK_TEST_DATA_DIR "/mixed.json"));
    EXPECT_EQ(tr(kChat), QStringLiteral("Chat"));
    EXPECT_EQ(tr(QStringLiteral("Число")), QStringLiteral("Число")); // a number is skipped
}

TEST_F(L10nTest, ImportConvertsValuesToText)
{
    const auto imported = L10n::decodeImported(R"({"Чат": "Chat", "Число": 5, "Дробь": 1.5})");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->value(QStringLiteral("Число")), QStringLiteral("5"));
    EXPECT_EQ(imported->value(QStringLiteral("Дробь")), QStringLiteral("1.5"));
    EXPECT_FALSE(L10n::decodeImported("[1, 2]"));
    EXPECT_FALSE(L10n::decodeImported("nope"));
}

TEST_F(L10nTest, NestingDepthTable)
{
    // The catalogue object is one level; a value holds the rest.
    const auto catalogue = [](int depth) {
        // Depth 2 gives {"Чат":"Chat","x":[0]}: one level for the object and depth - 1 for the
        // arrays.
        return "{\"Чат\":\"Chat\",\"x\":" + QByteArray(depth - 1, '[') + "0" + QByteArray(depth - 1, ']') + "}";
    };
    // 64 is the deepest accepted level. One more refuses the whole document, so the valid "Чат"
    // entry is lost with it.
    const std::pair<int, bool> cases[] = {{2, true}, {64, true}, {65, false}, {20000, false}};
    for (const auto &[depth, accepted] : cases) {
        EXPECT_EQ(L10n::decodeImported(catalogue(depth)).has_value(), accepted) << depth;
        EXPECT_EQ(L10n::decode(catalogue(depth)).contains(QStringLiteral("Чат")), accepted) << depth;
    }
}

TEST_F(L10nTest, KnownKeysAndExportTemplate)
{
    L10n::I().setLocale(QStringLiteral("en"));
    tr(kPerson);
    tr(kPerson);
    tr(QStringLiteral("Ещё"));
    // Known keys join the catalogue's with those looked up, without duplicates and sorted:
    // kMessage was never looked up here, kPerson was looked up twice. "Чат" precedes "Человек"
    // because "а" sorts before "е".
    EXPECT_EQ(L10n::I().knownKeys(), (QStringList{QStringLiteral("Ещё"), kMessage, kChat, kPerson}));

    const CatalogEntries entries = L10n::I().exportCatalog();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2], qMakePair(kChat, QStringLiteral("Chat")));
    EXPECT_EQ(entries[3], qMakePair(kPerson, kPerson)); // no English entry: the key stays

    L10n::I().setLocale(QStringLiteral("ru"));
    for (const auto &[key, value] : L10n::I().exportCatalog())
        EXPECT_EQ(key, value);

    // "Б" is passed before "А" to show that encoding keeps the given order and does not sort.
    const QByteArray file
        = L10n::encodeCatalog({{QStringLiteral("Б"), QStringLiteral("b")}, {QStringLiteral("А"), QStringLiteral("a")}});
    EXPECT_EQ(file, QByteArray("{\n  \"Б\": \"b\",\n  \"А\": \"a\"\n}"));
    EXPECT_EQ(L10n::decode(file).value(QStringLiteral("А")), QStringLiteral("a"));
}

// Russian picks a count's form by its last digits, English by whether it is one; each form is looked up.
TEST_F(L10nTest, PluralFormsFollowTheLanguage)
{
    L10n::I().setBundled({{QStringLiteral("файл"), QStringLiteral("file")},
        {QStringLiteral("файла"), QStringLiteral("files")}, {QStringLiteral("файлов"), QStringLiteral("files")}});
    struct Case
    {
        qint64 n;
        const char *ru;
        const char *en;
    };
    // 21 ends in 1, so Russian takes "файл", yet English needs exactly one and gives "files". 112
    // ends in 2 but also in 12, hence "файлов". For -1 English uses the singular, Russian the last
    // form.
    const Case cases[] = {{1, "файл", "file"}, {2, "файла", "files"}, {5, "файлов", "files"}, {11, "файлов", "files"},
        {21, "файл", "files"}, {22, "файла", "files"}, {112, "файлов", "files"}, {0, "файлов", "files"},
        {-1, "файлов", "file"}};
    const auto word
        = [](qint64 n) { return plural(n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов")); };
    for (const Case &c : cases) {
        L10n::I().setLocale(QStringLiteral("ru"));
        EXPECT_EQ(word(c.n), QString::fromUtf8(c.ru)) << c.n;
        L10n::I().setLocale(QStringLiteral("en"));
        EXPECT_EQ(word(c.n), QString::fromUtf8(c.en)) << c.n;
    }
}

TEST(ResolveTargetLang, CutsRegionAndFallsBackToEnglish)
{
    // The code is cut at the first "-" or "_" and lower-cased: "EN_us" gives "en". An unsupported
    // language ("ko") or nothing before the separator ("-ru") gives English.
    const std::pair<const char *, const char *> cases[] = {{"pt-BR", "pt"}, {"EN_us", "en"}, {"ko", "en"}, {"", "en"},
        {"ru", "ru"}, {"zh_Hans_CN", "zh"}, {"-ru", "en"}, {"uk-UA", "uk"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(resolveTargetLang(QLatin1String(in)), QLatin1String(out)) << in;
}

} // namespace
