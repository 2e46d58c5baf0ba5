// The settings screen and sub-window in a real window, driven by mouse and key events: the layout switch at
// 1000 px, the rail and its search, the privacy chooser, the narrow back steps, and the folders page.
#include "features/common/AppEnv.h"
#include "state/ListsFixture.h"
#include "state/chatlist/FolderState.h"
#include "support/QmlHarness.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace state;

namespace {

// A visible item whose text is exactly the given text.
QQuickItem *findExact(QQuickItem *root, const QString &text)
{
    // An invisible item ends the search for its whole subtree. A null root is accepted, so a
    // failed lookup by name can be passed straight in and shows up as a failed expectation.
    if (!root || !root->isVisible())
        return nullptr;
    // An item without a text property reads as an empty string here, so searching for an empty
    // text would match the first visible item of that kind.
    if (root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findExact(child, text))
            return found;
    return nullptr;
}

} // namespace

// Puts the settings layers into a real window on top of the app state from ListsTest. A test sets
// up state, calls show() once, then acts through clicks, keys or the state object and checks both
// the state and the items. Any QML warning collected along the way fails the test in TearDown().
class SettingsViewTest : public ListsTest
{
protected:
    // Members are destroyed in reverse order, so the root item goes before the window, and both go
    // before the engine that created the QML objects.
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        ListsTest::SetUp();
        warnings = std::make_unique<QmlWarnings>(engine);
        loadChats({timed("a", 10), timed("b", 20)});
        // Must happen before show() creates the component, so that the QML finds the app state
        // from its first evaluation.
        common::AppEnv::of(&engine)->setAppState(app.get());
        // Starts switched on; the appearance test relies on this when its click is expected to
        // switch it off.
        app->settings()->setReduceMotion(true);
    }
    void TearDown() override
    {
        // The items are destroyed while the app state is still set, because bindings could
        // otherwise evaluate against null. Only then is the state taken away, before the base
        // class tears down the app.
        root.reset();
        QCoreApplication::processEvents();
        common::AppEnv::of(&engine)->setAppState(nullptr);
        // Checked after the items are gone, so warnings raised during their destruction count too.
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    // A failed ASSERT in here returns only from this helper; the calling test carries on.
    void show(QSize size)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Settings/qml/SettingsLayers.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(size);
        // This only places the item in the window's scene. Ownership stays with the unique_ptr,
        // which is why TearDown() resets it explicitly.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The root does not follow the window by itself, so both get the new size. Use this instead of
    // resizing the window alone.
    void resize(QSize size)
    {
        window.resize(size);
        root->setSize(QSizeF(size));
        settle();
    }
    // Searches afresh on each call and gives null when nothing matches. After a change that
    // rebuilds rows, look the item up again instead of keeping the pointer.
    QQuickItem *item(const QString &name) const { return findItem(window.contentItem(), name); }
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        // Waits for a frame so that the position computed next comes from the finished layout. The
        // click goes to the window at the item's centre, so whatever lies on top there receives
        // it, not necessarily the target.
        waitForFrame(&window);
        const QPoint p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, p);
        settle();
    }
    void clickName(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        click(target);
    }
    // Key by key into whatever has the focus, each key carrying its text.
    void typeText(const QString &text)
    {
        for (const QChar c : text) {
            // The key code carries no information; a text field takes the character from the
            // event's text, which lets Cyrillic and Latin letters be sent alike. Click the field
            // first to give it the focus, and call settle() afterwards.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        }
    }
    void settle()
    {
        // Several rounds, since handling one event can post further ones. Deferred deletions are
        // not run by these calls outside an event loop, hence the explicit delivery below.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Rebuilt rows: the old ones leave the tree and the new ones get their places (a frame) before the
        // next lookup by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
    }
    // False for an inactive loader and also when no item has that name.
    bool loaderActive(const char *name) const
    {
        QQuickItem *loader = item(QLatin1String(name));
        return loader && loader->property("active").toBool();
    }
    SettingsState *settings() const { return app->settings(); }
};

TEST_F(SettingsViewTest, LayoutFollowsTheThousandPixelLimitWithoutChangingTheSection)
{
    show(QSize(1000, 700));
    settings()->openSettings();
    settle();
    EXPECT_TRUE(loaderActive("settingsDesktop"));
    EXPECT_FALSE(loaderActive("settingsNarrow"));
    // The root shows the account section with its rail row active.
    EXPECT_TRUE(item(QStringLiteral("accountSectionTitle")));
    // The marker sits 13 px into its row and rows are 44 px apart, so row 0 gives 13 and the
    // privacy row, index 3, gives 3 * 44 + 13 = 145. "password" has no row of its own and marks
    // that of its parent.
    EXPECT_DOUBLE_EQ(item(QStringLiteral("settingsActiveMarker"))->property("y").toDouble(), 13.0);

    settings()->setSettingsSection(QStringLiteral("password"));
    settle();
    QTest::qWait(420); // the marker's move
    EXPECT_DOUBLE_EQ(item(QStringLiteral("settingsActiveMarker"))->property("y").toDouble(), 3 * 44 + 13.0);

    // One pixel below the limit swaps the loaders. The section lives in the state, not in either
    // layout, so it survives the swap.
    resize(QSize(999, 700));
    EXPECT_FALSE(loaderActive("settingsDesktop"));
    EXPECT_TRUE(loaderActive("settingsNarrow"));
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("password"));
    EXPECT_EQ(item(QStringLiteral("settingsBarTitle"))->property("text").toString(), QStringLiteral("Изменить пароль"));
    // Back: password → privacy → root → closed.
    clickName(QStringLiteral("settingsBack"));
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("privacy"));
    clickName(QStringLiteral("settingsBack"));
    // An empty section stands for the root of the settings, where the next step back closes them.
    EXPECT_EQ(settings()->settingsSection(), QString());
    EXPECT_EQ(item(QStringLiteral("settingsBarTitle"))->property("text").toString(), QStringLiteral("Настройки"));
    clickName(QStringLiteral("settingsBack"));
    EXPECT_FALSE(settings()->settingsOpen());
}

TEST_F(SettingsViewTest, NarrowUnknownKeyShowsTheAccountBodyUnderSettingsTitle)
{
    show(QSize(600, 800));
    settings()->openSettings();
    settings()->setSettingsSection(QStringLiteral("nowhere"));
    settle();
    // The title comes from the fallback for unknown keys, while the body falls back to the account
    // section.
    EXPECT_EQ(item(QStringLiteral("settingsBarTitle"))->property("text").toString(), QStringLiteral("Настройки"));
    EXPECT_TRUE(item(QStringLiteral("accountSectionTitle")));
}

TEST_F(SettingsViewTest, RailRowsAndSearchHitsOpenTheirSections)
{
    show(QSize(1280, 800));
    settings()->openSettings();
    settle();
    clickName(QStringLiteral("settingsNav_privacy"));
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("privacy"));
    // The connections row opens the sub-window and leaves the section as it was.
    clickName(QStringLiteral("settingsNav_connections"));
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("privacy"));
    EXPECT_EQ(settings()->settingsSub(), QStringLiteral("connections"));
    EXPECT_TRUE(loaderActive("settingsSubLayer"));
    // The line shows the text for no activity, as this test has not set one.
    EXPECT_EQ(
        item(QStringLiteral("activityLine"))->property("text").toString(), QStringLiteral("Ничего не транслируется"));
    clickName(QStringLiteral("subClose"));
    EXPECT_EQ(settings()->settingsSub(), QString());

    // The click gives the field the focus that typeText() depends on.
    clickName(QStringLiteral("settingsSearch"));
    typeText(QStringLiteral("груп"));
    settle();
    // While a query is active the hits take the place of the rail. Hits are numbered from 0, so
    // having number 1 but not 2 means exactly two results.
    EXPECT_FALSE(item(QStringLiteral("settingsNav"))->isVisible());
    ASSERT_TRUE(item(QStringLiteral("settingsHit_1")));
    EXPECT_FALSE(item(QStringLiteral("settingsHit_2")));
    EXPECT_TRUE(findExact(item(QStringLiteral("settingsHit_1")), QStringLiteral("Приватность")));
    clickName(QStringLiteral("settingsHit_0"));
    // Hit 0 is "Группы", which belongs to the notifications section. Opening it also clears the
    // query, and that brings the rail back.
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("notif"));
    EXPECT_TRUE(item(QStringLiteral("settingsNav"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("settingsSearch"))->property("text").toString(), QString());

    clickName(QStringLiteral("settingsSearch"));
    typeText(QStringLiteral("xyz"));
    settle();
    EXPECT_TRUE(findExact(window.contentItem(), QStringLiteral("Ничего не найдено")));

    clickName(QStringLiteral("settingsClose"));
    EXPECT_FALSE(settings()->settingsOpen());
}

TEST_F(SettingsViewTest, PrivacyChooserShowsForeignValuesAsAllAndClosesOnAnOutsideTap)
{
    // "contacts" is not one of the chooser's own values: it is displayed as "Все", but the stored
    // preference must stay untouched until the user picks something.
    settings()->applySettingsObject(model::Json{{"privacy", {{"online", "contacts"}}}});
    show(QSize(1280, 800));
    settings()->openSettings();
    settings()->setSettingsSection(QStringLiteral("privacy"));
    settle();
    // This pointer is used until the end of the test, so a changed preference has to update the
    // chooser in place rather than rebuild it.
    QQuickItem *chooser = item(QStringLiteral("privacyChooser_online"));
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(findExact(chooser, QStringLiteral("Все")));
    click(chooser);
    ASSERT_TRUE(item(QStringLiteral("dropMenu")));
    // A tap outside the menu (here on the chooser itself, which the layer covers) only closes it.
    click(chooser);
    EXPECT_FALSE(item(QStringLiteral("dropMenu")));
    EXPECT_EQ(settings()->privacyPref(QStringLiteral("online")), QStringLiteral("contacts"));
    // The previous click was used up by closing the menu, so another one is needed to open it
    // again.
    click(chooser);
    clickName(QStringLiteral("dropOption_nobody"));
    EXPECT_FALSE(item(QStringLiteral("dropMenu")));
    EXPECT_EQ(settings()->privacyPref(QStringLiteral("online")), QStringLiteral("nobody"));
    EXPECT_TRUE(findExact(chooser, QStringLiteral("Никто")));
    // The blocked count follows the state.
    EXPECT_EQ(item(QStringLiteral("privacyBlocked"))->property("value").toString(), QStringLiteral("0"));
}

TEST_F(SettingsViewTest, AppearanceControlsCallTheirSetters)
{
    show(QSize(1280, 900));
    settings()->openSettings();
    settings()->setSettingsSection(QStringLiteral("appearance"));
    settle();
    clickName(QStringLiteral("swatch_2"));
    EXPECT_EQ(settings()->accent(), QColor(QStringLiteral("#0A84FF")));
    // The border is a grouped property, an object of its own, so its colour is read in two steps.
    // White marks the chosen swatch.
    EXPECT_EQ(
        item(QStringLiteral("swatch_2"))->property("border").value<QObject *>()->property("color").value<QColor>(),
        QColor(Qt::white));
    clickName(QStringLiteral("variant_2"));
    EXPECT_EQ(settings()->variant(), 2);
    clickName(QStringLiteral("reduceMotion"));
    EXPECT_FALSE(settings()->reduceMotion());
    // The slider stores the continuous value under the pointer.
    QQuickItem *slider = item(QStringLiteral("fontSlider"));
    ASSERT_TRUE(slider);
    const QPoint right = slider->mapToScene(QPointF(slider->width(), 12)).toPoint();
    // One pixel in from the right edge, because the edge itself is already outside the item. The
    // value therefore lands just under 1.3, which the tolerance below allows for.
    QTest::mouseClick(&window, Qt::LeftButton, {}, right - QPoint(1, 0));
    settle();
    EXPECT_NEAR(settings()->fontScale(), 1.3, 0.01);
    EXPECT_FALSE(item(QStringLiteral("clearBackground"))->isVisible());
}

TEST_F(SettingsViewTest, FoldersPageAddsOpensAndDeletesFolders)
{
    // The same two chats as in SetUp(), but now one has unread messages, so the count for the
    // recommended folder can tell filtering from simply listing everything.
    model::Chat withUnread = timed("a", 10);
    withUnread.unread = 2;
    loadChats({withUnread, timed("b", 20)});
    show(QSize(1280, 800));
    app->folders()->openFolderSettings();
    settle();
    EXPECT_EQ(settings()->settingsSub(), QStringLiteral("folders"));
    clickName(QStringLiteral("recommend_0"));
    // One folder exists from the start, and new ones are appended at the end.
    ASSERT_EQ(app->folders()->folders().size(), 2u);
    // A copy, not a reference: the list changes below and this folder is deleted, yet its id is
    // still needed to build item names.
    const model::Folder unread = app->folders()->folders().back();
    EXPECT_EQ(unread.name, QStringLiteral("Непрочитанные"));
    EXPECT_EQ(unread.color, QStringLiteral("#34C759"));
    // Only the chat with unread messages is in it.
    settle();
    EXPECT_EQ(item(QStringLiteral("folderCount_") + unread.id)->property("text").toString(), QStringLiteral("1 чат"));
    clickName(QStringLiteral("folderCreate"));
    ASSERT_EQ(app->folders()->folders().size(), 3u);
    EXPECT_EQ(app->toast(), QStringLiteral("Папка создана"));
    clickName(QStringLiteral("folderDelete_") + unread.id);
    EXPECT_EQ(app->folders()->folders().size(), 2u);
    EXPECT_EQ(app->toast(), QStringLiteral("Папка «Непрочитанные» удалена"));
    // With the unread folder gone, the last entry is the one made by the create button.
    const QString created = app->folders()->folders().back().id;
    clickName(QStringLiteral("folderOpen_") + created);
    // Opening a folder selects it and closes the sub-window.
    EXPECT_EQ(app->folders()->selectedFolderId(), created);
    EXPECT_EQ(settings()->settingsSub(), QString());
}

TEST_F(SettingsViewTest, EscapeClosesTheSubWindowThenStepsBack)
{
    show(QSize(1280, 800));
    settings()->openSettings();
    settings()->setSettingsSection(QStringLiteral("blocked"));
    settings()->setSettingsSub(QStringLiteral("storage"));
    settle();
    // Calls the overlay stack directly instead of sending a key. Each call undoes one level and
    // reports true: the sub-window, then "blocked" to its parent "privacy", then the root, then
    // the settings themselves.
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_EQ(settings()->settingsSub(), QString());
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_EQ(settings()->settingsSection(), QStringLiteral("privacy"));
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_EQ(settings()->settingsSection(), QString());
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(settings()->settingsOpen());
}

// The expectations here only prove that the pages appear; the check for QML warnings is the one in
// TearDown(), covering all pages visited.
TEST_F(SettingsViewTest, EverySectionAndPageShowsWithoutWarnings)
{
    show(QSize(1280, 800));
    settings()->openSettings();
    for (const char *key : {"account", "notif", "calls", "privacy", "appearance", "data", "language", "plura", "help",
             "sessions", "blocked", "password", "delete"}) {
        settings()->setSettingsSection(QString::fromLatin1(key));
        settle();
        EXPECT_TRUE(item(QStringLiteral("settingsSection_") + QString::fromLatin1(key))) << key;
    }
    // Pages are switched without closing the sub-window in between. The unknown one must stay
    // last, as the title check after the loop reads the page left open.
    for (const char *page : {"connections", "storage", "blocked", "folders", "nowhere"}) {
        settings()->setSettingsSub(QString::fromLatin1(page));
        settle();
        EXPECT_TRUE(loaderActive("settingsSubLayer")) << page;
    }
    // An unknown page: the panel with an empty title.
    EXPECT_EQ(item(QStringLiteral("subTitle"))->property("text").toString(), QString());
}
