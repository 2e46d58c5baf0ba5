// The interface language switched to English in the settings as a user switches it: the main screens then draw
// no Russian text besides what the service holds (names, chat titles, message previews).
#include "LocalAppHarness.h"

#include "features/moderation/ModerationSession.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/messages/ForwardState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/PreferencesState.h"
#include "state/settings/SettingsState.h"
#include "state/stickers/StickerState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/OverlayState.h"
#include "support/Wait.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

bool hasCyrillic(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// The texts that come from the service or the user, longest first so a name goes before its first word.
QStringList userContent(const LocalApp &app)
{
    QStringList out{app.appState().myName(), state::PreferencesState::localeLabel(QStringLiteral("ru"))};
    // A preview's own mark is the interface's, not content.
    const QString mine = QStringLiteral("Ты: ");
    for (const auto &chat : app.appState().chatStore()->chats())
        out << chat.name << chat.txt << (chat.prev.startsWith(mine) ? chat.prev.mid(mine.size()) : chat.prev)
            << chat.description << chat.time << chat.draft;
    const QStringList whole = out;
    for (const QString &text : whole) {
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        out << words;
        // the avatars' initials
        if (!words.isEmpty())
            out << words[0].left(1).toUpper();
        if (words.size() > 1)
            out << (words[0].left(1) + words[1].left(1)).toUpper();
    }
    out.removeAll(QString());
    out.removeDuplicates();
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return out;
}

// Every drawn text under `root` (text items that show, not hidden by a parent) still Russian once the user content
// is taken out of it.
QStringList russianTexts(const LocalApp &app, QQuickItem *root)
{
    const QStringList content = userContent(app);
    QStringList out;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
            QString text = item->property("text").toString();
            if (hasCyrillic(text)) {
                for (const QString &c : content)
                    text.replace(c, QString());
                if (hasCyrillic(text))
                    out << item->property("text").toString();
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    out.removeDuplicates();
    return out;
}

// Opens the drawer by its menu button and clicks the entry named `entry`.
bool fromDrawer(const LocalApp &app, const QString &entry)
{
    if (!app.clickNamed(QStringLiteral("menuButton")) || !app.find(QStringLiteral("drawerPanel"), 3000))
        return false;
    QQuickItem *panel = app.find(QStringLiteral("drawerPanel"));
    if (!QTest::qWaitFor([&] { return panel->x() > 0; }, 3000)) // the panel slides in
        return false;
    return app.clickNamed(entry);
}

std::string listed(const QStringList &texts)
{
    return texts.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace

TEST(LanguageLocal, EnglishChosenInSettingsLeavesNoRussianOnTheMainScreens)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    // Anna's last word in the group, from another device: her row reads it as her own.
    auto elsewhere = service.client(kAnna);
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(elsewhere->send(QStringLiteral("g4"), QStringLiteral("иду")));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    state::AppState &app = anna.appState();
    app.settings()->setReduceMotion(true);

    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_settings")));
    ASSERT_TRUE(anna.find(QStringLiteral("settingsWindow")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_language")));
    QQuickItem *english = anna.find(QStringLiteral("locale_en"));
    ASSERT_TRUE(english);
    // The language row names itself in its own language, so a user who lands here by mistake finds the way back.
    EXPECT_EQ(english->property("label").toString(), QStringLiteral("English"));
    anna.click(english);
    ASSERT_EQ(app.preferences()->locale(), QStringLiteral("en"));
    EXPECT_EQ(l10n::L10n::I().locale(), QStringLiteral("en"));
    EXPECT_EQ(english->property("value").toString(), QStringLiteral("✓"));

    // The settings window: its rail, then every section of it in turn.
    QQuickItem *settings = anna.find(QStringLiteral("settingsWindow"));
    ASSERT_TRUE(settings);
    QTest::qWait(100);
    for (const char *key :
        {"language", "account", "notif", "calls", "privacy", "appearance", "data", "plura", "help"}) {
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_") + QLatin1String(key))) << key;
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.settings()->settingsSection() == QLatin1String(key); }, 3000))
            << key;
        QTest::qWait(100);
        const QStringList russian = russianTexts(anna, settings);
        EXPECT_TRUE(russian.isEmpty()) << "settings, " << key << ":\n  " << listed(russian);
    }
    // Two rows open screens of their own over the settings: the connections page and the news.
    QQuickItem *whole = anna.window()->contentItem();
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_connections")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.settings()->settingsSub() == QLatin1String("connections"); }, 3000));
    QTest::qWait(100);
    EXPECT_TRUE(russianTexts(anna, whole).isEmpty()) << "connections:\n  " << listed(russianTexts(anna, whole));
    app.settings()->closeSettingsSub();
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_news")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.overlays()->newsOpen(); }, 3000));
    QTest::qWait(300);
    EXPECT_TRUE(russianTexts(anna, whole).isEmpty()) << "news:\n  " << listed(russianTexts(anna, whole));
    app.overlays()->closeNews();
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.settings()->settingsOpen(); }, 3000));

    // The shell's chat list.
    QQuickItem *list = anna.find(QStringLiteral("chatListBody"));
    ASSERT_TRUE(list);
    QQuickItem *sidebar = list->parentItem();
    EXPECT_TRUE(russianTexts(anna, sidebar).isEmpty()) << "chat list:\n  " << listed(russianTexts(anna, sidebar));
    QQuickItem *groupLine = anna.findWhere([](QQuickItem *item) {
        return item->objectName() == QLatin1String("rowPreview") && item->isVisible()
            && item->property("text").toString().endsWith(QStringLiteral("иду"));
    });
    ASSERT_TRUE(groupLine) << "the own last message's row";
    EXPECT_EQ(groupLine->property("text").toString(), QStringLiteral("You: иду"));

    // The drawer, made in Russian before the switch, lists its entries in English at once.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuButton")));
    QQuickItem *drawer = anna.find(QStringLiteral("drawerPanel"), 3000);
    ASSERT_TRUE(drawer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawer->x() > 0; }, 3000));
    EXPECT_TRUE(russianTexts(anna, drawer).isEmpty()) << "drawer:\n  " << listed(russianTexts(anna, drawer));
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, QPoint(anna.window()->width() - 40, 400)); // the scrim
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.nav()->drawerOpen(); }, 3000));

    // A chat row's menu, and the toast of its entry.
    QQuickItem *vera = anna.find(QStringLiteral("chatRow_") + kAnnaVeraChat);
    ASSERT_TRUE(vera);
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(vera));
    QQuickItem *menu = anna.find(QStringLiteral("contextMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("grow").toDouble() == 1; }, 2000));
    EXPECT_TRUE(russianTexts(anna, menu).isEmpty()) << "chat menu:\n  " << listed(russianTexts(anna, menu));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_archive")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.toast() == QLatin1String("Chat archived"); }, 3000))
        << app.toast().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return anna.findWhere([](QQuickItem *item) {
                return item->isVisible() && item->property("text").toString() == QLatin1String("Chat archived");
            });
        },
        3000))
        << "the toast drawn";

    // An open chat: its header and the composer with its hint.
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    for (const char *part : {"chatHeader", "composer"}) {
        QQuickItem *item = anna.find(QLatin1String(part));
        ASSERT_TRUE(item) << part;
        const QStringList russian = russianTexts(anna, item);
        EXPECT_TRUE(russian.isEmpty()) << part << ":\n  " << listed(russian);
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << listed(anna.warnings());
}

TEST(LanguageLocal, EnglishReachesTheDrawerStickerDialogsForwardPickerAndTwoFactorDialog)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    const auto sent = borisClient->send(kAnnaBorisChat, QStringLiteral("see you at noon"));
    ASSERT_TRUE(sent && sent->id);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    state::AppState &app = anna.appState();
    app.settings()->setReduceMotion(true);
    // A chat open through the switch, with a quote of Anna's own message: its rows are not made again, and the
    // quote names her in English at once.
    const auto quoteNamed = [&](const QString &name) {
        return anna.findWhere([&](QQuickItem *item) {
            return item->objectName() == QLatin1String("replyQuoteName") && item->isVisible()
                && item->property("text").toString() == name;
        });
    };
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quoteNamed(QStringLiteral("Вы")) != nullptr; }, 10000));
    app.preferences()->setLocale(QStringLiteral("en"));
    ASSERT_EQ(l10n::L10n::I().locale(), QStringLiteral("en"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return quoteNamed(QStringLiteral("You")) != nullptr; }, 3000));
    EXPECT_FALSE(quoteNamed(QStringLiteral("Вы")));
    auto expectEnglish = [&](QQuickItem *root, const char *where) {
        ASSERT_TRUE(root) << where;
        QTest::qWait(100);
        const QStringList russian = russianTexts(anna, root);
        EXPECT_TRUE(russian.isEmpty()) << where << ":\n  " << listed(russian);
    };

    // The two-factor dialog from the settings, then the drawer with its night-mode row.
    ASSERT_TRUE(fromDrawer(anna, QStringLiteral("drawerEntry_settings")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsNav_privacy")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("privacyTotp")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.ownProfile()->totpSetupOpen(); }, 3000));
    expectEnglish(anna.find(QStringLiteral("totpPanel")), "two-factor dialog");
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("totpClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.ownProfile()->totpSetupOpen(); }, 3000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("settingsClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.settings()->settingsOpen(); }, 3000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("menuButton")));
    QQuickItem *panel = anna.find(QStringLiteral("drawerPanel"), 3000);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->x() > 0; }, 3000));
    expectEnglish(panel, "drawer");
    EXPECT_FALSE(anna.findWhere([](QQuickItem *item) {
        return item->isVisible() && item->property("text").toString() == QLatin1String("Night mode");
    }) == nullptr)
        << "the night-mode row in English";
    QTest::mouseClick(anna.window(), Qt::LeftButton, {}, QPoint(anna.window()->width() - 40, 400)); // the scrim
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.nav()->drawerOpen(); }, 3000));

    // The pack creator and the sticker manager, from the composer's panel; the manager is offered once a pack is
    // one's own.
    model::MediaFile leaf;
    leaf.name = QStringLiteral("l.svg");
    leaf.bytes = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></svg>)";
    ASSERT_TRUE(wait(app.stickers()->createPackWithStickers(QStringLiteral("Листья"), {leaf})));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("emojiButton")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("panelTab_stickers")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("stickerPill_create")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.stickers()->stickerCreateOpen(); }, 3000));
    expectEnglish(anna.find(QStringLiteral("stickerCreate")), "sticker pack creator");
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("createCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.stickers()->stickerCreateOpen(); }, 3000));
    if (!anna.find(QStringLiteral("stickerPill_manage"), 500)) {
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("emojiButton")));
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("panelTab_stickers")));
    }
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("stickerPill_manage")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.stickers()->stickerManagerOpen(); }, 3000));
    // The pack's name is the user's own.
    QQuickItem *manager = anna.find(QStringLiteral("stickerManager"));
    ASSERT_TRUE(manager);
    QTest::qWait(100);
    QStringList russian = russianTexts(anna, manager);
    russian.removeIf([](const QString &t) { return t.contains(QStringLiteral("Листья")); });
    EXPECT_TRUE(russian.isEmpty()) << "sticker manager:\n  " << listed(russian);
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("managerClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.stickers()->stickerManagerOpen(); }, 3000));

    // A message's menu, then the forward picker it opens.
    QQuickItem *bubble = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bubble = bubbleOf(anna, *sent->id)) != nullptr; }, 10000));
    anna.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(anna.window(), 5000));
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(bubble));
    QTest::qWait(260); // the menu grows out of the pointer
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_forward")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.forward()->pickerOpen(); }, 3000));
    expectEnglish(anna.find(QStringLiteral("forwardPicker")), "forward picker");
    EXPECT_TRUE(anna.findWhere([](QQuickItem *item) {
        return item->isVisible() && item->property("text").toString() == QStringLiteral("Forward to…");
    })) << "the picker's title in English";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("forwardPickerCancel")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.forward()->pickerOpen(); }, 3000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << listed(anna.warnings());
}

// The staff administrator's desk and the moderators' appointments after the switch: the kinds, the summaries of
// each moderator's rights, the tabs and the empty lines are English; only the people's names stay as they are.
TEST(LanguageLocal, EnglishReachesTheStaffDeskAndTheModeratorsSummaries)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp gleb(service);
    ASSERT_TRUE(gleb.signInDirect({QStringLiteral("admin@zelmor.local"), QStringLiteral("admin-local-4")}));
    state::AppState &app = gleb.appState();
    app.settings()->setReduceMotion(true);
    app.preferences()->setLocale(QStringLiteral("en"));
    ASSERT_EQ(l10n::L10n::I().locale(), QStringLiteral("en"));
    // The seeded people, as the service names them.
    const QStringList people{QStringLiteral("Анна Смирнова"), QStringLiteral("Борис Ковалёв"),
        QStringLiteral("Вера Лебедева"), QStringLiteral("Глеб Администратор"), QStringLiteral("Дина Модератор"),
        QStringLiteral("Егор Дежурный")};
    const auto interfaceRussian = [&](QQuickItem *root) {
        QStringList russian = russianTexts(gleb, root);
        russian.removeIf([&](const QString &t) { return people.contains(t); });
        return russian;
    };
    auto &moderation = *moderation::ModerationSession::of(gleb.window()->engine());

    moderation.openStaffDesk();
    QQuickItem *appoint = gleb.find(QStringLiteral("staffAppointLayer"), 5000);
    ASSERT_TRUE(appoint);
    // Egor may only take cases from the queue: his row sums it up in a word.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return gleb.findWhere([](QQuickItem *item) {
                return item->isVisible() && item->property("text").toString() == QLatin1String("Queue");
            });
        },
        5000))
        << "the moderator's summary in English";
    EXPECT_TRUE(interfaceRussian(appoint).isEmpty()) << "moderators:\n  " << listed(interfaceRussian(appoint));
    ASSERT_TRUE(gleb.clickNamed(QStringLiteral("appointClose")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moderation.staffDeskOpen(); }, 3000));

    moderation.openStaffQueue();
    QQuickItem *queue = gleb.find(QStringLiteral("staffQueueLayer"), 5000);
    ASSERT_TRUE(queue);
    QTest::qWait(500);
    EXPECT_TRUE(interfaceRussian(queue).isEmpty()) << "desk:\n  " << listed(interfaceRussian(queue));
    EXPECT_TRUE(gleb.warnings().isEmpty()) << listed(gleb.warnings());
}
