// The per-account stores: what a damaged stored value loads as, the cloud forms of stickers and emoji,
// the account scoping with its one-time move of device-wide values, and the emoji keyword index.
#include "state/AccountPrefs.h"
#include "state/chatlist/FolderStore.h"
#include "state/chatlist/RecentSearchStore.h"
#include "state/messages/SavedTagStore.h"
#include "state/stickers/EmojiKeywords.h"
#include "state/stickers/EmojiStore.h"
#include "state/stickers/RecentEmojiStore.h"
#include "state/stickers/StickerStore.h"
#include "storage/PrefsStore.h"

#include <gtest/gtest.h>

#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace state;

namespace {

// Members are built in the order they are declared: the directory, the store on a file in it, then
// the account view that points at the store. Keep that order, as each one uses the one before it.
class StoresTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    AccountPrefs account{&prefs};

    void SetUp() override { account.use(QStringLiteral("u1")); }
    // Writes raw text under the current account's key, past the stores' own writers, which is how
    // a test plants damaged JSON.
    void put(const QString &key, const QString &text) { prefs.setString(account.key(key), text); }
};

// The fields not set here keep their defaults, which is why the encoded form further down shows an
// empty pack.
model::CustomSticker sticker(const QString &id, const QString &format, const QString &data)
{
    model::CustomSticker s;
    s.id = id;
    s.format = format;
    s.data = data;
    return s;
}

} // namespace

// Each row plants one text and loads it with the store that owns the key. A loader can answer with
// nothing or with a list that may be empty, and the two are checked apart.
TEST_F(StoresTest, DamagedStoredListsLoadAsNothingOrEmptyAsEachStoreSays)
{
    struct Case
    {
        const char *key;
        const char *text;
        bool some; // loads as a value (possibly empty) rather than none
        int size;
    };
    // For stickers, an entry that is no object is skipped: two objects around a 7 load as 2. An
    // object with a wrongly typed field rejects the whole list: s1 followed by an id of 5 gives
    // nothing, not 1. An empty array is a valid list of stickers but counts as nothing for
    // folders. Saved tags drop m2, whose value is no array, and load as nothing when no entry is
    // left.
    const Case cases[] = {
        {"talvik_stickers_v1", "[]", true, 0},
        {"talvik_stickers_v1", "{}", false, 0},
        {"talvik_stickers_v1", "not json", false, 0},
        {"talvik_stickers_v1", R"([{"id":"s1"},7,{"id":"s2","format":"image"}])", true, 2},
        {"talvik_stickers_v1", R"([{"id":"s1"},{"id":5}])", false, 0},
        {"talvik_sticker_packs_v1", R"([{"id":5}])", false, 0},
        {"talvik_sticker_packs_v1", R"([{"id":"p","name":3}])", false, 0},
        {"talvik_sticker_packs_v1", R"([{"id":"p","coverStickerId":"s1"}])", true, 1},
        {"talvik_custom_emoji_v1", R"([{"id":"e1","data":"x"}])", true, 1},
        {"talvik_custom_emoji_v1", R"({"id":"e1"})", false, 0},
        {"talvik_folders_v1", "[]", false, 0},
        {"talvik_folders_v1", R"([{"id":"f_1","name":"Work"},"x"])", true, 1},
        {"talvik_saved_tags_v1", R"({"m1":["a",2],"m2":"x"})", true, 1},
        {"talvik_saved_tags_v1", R"({"m2":"x"})", false, 0},
        {"talvik_saved_tags_v1", "[]", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        const QString key = QString::fromUtf8(c.key);
        put(key, QString::fromUtf8(c.text));
        // Stays unset when the loader returns nothing, so that case is not mistaken for a loaded
        // list of size 0.
        std::optional<int> size;
        if (key == StickerStore::kStickersKey) {
            if (auto v = StickerStore::loadStickers(account))
                size = int(v->size());
        } else if (key == StickerStore::kPacksKey) {
            if (auto v = StickerStore::loadPacks(account))
                size = int(v->size());
        } else if (key == EmojiStore::kKey) {
            if (auto v = EmojiStore::load(account))
                size = int(v->size());
        } else if (key == FolderStore::kKey) {
            if (auto v = FolderStore::load(account))
                size = int(v->size());
        } else if (auto v = SavedTagStore::load(account)) {
            // This last branch takes any key not matched above, so a row for another store needs
            // its own branch before it.
            size = int(v->size());
        }
        EXPECT_EQ(size.has_value(), c.some);
        if (size) {
            EXPECT_EQ(*size, c.size);
        }
    }
    // The number in the tag list is kept as the text "2", so a tag list is converted where the
    // recent emoji in the next test drop a number.
    put(SavedTagStore::kKey, QStringLiteral(R"({"m1":["a",2],"m2":"x"})"));
    EXPECT_EQ(SavedTagStore::load(account)->value(QStringLiteral("m1")), QStringList({"a", "2"}));
    EXPECT_FALSE(StickerStore::loadStickers(AccountPrefs(&prefs))) << "no account: nothing is read";
}

TEST_F(StoresTest, TextListsKeepTextsAndRecentChatsSkipOnlyTheBrokenEntry)
{
    put(RecentEmojiStore::kKey, QStringLiteral(R"(["😀",3,"👍"])"));
    EXPECT_EQ(RecentEmojiStore::load(account), QStringList({"😀", "👍"}));
    put(RecentEmojiStore::kKey, QStringLiteral("{}"));
    EXPECT_TRUE(RecentEmojiStore::load(account).isEmpty());

    model::Chat a;
    a.id = QStringLiteral("a");
    a.name = QStringLiteral("A");
    model::Chat b = a;
    b.id = QStringLiteral("b");
    RecentSearchStore::saveChats(account, {a, b});
    // The ids go in the opposite order to the chats saved above, so the check that follows would
    // fail if load() took its order from the chats.
    RecentSearchStore::save(account, {QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(RecentSearchStore::load(account), QStringList({"b", "a"}));
    const QString stored = *prefs.getString(account.key(RecentSearchStore::kChatsKey));
    // Breaks only the id of b and leaves the rest as saveChats() wrote it. The replacement relies
    // on the compact form, with no space after the colon; if it matched nothing, both chats would
    // load and the size check would fail.
    put(RecentSearchStore::kChatsKey,
        QString(stored).replace(QStringLiteral(R"("id":"b")"), QStringLiteral(R"("id":5)")));
    const auto chats = RecentSearchStore::loadChats(account);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].id, QStringLiteral("a"));
}

TEST(StickerCloud, InlineLimitAndBuiltInsDecideWhatTravels)
{
    // Exactly as long as the limit allows; the cases add one character to step over it.
    const QString limit(StickerStore::kInlineLimit, QLatin1Char('x'));
    struct Case
    {
        model::CustomSticker s;
        bool cloud;
    };
    // The limit is inclusive: svg data of exactly kInlineLimit characters travels, one more does
    // not, and neither does an empty one. An image held as a data URI stays behind, while a link
    // or a path that starts with a slash goes. The emoji format needs no data. The last row has a
    // link that would do for another sticker, so it is the id that keeps it back.
    const Case cases[] = {
        {sticker("s", "svg", limit), true},
        {sticker("s", "svg", limit + QLatin1Char('x')), false},
        {sticker("s", "svg", ""), false},
        {sticker("s", "emoji", ""), true},
        {sticker("s", "image", "data:image/png;base64,AAAA"), false},
        {sticker("s", "lottie", "https://host/a.json"), true},
        {sticker("s", "image", "/media/a.webp"), true},
        {sticker("tlk_cat", "image", "https://host/cat.webp"), false},
    };
    for (const Case &c : cases) {
        // The trace gives the length of the data and not its text, since two rows hold
        // kInlineLimit characters or more.
        SCOPED_TRACE((c.s.id + " " + c.s.format + " " + QString::number(c.s.data.size())).toStdString());
        EXPECT_EQ(StickerStore::isCloudItem(c.s), c.cloud);
    }
    model::CustomEmoji e;
    e.id = QStringLiteral("e");
    e.format = QStringLiteral("emoji");
    EXPECT_FALSE(EmojiStore::isCloudItem(e)) << "an emoji without data never travels";
    e.format = QStringLiteral("svg");
    e.data = limit;
    // The text was sized by the sticker store's constant, so this also holds emoji to the same
    // inclusive limit.
    EXPECT_TRUE(EmojiStore::isCloudItem(e));
    e.data += QLatin1Char('x');
    EXPECT_FALSE(EmojiStore::isCloudItem(e));
}

TEST(StickerCloud, EncodeAndDecodeKeepOnlyUserPacksAndCloudItems)
{
    model::StickerPack builtIn{QStringLiteral("talvik"), QStringLiteral("Talvik"), QStringLiteral("tlk_cat")};
    model::StickerPack mine{QStringLiteral("p1"), QStringLiteral("Mine"), std::nullopt};
    // Of the three stickers only s1 should go out: tlk_cat is built in, and s2 carries its image
    // as raw data. Of the two packs only p1 should.
    const auto encoded
        = StickerStore::encodeCloud({sticker("tlk_cat", "image", "https://h/c.webp"), sticker("s1", "svg", "<svg/>"),
                                        sticker("s2", "image", "data:,raw")},
            {builtIn, mine});
    // The whole text is compared, so the key order counts too. A sticker in no pack writes an
    // empty "pack", while a pack without a cover leaves that key out.
    EXPECT_EQ(model::dumpCompact(encoded),
        R"({"v":1,"packs":[{"id":"p1","name":"Mine"}],"items":[{"id":"s1","format":"svg","data":"<svg/>","pack":""}]})");
    const auto decoded = StickerStore::decodeCloud(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first.size(), 1u);
    EXPECT_EQ(decoded->second, std::vector<model::StickerPack>{mine});

    // The built-in entries are added after encoding, so this shows that decodeCloud() filters by
    // itself and does not count on the encoder: both sizes stay 1.
    auto withBuiltIn = encoded;
    withBuiltIn["items"].push_back(sticker("tlk_dog", "emoji", "").toJson());
    withBuiltIn["packs"].push_back(builtIn.toJson());
    EXPECT_EQ(StickerStore::decodeCloud(withBuiltIn)->first.size(), 1u);
    EXPECT_EQ(StickerStore::decodeCloud(withBuiltIn)->second.size(), 1u);
    // The two cloud forms differ: stickers are an object with items and packs, emoji a bare array.
    // Each decoder is given the other's outer shape here and must return nothing.
    EXPECT_FALSE(StickerStore::decodeCloud(model::Json::array()));
    EXPECT_FALSE(StickerStore::decodeCloud(model::Json::parse(R"({"items":[{"id":5}]})")));
    EXPECT_FALSE(EmojiStore::decodeCloud(model::Json::object()));
    // An entry with an empty id is dropped alone: two come in and one loads.
    EXPECT_EQ(
        EmojiStore::decodeCloud(
            model::Json::parse(R"([{"id":"e","format":"emoji","data":"😀"},{"id":"","data":"x","format":"emoji"}])"))
            ->size(),
        1u);
}

TEST_F(StoresTest, DeviceWideValuesMoveOnceToTheFirstAccountOnly)
{
    AccountPrefs fresh(&prefs);
    // SetUp() has already called use() for u1. Clearing any marker it left makes the next use()
    // count as the first one, which is the one that moves values.
    prefs.remove(AccountPrefs::kMigratedKey);
    prefs.setString(QStringLiteral("talvik_folders_v1"), QStringLiteral(R"([{"id":"f_1","name":"Old"}])"));
    prefs.setStringList(QStringLiteral("deleted.chats"), {QStringLiteral("c1")});
    prefs.setString(QStringLiteral("settings.blob"), QStringLiteral("{}"));
    // The move happens inside this call, so the device-wide values must be written before it. It
    // covers string lists as well as plain text, and the old keys are gone afterwards.
    fresh.use(QStringLiteral("first"));
    EXPECT_EQ(FolderStore::load(fresh)->front().name, QStringLiteral("Old"));
    EXPECT_EQ(fresh.getStringList(QStringLiteral("deleted.chats")), QStringList{QStringLiteral("c1")});
    EXPECT_FALSE(prefs.contains(QStringLiteral("talvik_folders_v1")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("settings.blob")));

    // A value written device-wide later (an older build) is not merged into the next account.
    prefs.setString(QStringLiteral("talvik_folders_v1"), QStringLiteral(R"([{"id":"f_2","name":"Late"}])"));
    fresh.use(QStringLiteral("second"));
    EXPECT_FALSE(FolderStore::load(fresh));
    EXPECT_FALSE(fresh.getString(QStringLiteral("settings.blob")));
    // With no account, a write must be dropped. The key checked below is what the "acct.<id>."
    // prefix would give for an empty id, where values of no account would otherwise gather.
    fresh.use(QString());
    fresh.setString(QStringLiteral("settings.blob"), QStringLiteral("x"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("acct..settings.blob")));
}

TEST(EmojiKeywordsTest, StripsVariationSelectorsAndDecodesOffTheLoop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keywords.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The heart is stored here without a variation selector, so the lookups that carry one succeed
    // only if it is stripped first.
    f.write(R"({"❤":"heart love","😀":"smile"})");
    f.close();
    // The index is reached through static calls and shared by the tests in this process, so each
    // test must reset it to its own file before loading.
    EmojiKeywords::resetForTest(path);
    EXPECT_EQ(EmojiKeywords::keywordsFor(QStringLiteral("😀")), QString()) << "empty before the load";
    // Two callers at once; the worker may already be done when the second asks, so only the outcome counts.
    auto first = EmojiKeywords::ensureLoaded();
    QCoro::waitFor(EmojiKeywords::ensureLoaded());
    // Both tasks have finished before the index is read.
    QCoro::waitFor(std::move(first));
    EXPECT_TRUE(EmojiKeywords::loaded());
    EXPECT_EQ(EmojiKeywords::keywordsFor(QStringLiteral("❤️")), QStringLiteral("heart love"));
    // U+FE0E asks for the text form and must be stripped just like U+FE0F.
    EXPECT_EQ(EmojiKeywords::keywordsFor(QString::fromUtf16(u"\u2764\uFE0E")), QStringLiteral("heart love"));
    // The decoding ran on another thread than the one waiting here, so parsing does not hold up
    // the event loop.
    EXPECT_NE(EmojiKeywords::decodeThreadForTest(), QThread::currentThread());

    struct Case
    {
        const char *text;
        bool ok;
    };
    // One value that is not text rejects the whole index, as do an array at the top and JSON that
    // is cut off.
    for (const Case &c : {Case{R"({"a":"b"})", true}, Case{R"({"a":1})", false}, Case{"[]", false}, Case{"{", false}})
        EXPECT_EQ(EmojiKeywords::decodeIndex(QByteArray(c.text)).has_value(), c.ok) << c.text;

    // The file does not exist. The smile found nothing before the first load, and must find
    // nothing again now, so the reset has to drop the earlier index as well as change the path.
    EmojiKeywords::resetForTest(dir.filePath(QStringLiteral("missing.json")));
    QCoro::waitFor(EmojiKeywords::ensureLoaded());
    EXPECT_TRUE(EmojiKeywords::loaded()) << "a broken asset leaves an empty index, not another try";
    EXPECT_EQ(EmojiKeywords::keywordsFor(QStringLiteral("😀")), QString());
}

TEST(EmojiKeywordsTest, TheBundledIndexFindsEmojiByRussianAndEnglishWords)
{
    // Loads the real asset. The test above leaves the path on a missing file, so the reset is
    // needed here too.
    EmojiKeywords::resetForTest(EmojiKeywords::kAssetPath);
    QCoro::waitFor(EmojiKeywords::ensureLoaded());
    struct Case
    {
        QString emoji;
        const char *word; // what a search typed, in lower case
    };
    const std::vector<Case> cases{
        {QStringLiteral("❤️"), "сердце"}, {QStringLiteral("❤️"), "heart"}, {QStringLiteral("👍"), "нравится"},
        {QStringLiteral("❤️‍🔥"), "огонь"}, // a sequence the asset stores without U+FE0F
        {QStringLiteral("👍🏽"), "палец"}, // a skin tone
        {QStringLiteral("🇷🇺"), "россия"}, // a flag
    };
    // Looks for the word anywhere in the text, as one emoji has several: the heart must answer to
    // both its Russian and its English word.
    for (const Case &c : cases)
        EXPECT_TRUE(EmojiKeywords::keywordsFor(c.emoji).contains(QString::fromUtf8(c.word)))
            << c.word << ": " << EmojiKeywords::keywordsFor(c.emoji).toStdString();
    EXPECT_EQ(EmojiKeywords::keywordsFor(QStringLiteral("❤️")), EmojiKeywords::keywordsFor(QStringLiteral("❤")));
    // The match above is case sensitive, so a capital letter in the index would hide an emoji from
    // a search typed in lower case.
    EXPECT_EQ(EmojiKeywords::keywordsFor(QStringLiteral("❤️")),
        EmojiKeywords::keywordsFor(QStringLiteral("❤️")).toLower());
}
