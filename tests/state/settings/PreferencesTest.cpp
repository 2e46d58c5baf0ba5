/*
 * Checks that preferences come back correctly from what is stored on the device. Most tests write
 * raw keys into the store, call make() to build the application state anew and compare what it
 * restored, so the keys have to be in place before make(). Broken or out-of-range values must end
 * in a usable setting. The chosen language lives in a process-wide object as well as in the state,
 * so it has to be put back after each test.
 */
#include "ListsFixture.h"

#include "data/DefaultStickers.h"
#include "l10n/L10n.h"
#include "state/AccountPrefs.h"
#include "state/stickers/EmojiStore.h"
#include "state/stickers/RecentEmojiStore.h"
#include "state/stickers/StickerStore.h"

class PreferencesTest : public ListsTest
{
protected:
    void TearDown() override
    {
        ListsTest::TearDown();
        // The language object outlives the application state; without this a test that ends in
        // another language would change the texts the next test sees.
        l10n::L10n::I().setLocale(QStringLiteral("ru"));
    }
};

TEST_F(PreferencesTest, SidebarWidthRestoresClamped)
{
    // 900 is cut to the upper bound 520 and 10 is raised to the lower bound 84. A missing key
    // gives the default 332, and 400 lies inside the range and passes unchanged.
    const std::pair<std::optional<double>, double> cases[]
        = {{900.0, 520.0}, {10.0, 84.0}, {std::nullopt, 332.0}, {400.0, 400.0}};
    for (const auto &[stored, expected] : cases) {
        if (stored)
            prefs->setDouble("ui.sidebarWidth", *stored);
        else
            prefs->remove("ui.sidebarWidth");
        make();
        EXPECT_EQ(app->preferences()->sidebarWidth(), expected);
    }
    // The setter applies the same bounds before saving, so the store holds 520 and not 1000.
    app->preferences()->setSidebarWidth(1000);
    EXPECT_EQ(prefs->getDouble("ui.sidebarWidth"), 520.0);
}

TEST_F(PreferencesTest, LocaleRestoreTable)
{
    // An empty optional means that the key is absent from the store, which is different from an
    // empty text.
    struct Case
    {
        const char *name;
        std::optional<QString> locale;
        std::optional<QString> custom;
        QString expected;
    };
    // "[1,2]" is valid JSON but not an object of texts, so the custom language has nothing to show
    // and falls back to "ru". A broken catalogue does no harm while another language is chosen.
    const Case cases[] = {
        {"missing", std::nullopt, std::nullopt, "ru"},
        {"english", QString("en"), std::nullopt, "en"},
        {"a broken custom catalogue keeps English", QString("en"), QString("{not json"), "en"},
        {"custom with its catalogue", QString("custom"), QString(R"({"Привет":"Hallo"})"), "custom"},
        {"custom without a readable catalogue", QString("custom"), QString("[1,2]"), "ru"},
        {"an unknown code", QString("xx"), std::nullopt, "ru"},
    };
    for (const auto &c : cases) {
        // Both keys are removed first, because a catalogue left by an earlier case would make a
        // later "custom" case pass or fail for the wrong reason.
        prefs->remove("l10n.locale");
        prefs->remove("l10n.custom");
        if (c.locale)
            prefs->setString("l10n.locale", *c.locale);
        if (c.custom)
            prefs->setString("l10n.custom", *c.custom);
        const quint64 before = app ? app->localeRev() : 0;
        make();
        EXPECT_EQ(app->preferences()->locale(), c.expected) << c.name;
        // The state and the process-wide language object must agree, since texts are looked up
        // through the latter.
        EXPECT_EQ(l10n::L10n::I().locale(), c.expected) << c.name;
        EXPECT_GE(app->localeRev(), 1u) << c.name;
        Q_UNUSED(before);
    }
}

TEST_F(PreferencesTest, ActivitySettings)
{
    // With nothing stored the music source is on and games are off; the next block stores the
    // opposite of both, so defaults cannot pass for restored values.
    make();
    EXPECT_TRUE(app->preferences()->actSpotify());
    EXPECT_FALSE(app->preferences()->actGames());
    prefs->setBool("act.spotify", false);
    prefs->setBool("act.games", true);
    prefs->setString("act.apps", R"([{"id":"spotify","name":"Spotify","art":"","enabled":false}])");
    make();
    EXPECT_FALSE(app->preferences()->actSpotify());
    EXPECT_TRUE(app->preferences()->actGames());
    ASSERT_EQ(app->preferences()->detectedApps().size(), 1u);
    EXPECT_FALSE(app->preferences()->detectedApps()[0].enabled);
    // An unreadable list restores as an empty one.
    prefs->setString("act.apps", "{broken");
    make();
    EXPECT_TRUE(app->preferences()->detectedApps().empty());
}

TEST_F(PreferencesTest, MediaRecoveryRefreshesAtMostEvery30Seconds)
{
    loadChats({chat("a")});
    app->chatList()->stopAutoSync(); // only the recovery fetches here
    // Forgets the fetches made while loading, so the counts below start at zero.
    backend.calls.clear();
    app->onMediaForbidden();
    clock.advance(10000);
    app->onMediaForbidden();
    EXPECT_EQ(backend.callsStartingWith("fetchChats").size(), 1);
    // The first call came at 0 s and fetched, the second at 10 s was held back. This makes it 31 s
    // after the first, just past the limit, so the third call fetches.
    clock.advance(21000);
    app->onMediaForbidden();
    EXPECT_EQ(backend.callsStartingWith("fetchChats").size(), 2);
}

TEST_F(PreferencesTest, StickersCustomEmojiAndRecentEmojiComeBackWithTheAccount)
{
    {
        // Written through the account layer before the application state exists, as an earlier run
        // would have left it. The block ends this writer before the state reads the same store.
        state::AccountPrefs account(prefs.get());
        account.use(QStringLiteral("u1"));
        model::CustomSticker mine;
        mine.id = QStringLiteral("s1");
        mine.data = QStringLiteral("<svg/>");
        mine.pack = QStringLiteral("p1");
        model::CustomSticker builtInCopy;
        // Carries the id of a built-in sticker, to check that a saved copy does not show up beside
        // the built-in one.
        builtInCopy.id = QStringLiteral("tlk_salute");
        builtInCopy.format = QStringLiteral("lottie");
        state::StickerStore::saveStickers(account, {mine, builtInCopy});
        state::StickerStore::savePacks(account, {model::StickerPack{QStringLiteral("p1"), QStringLiteral("Mine"), {}}});
        model::CustomEmoji cat;
        cat.id = QStringLiteral("e1");
        cat.data = QStringLiteral("/media/cat.png");
        cat.name = QStringLiteral("cat");
        state::EmojiStore::save(account, {cat});
        // The first emoji is given twice; only its first place may survive, so two entries come
        // back.
        state::RecentEmojiStore::save(account, {QStringLiteral("😀"), QStringLiteral("❤️"), QStringLiteral("😀")});
    }
    const auto builtIns = data::DefaultStickers::instance().ensureLoaded();
    ASSERT_FALSE(builtIns.isEmpty());
    // Works for stickers, packs and emoji alike, as it needs nothing but an id member.
    auto ids = [](const auto &list) {
        QStringList out;
        for (const auto &item : list)
            out << item.id;
        return out;
    };

    make();
    state::StickerState *stickers = app->stickers();
    EXPECT_EQ(ids(stickers->stickerPacks()), QStringList{"talvik"}) << "the built-in pack before any account";
    app->useAccount(QStringLiteral("u1"));
    EXPECT_TRUE(stickers->stickersRestored());
    const QStringList stickerIds = ids(stickers->customStickers());
    // The built-ins plus s1. The saved copy of tlk_salute adds nothing to the count.
    ASSERT_EQ(stickerIds.size(), builtIns.size() + 1);
    EXPECT_TRUE(stickerIds.front().startsWith(QStringLiteral("tlk_")));
    EXPECT_EQ(stickerIds.count(QStringLiteral("tlk_salute")), 1);
    // With N built-ins the list has N + 1 entries and its last index is N, so s1 at N - 1 is the
    // last but one.
    EXPECT_EQ(stickerIds.at(builtIns.size() - 1), QStringLiteral("s1")) << "the user's own after the built-ins";
    EXPECT_EQ(ids(stickers->stickerPacks()), QStringList({"talvik", "p1"}));
    EXPECT_EQ(ids(stickers->customEmojis()), QStringList{"e1"});
    EXPECT_TRUE(stickers->customEmojiKnown());
    EXPECT_EQ(stickers->recentEmoji(), QStringList({"😀", "❤️"}));

    // An emoji that is already listed moves to the front instead of being added again, and the new
    // order is saved at once.
    stickers->pushRecentEmoji(QStringLiteral("❤️"));
    EXPECT_EQ(state::RecentEmojiStore::load(app->accountPrefs()), QStringList({"❤️", "😀"}));

    // Another account on this device has none of them.
    make();
    app->useAccount(QStringLiteral("u2"));
    EXPECT_EQ(app->stickers()->customStickers().size(), size_t(builtIns.size()));
    EXPECT_EQ(ids(app->stickers()->stickerPacks()), QStringList{"talvik"});
    EXPECT_TRUE(app->stickers()->customEmojis().empty());
    // Nothing was ever stored for this account, so its emoji count as not yet known, which is not
    // the same as known and empty.
    EXPECT_FALSE(app->stickers()->customEmojiKnown());
    EXPECT_TRUE(app->stickers()->recentEmoji().isEmpty());
}
