// The settings and the look in the application state: the settings text (defaults, key order, the tolerant
// reader), pushes in call order, the theme blend and the desktop portal, navigation, the backup and
// catalogue files, the cache folder and the update check.
#include "AppStateFixture.h"

#include "l10n/L10n.h"
#include "services/desktop/PortalColorScheme.h"
#include "state/settings/SettingsState.h"
#include "state/stickers/StickerPorts.h"
#include "state/stickers/StickerState.h"
#include "state/stickers/StickerStore.h"
#include "storage/PrefsStore.h"
#include "support/Wait.h"
#include "util/JsonText.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A latch that opens once and stays open. A waiter checks isOpen first and awaits the signal only
// if it is false, because a signal sent earlier would never reach it.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool isOpen = false;
    void open()
    {
        // Set before the signal, so that whoever is woken by it already finds the gate open.
        isOpen = true;
        emit opened();
    }
signals:
    void opened();
};

// Answers the sticker and settings calls at once with fixed results. Only pushSettings can be
// held, which lets a test look at the state while a push is still on its way.
class SettingsBackend : public state::StickerBackend
{
public:
    bool holdPushes = false;
    Gate pushGate;
    QStringList pushes;

    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray, QString) override
    {
        co_return services::Result<QString>::failure(services::Status::Offline, "offline", 14);
    }
    QCoro::Task<services::Result<QString>> getSettings() override
    {
        // An empty text stands for an account that has no settings on the service yet.
        co_return services::Result<QString>::success(QString());
    }
    QCoro::Task<services::VoidResult> pushSettings(QString settingsJson) override
    {
        // Recorded before the wait, so a held push is already visible in the list. The test of the
        // push order relies on this to see exactly one.
        pushes << settingsJson;
        // Once the gate has been opened later pushes pass straight through, even with holdPushes
        // still set.
        if (holdPushes && !pushGate.isOpen)
            co_await qCoro(&pushGate, &Gate::opened);
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::Result<model::Message>> sendSticker(
        QString, QString, std::optional<model::ReplyQuote>, QString) override
    {
        co_return services::Result<model::Message>::failure(services::Status::Refused, "no", 9);
    }
    QCoro::Task<services::VoidResult> suggestPost(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::Result<QList<model::SuggestionPost>>> listSuggestions(QString) override
    {
        co_return services::Result<QList<model::SuggestionPost>>::success({});
    }
    QCoro::Task<services::VoidResult> approveSuggestion(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QCoro::Task<services::VoidResult> rejectSuggestion(QString, QString) override
    {
        co_return services::VoidResult::success({});
    }
    QString serviceBase() const override { return QStringLiteral("https://chat.example"); }
};

// A resumed coroutine may queue further events, so one pass might not reach the end of a chain.
// The passes handle what is pending and do not wait for timers that are not yet due.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Shared by all tests in the process, so a test that turns it on has to turn it off again before
// it ends.
bool platformDark = false;
bool standInDark()
{
    return platformDark;
}

// Text that does not parse becomes a null value instead of an exception.
model::Json parse(const QByteArray &text)
{
    return util::parseJsonText(std::string_view(text.constData(), size_t(text.size()))).value_or(model::Json());
}

} // namespace

class SettingsStateTest : public AppStateTest
{
protected:
    // Declared before the store, so it is destroyed after it and the store's folder exists for as
    // long as the store does.
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> store;
    SettingsBackend settingsBackend;
    state::SettingsState *settings = nullptr;

    void SetUp() override
    {
        // The store has to be in place before make(), which builds the application state on top of
        // prefsStore.
        store = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefsStore = store.get();
        make();
        // Set before an account is chosen, so whatever choosing the account sends goes to this
        // backend.
        app->stickers()->setBackend(&settingsBackend);
        app->useAccount(QStringLiteral("u1"));
        settings = app->settings();
        settings->setSystemDark(&standInDark);
        settle();
        // Drops whatever signing in may have pushed, so each test counts only its own pushes.
        settingsBackend.pushes.clear();
    }
    void TearDown() override
    {
        // A push still held at the gate is let through and finished while the application state it
        // belongs to is alive.
        settingsBackend.pushGate.open();
        settle();
        AppStateTest::TearDown();
        l10n::L10n::I().setLocale(QStringLiteral("ru"));
        // Removes a catalogue that a test imported, since the language object is shared by the
        // whole process.
        l10n::L10n::I().setCustom({}, QString());
    }
    // The settings text as saved on this device for the account; empty when nothing has been
    // saved.
    QString stored() const
    {
        return app->accountPrefs().getString(QStringLiteral("settings.blob")).value_or(QString());
    }
    // Returns a plain path. The name may contain folders, but they must exist already, as opening
    // a file does not create them.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Feeds settings text in through the sticker state; the tests then read the result from the
    // settings state.
    void apply(const char *text) { app->stickers()->applySettingsJson(QString::fromUtf8(text)); }
};

TEST_F(SettingsStateTest, FreshSettingsTextHasDefaultsInOrder)
{
    // The switch for groups is on by default, so this saves a text made of nothing but defaults.
    settings->setNotifPref(QStringLiteral("groups"), true); // a save with nothing changed
    // Compared as text and not as parsed JSON, because the order of the keys and the form of the
    // numbers are part of what is checked.
    EXPECT_EQ(stored(),
        QStringLiteral(R"({"notif":{"private":true,"groups":true,"channels":false,"preview":true,"inAppSound":true},)"
                       R"("privacy":{"online":"all","lastSeen":"all","photo":"all","bio":"all","calls":"all",)"
                       R"("groupCalls":"all","groups":"nobody","search":"all"},"reduceMotion":false,)"
                       R"("videoAutoplay":true,"appearance":{"themeMode":"dark","variant":1,"wall":"purple",)"
                       R"("fontScale":1.0},"emojiStatus":""})"));
    // The pushed copy carries the stickers as well, after the same keys.
    ASSERT_EQ(settingsBackend.pushes.size(), 1);
    // Cutting off the closing brace leaves a prefix that the pushed text must continue with a
    // comma and the stickers.
    EXPECT_TRUE(settingsBackend.pushes[0].startsWith(stored().chopped(1) + QStringLiteral(",\"stickers\":")));

    // Accent and picture are absent from the default text. Setting them must put each key at its
    // fixed place and not at the end.
    settings->setAccent(QColor::fromRgba(0xFF112233));
    settings->setChatBackground(QStringLiteral("/media/bg.jpg"));
    const model::Json appearance = parse(stored().toUtf8())["appearance"];
    QStringList keys;
    for (auto it = appearance.begin(); it != appearance.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.join(','), QStringLiteral("themeMode,variant,accent,wall,wallImage,fontScale"));
    // The colour with its full alpha byte does not fit a signed 32-bit number, so it is read as a
    // 64-bit one.
    EXPECT_EQ(appearance["accent"].get<std::int64_t>(), 0xFF112233LL);
}

TEST_F(SettingsStateTest, ReaderToleratesWrongTypesAndClamps)
{
    // Accent and picture start out different from their defaults, so a later case can tell "kept"
    // from "reset".
    settings->setAccent(QColor::fromRgba(0xFF00FF00));
    settings->setChatBackground(QStringLiteral("/media/bg.jpg"));
    struct Case
    {
        const char *text;
        std::function<void(const state::SettingsValues &)> check;
    } cases[] = {
        {R"({"appearance":{"variant":5,"fontScale":2}})",
            [](const auto &v) {
                // Values of the right type but outside the range are moved to the nearest bound: 5
                // becomes 2 and 2 becomes 1.3.
                EXPECT_EQ(v.variant, 2);
                EXPECT_EQ(v.fontScale, 1.3);
            }},
        {R"({"appearance":{"variant":-1,"fontScale":0.5}})",
            [](const auto &v) {
                // The lower bounds in the same way: -1 becomes 0 and 0.5 becomes 0.85.
                EXPECT_EQ(v.variant, 0);
                EXPECT_EQ(v.fontScale, 0.85);
            }},
        {R"({"appearance":{"fontScale":"big","variant":1.5}})",
            [](const auto &v) {
                EXPECT_EQ(v.fontScale, 0.85); // unchanged from the case before
                // 1.5 is a number but not a whole one, so it is ignored like the text beside it.
                EXPECT_EQ(v.variant, 0);
            }},
        // No accent keeps the accent; no photo or track clears them.
        {R"({"appearance":{"wall":""}})",
            [](const auto &v) {
                EXPECT_EQ(v.accent, 0xFF00FF00u);
                EXPECT_TRUE(v.wallImage.isEmpty());
                // An empty wall name is not taken over; the wall stays "purple".
                EXPECT_EQ(v.wall, QStringLiteral("purple"));
            }},
        {R"({"reduceMotion":"yes","videoAutoplay":0})",
            [](const auto &v) {
                // A text or a number where a switch is expected counts as missing and gives the
                // default.
                EXPECT_FALSE(v.reduceMotion);
                EXPECT_TRUE(v.videoAutoplay);
            }},
        {R"({"reduceMotion":true,"videoAutoplay":false})",
            [](const auto &v) {
                EXPECT_TRUE(v.reduceMotion);
                EXPECT_FALSE(v.videoAutoplay);
            }},
        {R"({})",
            [](const auto &v) {
                // Missing switches go back to their defaults, here from true and false set by the
                // case before. Appearance numbers behave differently: a missing or unusable one
                // keeps its current value.
                EXPECT_FALSE(v.reduceMotion);
                EXPECT_TRUE(v.videoAutoplay);
            }},
        {R"({"notif":{"preview":"no","channels":true},"privacy":{"online":1,"photo":"nobody"}})",
            [](const auto &v) {
                // A wrong type spoils only its own key: "preview" stays on, while "channels" from
                // the same object is applied.
                EXPECT_EQ(v.notif["preview"], true);
                EXPECT_EQ(v.notif["channels"], true);
                EXPECT_EQ(v.privacy["online"], "all");
                EXPECT_EQ(v.privacy["photo"], "nobody");
            }},
        {R"({"appearance":{"accent":4278190335,"themeMode":"light"}})",
            [](const auto &v) {
                // 4278190335 is 0xFF0000FF, opaque blue.
                EXPECT_EQ(v.accent, 0xFF0000FFu);
                EXPECT_FALSE(v.dark);
            }},
        {R"(not json)", [](const auto &v) { EXPECT_FALSE(v.dark); }},
    };
    // The cases run in order on one state and several depend on the one before: the text that is
    // not JSON must leave the light theme chosen just above it.
    for (const auto &c : cases) {
        // The checks sit in lambdas shared by this one line, so the trace is what tells which text
        // failed.
        SCOPED_TRACE(c.text);
        apply(c.text);
        c.check(settings->values());
    }
    // "emojis": null marks the custom emoji as known without applying anything.
    apply(R"({"emojis":null})");
    EXPECT_TRUE(app->stickers()->customEmojiKnown());
}

TEST_F(SettingsStateTest, KeysOfOtherClientsTravelOnAfterOwnKeys)
{
    // Brings in a key this application does not know, next to one it does.
    apply(R"({"future":{"x":1},"notif":{"groups":false}})");
    // Any change of its own makes the state write the whole text again, and this is when a foreign
    // key could get lost.
    settings->setReduceMotion(true);
    const QString text = stored();
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("emojiStatus":"","future":{"x":1}})"))) << qPrintable(text);
    EXPECT_FALSE(settings->notifPref(QStringLiteral("groups")));
}

TEST_F(SettingsStateTest, PushesLandInCallOrder)
{
    // The first push stops at the gate carrying 1.1; the two later changes arrive while it is
    // still under way.
    settingsBackend.holdPushes = true;
    settings->setFontScale(1.1);
    settings->setFontScale(1.2);
    settings->setFontScale(1.25);
    settle();
    ASSERT_EQ(settingsBackend.pushes.size(), 1); // one push at a time
    // The flag is cleared as well as the gate opened, so the follow-up push does not stop.
    settingsBackend.holdPushes = false;
    settingsBackend.pushGate.open();
    settle();
    ASSERT_EQ(settingsBackend.pushes.size(), 2); // the middle text is overtaken by the newest
    EXPECT_EQ(parse(settingsBackend.pushes[0].toUtf8())["appearance"]["fontScale"], 1.1);
    EXPECT_EQ(parse(settingsBackend.pushes[1].toUtf8())["appearance"]["fontScale"], 1.25);
    // The copy on the device does not wait for the service and holds the last value.
    EXPECT_EQ(parse(stored().toUtf8())["appearance"]["fontScale"], 1.25);
}

TEST_F(SettingsStateTest, ThemeModesBlendForOneSecond)
{
    platformDark = true;
    settings->applyThemeMode(QStringLiteral("system"));
    EXPECT_TRUE(settings->dark());
    // The argument is the time since the switch began, in seconds. A full second ends any blend
    // that the change above started, so the toggle begins from rest.
    settings->onThemeTick(1.0);
    settings->toggleTheme(); // from "system" on a dark desktop: a fixed light
    EXPECT_EQ(settings->themeMode(), QStringLiteral("light"));
    EXPECT_FALSE(settings->dark());
    EXPECT_TRUE(settings->switching());
    // The mode has already changed but no time has passed, so the picture is still fully dark.
    EXPECT_DOUBLE_EQ(settings->themeDarkness(), 1.0);
    settings->onThemeTick(0.5);
    EXPECT_NEAR(settings->themeDarkness(), 0.5, 0.01); // the ease-in-out curve's middle
    EXPECT_GT(settings->tokens().text().lightnessF(), 0.0);
    // Past the end the blend must stop at exactly 0 and not overshoot.
    settings->onThemeTick(1.2);
    EXPECT_FALSE(settings->switching());
    EXPECT_DOUBLE_EQ(settings->themeDarkness(), 0.0);
    EXPECT_EQ(settings->tokens().dark(), false);
    EXPECT_EQ(parse(stored().toUtf8())["appearance"]["themeMode"], "light");
    platformDark = false;
    // The desktop now reports light, and choosing "system" again asks it anew.
    settings->applyThemeMode(QStringLiteral("system"));
    EXPECT_FALSE(settings->dark());
    // The animation itself ends within its second.
    settings->toggleTheme();
    // The limit of 3 s turns an animation that never ends into a failed check instead of a hanging
    // test.
    QElapsedTimer timer;
    timer.start();
    while (settings->switching() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(settings->switching());
}

TEST_F(SettingsStateTest, EveryFrameOfASwitchShowsTheExactBlendOfTheTwoLooks)
{
    // Each look is captured at the end of its own switch, so both are pure and can serve as end
    // points for the blends below.
    settings->applyThemeMode(QStringLiteral("dark"));
    settings->onThemeTick(1.0);
    const theme::ThemeTokens dark = settings->tokens();
    settings->applyThemeMode(QStringLiteral("light"));
    settings->onThemeTick(1.0);
    const theme::ThemeTokens light = settings->tokens();

    settings->toggleTheme();
    EXPECT_EQ(settings->tokens(), light); // the switch starts from the look on screen
    // Connected after the toggle, so only the frames below are counted.
    int notified = 0;
    QObject::connect(settings, &state::SettingsState::tokensChanged, [&] { ++notified; });
    // Each frame's blend, read as often as the views like; a frame that reused an older blend would fail.
    for (const auto &[seconds, eased] : {std::pair{0.25, 0.129}, {0.5, 0.5}, {0.9, 0.980}}) {
        settings->onThemeTick(seconds);
        const theme::ThemeTokens at = settings->tokens();
        EXPECT_NEAR(settings->themeDarkness(), eased, 0.005) << seconds;
        // Darkness is the weight of the blend: 0 gives the light look and 1 the dark one. The
        // expected value is built from the darkness just reported, so rounding in the curve plays
        // no part.
        EXPECT_EQ(at, theme::ThemeTokens::lerp(light, dark, settings->themeDarkness())) << seconds;
        EXPECT_EQ(settings->tokens(), at) << seconds;
    }
    // Reading the tokens twice per frame did not add any notifications.
    EXPECT_EQ(notified, 3); // one notification a frame
    settings->onThemeTick(1.0);
    EXPECT_EQ(settings->tokens(), dark);
}

TEST_F(SettingsStateTest, SettingsBackStepsUpOneLevel)
{
    // Left is the section shown, right the one that going back leads to. An empty text is the root
    // list, which is also where an unknown section ends up.
    const std::pair<const char *, const char *> cases[] = {{"blocked", "privacy"}, {"sessions", "privacy"},
        {"password", "privacy"}, {"delete", "account"}, {"privacy", ""}, {"appearance", ""}, {"unknown", ""}};
    settings->openSettings();
    for (const auto &[from, to] : cases) {
        settings->setSettingsSection(QString::fromUtf8(from));
        settings->settingsBack();
        EXPECT_EQ(settings->settingsSection(), QString::fromUtf8(to)) << from;
        EXPECT_TRUE(settings->settingsOpen());
    }
    // The last case left the root showing, so this step has no level above it and closes the
    // settings.
    settings->settingsBack(); // from the root
    EXPECT_FALSE(settings->settingsOpen());
}

TEST_F(SettingsStateTest, SignOutClosesSettingsAndReturnsToAccount)
{
    settings->openSettings();
    // Moved away from "account" first, so that the reset after signing out can be seen.
    settings->setSettingsSection(QStringLiteral("privacy"));
    wait(app->clearSession());
    EXPECT_FALSE(settings->settingsOpen());
    EXPECT_EQ(settings->settingsSection(), QStringLiteral("account"));
}

TEST_F(SettingsStateTest, BackupRoundTripAndPartialFiles)
{
    // 100 inline SVG stickers at the largest inline size make a file of about 5 MB.
    std::vector<model::CustomSticker> own;
    for (int i = 0; i < 100; ++i) {
        model::CustomSticker s;
        s.id = QStringLiteral("s%1").arg(i);
        s.format = QStringLiteral("svg");
        // The two tags take 5 + 6 = 11 characters, so each sticker is exactly 49152 characters
        // long.
        s.data = QStringLiteral("<svg>") + QString(49152 - 11, QLatin1Char('x')) + QStringLiteral("</svg>");
        own.push_back(s);
    }
    model::Json catalog = model::Json::object();
    catalog["stickers"] = state::StickerStore::encodeCloud(own, {});
    // Handed in as settings text, so that the stickers take the same way in as a catalogue from
    // the service.
    app->stickers()->applySettingsJson(QString::fromStdString(catalog.dump()));
    ASSERT_TRUE(app->stickers()->stickerById(QStringLiteral("s99")).has_value());
    settings->setAccent(QColor::fromRgba(0xFF123456));
    settings->setFontScale(1.15);
    const QString path = dir.filePath(state::SettingsState::kBackupName);
    settings->exportSettingsBackup(path);
    EXPECT_EQ(app->toast(), QStringLiteral("Файл сохранён"));
    const QByteArray exported = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The 100 stickers alone make 4,915,200 bytes, so a file that is not larger has lost some of
    // them.
    EXPECT_GT(exported.size(), 100 * 49152);
    EXPECT_TRUE(exported.startsWith("{\n  \"settings\": {"));

    // Another device: a fresh store and state of the same account.
    app.reset();
    store = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs2.json")));
    prefsStore = store.get();
    make();
    app->stickers()->setBackend(&settingsBackend);
    app->useAccount(QStringLiteral("u1"));
    settings = app->settings();
    settings->setSystemDark(&standInDark);
    settle();
    // Proves that the sticker is absent beforehand, so finding it after the import can only be due
    // to the file.
    ASSERT_FALSE(app->stickers()->stickerById(QStringLiteral("s99")).has_value());
    // The import accepts a file URL, as here, as well as a plain path, as in the calls below.
    settings->importSettingsBackup(QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(app->toast(), QStringLiteral("Настройки импортированы"));
    EXPECT_EQ(settings->accent().rgba(), 0xFF123456u);
    EXPECT_EQ(settings->fontScale(), 1.15);
    EXPECT_TRUE(app->stickers()->stickerById(QStringLiteral("s99")).has_value());

    // A file with only the language switches it and nothing else.
    settings->importSettingsBackup(file(QStringLiteral("l.json"), R"({"locale":"en"})"));
    // Said in the language just chosen.
    EXPECT_EQ(app->toast(), QStringLiteral("Settings imported"));
    EXPECT_EQ(app->preferences()->locale(), QStringLiteral("en"));
    // A part that the file does not have leaves the present value alone.
    EXPECT_EQ(settings->fontScale(), 1.15);
    app->preferences()->setLocale(QStringLiteral("ru"));

    // "own" numbers become their decimal texts.
    settings->importSettingsBackup(file(QStringLiteral("o.json"), R"({"own":{"name":"Ann","age":42}})"));
    EXPECT_EQ(
        app->accountPrefs().getString(QStringLiteral("own.overrides")), QStringLiteral(R"({"name":"Ann","age":"42"})"));

    // Files in which nothing is usable change nothing.
    for (const char *bad : {R"({"settings":"x","own":[],"locale":5})", "[1,2]", "nope", R"({"other":{}})"}) {
        // The toast and the pushes of the previous file are cleared, so each bad file has to
        // produce its own error and must cause no push.
        app->clearToast();
        settingsBackend.pushes.clear();
        settings->importSettingsBackup(file(QStringLiteral("bad.json"), bad));
        EXPECT_EQ(app->toast(), QStringLiteral("Не удалось загрузить")) << bad;
        EXPECT_EQ(settings->fontScale(), 1.15);
        settle();
        EXPECT_TRUE(settingsBackend.pushes.isEmpty());
    }
    // Past the cap a picked file is not read.
    EXPECT_FALSE(state::SettingsState::readPicked(path, 1000).has_value());
}

TEST_F(SettingsStateTest, LanguageCatalogueImport)
{
    // JSON that parses but is not an object is called a wrong file, while text that does not parse
    // at all counts as a failed load. The two get different messages.
    struct Case
    {
        const char *name;
        const char *bytes;
        const char *toast;
    } cases[] = {
        {"list.json", "[1]", "Неверный файл"},
        {"number.json", "42", "Неверный файл"},
        {"broken.json", "{oops", "Не удалось загрузить"},
        // Said in the language just loaded; a text it lacks comes from the English catalogue.
        {"Deutsch.json.json", R"({"Привет":"Hallo","Число":7})", "Language loaded"},
    };
    for (const auto &c : cases) {
        app->clearToast();
        settings->importLanguage(file(QString::fromUtf8(c.name), c.bytes));
        EXPECT_EQ(app->toast(), QString::fromUtf8(c.toast)) << c.name;
    }
    EXPECT_EQ(app->preferences()->locale(), QStringLiteral("custom"));
    // The name comes from the file name with both ".json" endings removed.
    EXPECT_EQ(l10n::L10n::I().customName(), QStringLiteral("Deutsch"));
    // A number in the catalogue is kept as its decimal text.
    EXPECT_EQ(l10n::L10n::I().custom().value(QStringLiteral("Число")), QStringLiteral("7"));
    EXPECT_EQ(store->getString(QStringLiteral("l10n.locale")), QStringLiteral("custom"));
    EXPECT_EQ(state::PreferencesState::availableLocales(),
        QStringList({QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("custom")}));

    // Nothing is left of this file name once its ending is removed. With an empty name the custom
    // language is not offered in the list, though it stays the current one.
    settings->importLanguage(file(QStringLiteral(".json"), R"({"a":"b"})"));
    EXPECT_FALSE(state::PreferencesState::availableLocales().contains(QStringLiteral("custom")));
    // Still in the custom locale: a text the user catalogue lacks is shown in English.
    EXPECT_EQ(state::PreferencesState::localeLabel(QStringLiteral("custom")), QStringLiteral("Custom language"));
}

TEST_F(SettingsStateTest, CacheIsTheAppsOwnFolder)
{
    const QString cache = dir.filePath(QStringLiteral("cache/talvik_media"));
    // The nested folder must exist before the helper writes into it; it also makes the measurement
    // go below the top level.
    QDir().mkpath(cache + QStringLiteral("/a"));
    file(QStringLiteral("cache/talvik_media/a/one"), QByteArray(1000, 'x'));
    file(QStringLiteral("cache/talvik_media/two"), QByteArray(24, 'y'));
    // Lies next to the cache folder and must neither be counted nor deleted.
    file(QStringLiteral("cache/other"), QByteArray(5, 'z'));
    settings->setCacheFolder(cache);
    // Shared ownership keeps the counter valid for as long as the settings hold the callback, even
    // after this test body has returned.
    auto cleared = std::make_shared<int>(0);
    settings->setCacheClearer([cleared] {
        ++*cleared;
        return []() -> QCoro::Task<> { co_return; }();
    });
    wait(settings->measureCacheNow());
    // 1000 + 24 bytes from the two files inside the folder; the 5 bytes beside it do not count.
    EXPECT_EQ(settings->cacheBytes(), 1024);
    // Opens the sub-page so that the check below can see it being closed by the clearing.
    settings->setSettingsSub(QStringLiteral("storage"));
    wait(settings->clearCacheNow());
    EXPECT_EQ(settings->cacheBytes(), 0);
    EXPECT_FALSE(QDir(cache).exists());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("cache/other"))));
    EXPECT_EQ(*cleared, 1);
    EXPECT_TRUE(settings->settingsSub().isEmpty());
    EXPECT_EQ(app->toast(), QStringLiteral("Кэш очищен"));
}

TEST_F(SettingsStateTest, UpdateCheckRunsOnceAndEndsWithItsAnswerOrItsFailure)
{
    Gate gate;
    int checks = 0;
    state::SettingsState::UpdateCheck outcome = state::SettingsState::UpdateCheck::UpToDate;
    settings->setUpdateChecker([&] {
        ++checks;
        // The pointers are passed as parameters because a coroutine copies these into its own
        // frame. Captures would sit in this temporary closure, which is gone before the gate
        // opens.
        return [](Gate *g,
                   const state::SettingsState::UpdateCheck *result) -> QCoro::Task<state::SettingsState::UpdateCheck> {
            if (!g->isOpen)
                co_await qCoro(g, &Gate::opened);
            co_return *result;
        }(&gate, &outcome);
    });
    settings->checkForUpdates();
    EXPECT_EQ(app->toast(), QStringLiteral("Проверяем обновления…"));
    // Cleared so that a second toast from the next tap would be noticed.
    app->clearToast();
    settings->checkForUpdates(); // a second tap while the first runs
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(app->toast().isEmpty());
    // The gate stays open from here on, so the two checks below run through without waiting.
    gate.open();
    settle();
    EXPECT_EQ(app->toast(), QStringLiteral("У вас последняя версия (%1)").arg(state::SettingsState::appVersion()));
    EXPECT_FALSE(settings->updateChecking());

    for (auto [result, toast] :
        {std::pair{state::SettingsState::UpdateCheck::Failed, "Не удалось проверить обновления"},
            std::pair{state::SettingsState::UpdateCheck::Available, "Проверяем обновления…"}}) {
        // Read through the pointer only when the check answers, so setting it before the call is
        // enough.
        outcome = result;
        settings->checkForUpdates();
        settle();
        // When an update is available no text of its own follows here, so the toast from the start
        // of the check is still showing.
        EXPECT_EQ(app->toast(), QString::fromUtf8(toast));
    }
    EXPECT_EQ(checks, 3);
}

namespace {

// The desktop portal's settings interface, answering one colour scheme.
class PortalStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
public slots:
    // Exported as a D-Bus method under the slot's own name, while the class info above supplies
    // the interface name. Both must match what the reader calls.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        // The value is wrapped in two variants, as the portal's Read method does, so the reader
        // has to unwrap it twice.
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant());
    }
};

} // namespace

TEST_F(SettingsStateTest, SystemModeReadsTheDesktopPortal)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        GTEST_SKIP() << "no session bus";
    // The stand-in answers from a thread of its own, as a separate process would.
    QThread thread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto *portal = new PortalStandIn;
    portal->moveToThread(&thread);
    thread.start();
    // A named connection of its own keeps the service apart from the shared session connection, so
    // a call really travels over the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-stand-in"));
    // Registering fails when another process already owns this name on the bus.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal, QDBusConnection::ExportAllSlots));

    settings->setSystemDark([] { return services::portalPrefersDark(); });
    // 1 asks for dark and 2 for light; 0 means no preference and is treated as light.
    for (const auto &[scheme, dark] : {std::pair{1u, true}, std::pair{2u, false}, std::pair{0u, false}}) {
        portal->scheme = scheme;
        // Choosing the mode again is what makes the state ask the portal anew for each scheme.
        settings->applyThemeMode(QStringLiteral("system"));
        EXPECT_EQ(settings->dark(), dark) << scheme;
    }
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-stand-in"));
    thread.quit();
    // The portal object lives in that thread, so it may be deleted only after the thread has
    // ended.
    thread.wait();
    delete portal;
    // Without a portal "system" is light.
    settings->applyThemeMode(QStringLiteral("system"));
    EXPECT_FALSE(settings->dark());
}

#include "SettingsStateTest.moc"

TEST_F(SettingsStateTest, ActivitySwitchesAreStored)
{
    state::PreferencesState *prefs = app->preferences();
    prefs->toggleSource(QStringLiteral("spotify"), false);
    prefs->toggleSource(QStringLiteral("games"), true);
    prefs->toggleSource(QStringLiteral("other"), false);
    // No detected application has this id, so the list stays empty, but it is still written as
    // "[]".
    prefs->setAppEnabled(QStringLiteral("none"), false); // stored even when nothing matched
    EXPECT_EQ(store->getBool(QStringLiteral("act.spotify")), false);
    EXPECT_EQ(store->getBool(QStringLiteral("act.games")), true);
    EXPECT_EQ(store->getString(QStringLiteral("act.apps")), QStringLiteral("[]"));
    // Builds the state again on the same store, so the values below can only come from what was
    // saved.
    make();
    EXPECT_FALSE(app->preferences()->actSpotify());
    EXPECT_TRUE(app->preferences()->actGames());
}
