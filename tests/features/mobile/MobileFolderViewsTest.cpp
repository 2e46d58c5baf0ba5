// The folder strip, menu, manager and editor of the narrow layout over an application state answered from
// memory: their models under the model tester, the shared ready-made folders, the toasts, and the views on a
// real window driven by the mouse.
#include "AppStateFixture.h"
#include "features/common/AppEnv.h"
#include "features/mobile/MobileFolderEditorModel.h"
#include "features/mobile/MobileFolderMenuModel.h"
#include "features/mobile/MobileFolderRows.h"
#include "features/settings/SettingsPages.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/FolderState.h"
#include "support/QmlHarness.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

namespace {

using mobile::FolderRow;

// Every test starts from the same three chats: Anna and Boris as direct chats and Team as a group,
// with 3, 0 and 1231 unread messages. The expected folder contents, captions and badges below are
// all worked out from these, so changing a chat here changes numbers in many tests.
class MobileFolders : public AppStateTest
{
protected:
    state::FolderState *folders() { return app->folders(); }

    void SetUp() override
    {
        AppStateTest::SetUp();
        model::Chat anna = chat(QStringLiteral("dm_a"), QStringLiteral("u_a"));
        anna.name = QStringLiteral("Anna");
        anna.unread = 3;
        model::Chat boris = chat(QStringLiteral("dm_b"), QStringLiteral("u_b"));
        boris.name = QStringLiteral("Boris");
        model::Chat team = chat(QStringLiteral("g_team"), {}, true);
        team.name = QStringLiteral("Team");
        team.kind = QStringLiteral("group");
        // Chosen with Anna's 3 so that the "all" row adds up to 1234. The badge must print such a
        // count in full rather than shorten it.
        team.unread = 1231;
        loadChats({anna, boris, team});
    }

    // Creates a folder through the state, not through a model, so models that already have the app
    // must pick it up by themselves. It returns the id, which stays usable after the folder is
    // renamed, moved or deleted. Without types the folder starts with no chats.
    QString make(const char *name, QStringList types = {})
    {
        return folders()
            ->createFolder(QString::fromUtf8(name), QStringLiteral("#7C5CFF"), QStringLiteral("📁"), types)
            .id;
    }

    // Reads one role from the top row to the bottom one, so a single comparison checks both which
    // rows exist and their order.
    QStringList ids(const QAbstractItemModel &m, int role)
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.index(i, 0).data(role).toString();
        return out;
    }

    // Asks the chat order for the folder's contents instead of reading its included list, so chats
    // taken in by type count as well.
    QStringList chatIds(const QString &folderId)
    {
        QStringList out;
        for (const auto &c : app->order()->chatsForFolder(folderId))
            out << c.id;
        return out;
    }
};

// "Непрочитанные" takes in only chats with unread messages, whichever page adds it: both pages make the same
// folder from the one shared table.
TEST_F(MobileFolders, ReadyMadeFoldersAreSharedWithTheSettingsPage)
{
    mobile::MobileFolderRows rows;
    // Each model gets the same app separately. What one of them adds lands in the shared folder
    // state, where the other page's folder can be compared with it.
    rows.setApp(app.get());
    rows.addRecommended(0);
    EXPECT_EQ(app->toast(), QStringLiteral("Папка «Непрочитанные» добавлена"));
    // Taken as a copy because the second page adds its folder to the end of the same list, and
    // back() then means that one.
    const model::Folder mobileUnread = folders()->folders().back();
    // Anna has 3 unread and Team 1231. Boris has none and stays out.
    EXPECT_EQ(chatIds(mobileUnread.id), (QStringList{QStringLiteral("dm_a"), QStringLiteral("g_team")}));

    settings::SettingsPages pages;
    pages.setApp(app.get());
    pages.addRecommended(0);
    const model::Folder settingsUnread = folders()->folders().back();
    // Adding the same ready-made folder again does not reuse the first one: the ids differ while
    // the types are equal.
    EXPECT_NE(settingsUnread.id, mobileUnread.id);
    EXPECT_EQ(settingsUnread.types, mobileUnread.types);
    EXPECT_EQ(settingsUnread.color, QStringLiteral("#34C759"));

    rows.addRecommended(1);
    EXPECT_EQ(folders()->folders().back().name, QStringLiteral("Личные"));
    // The second ready-made folder goes by the kind of chat: both direct chats are in it, Boris
    // with nothing unread too, and the group is not.
    EXPECT_EQ(chatIds(folders()->folders().back().id), (QStringList{QStringLiteral("dm_a"), QStringLiteral("dm_b")}));
    const auto before = folders()->folders().size();
    rows.addRecommended(2); // no such folder: nothing added
    EXPECT_EQ(folders()->folders().size(), before);
}

TEST_F(MobileFolders, RowsFollowTheFoldersWithoutResets)
{
    mobile::MobileFolderRows strip;
    mobile::MobileFolderRows manager;
    // Set before the app, so the built-in folder is not among the rows from the first fill on.
    manager.setWithBuiltIn(false);
    // The testers are attached before setApp, so they watch the first fill as well as the later
    // inserts, moves and removals. In Fatal mode a wrong signal or index stops the run at the
    // spot.
    QAbstractItemModelTester stripTester(&strip, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester managerTester(&manager, QAbstractItemModelTester::FailureReportingMode::Fatal);
    strip.setApp(app.get());
    manager.setApp(app.get());
    EXPECT_EQ(manager.count(), 0); // only the built-in folder: the manager lists none
    const QString work = make("Work", {QStringLiteral("groups")});
    const QString home = make("Home", {QStringLiteral("contacts")});
    const QString news = make("News");
    EXPECT_EQ(ids(strip, FolderRow::FolderIdRole), (QStringList{QStringLiteral("all"), work, home, news}));
    EXPECT_EQ(ids(manager, FolderRow::FolderIdRole), (QStringList{work, home, news}));
    // 3 + 0 + 1231 = 1234 for "all". Work takes groups and so shows Team's 1231, and News has
    // neither types nor chats and shows 0. Strip rows sit one below the manager's because of the
    // built-in folder.
    EXPECT_EQ(strip.index(0).data(FolderRow::UnreadRole).toInt(), 1234);
    EXPECT_EQ(strip.index(1).data(FolderRow::UnreadRole).toInt(), 1231);
    EXPECT_EQ(strip.index(3).data(FolderRow::UnreadRole).toInt(), 0);
    // Home takes contacts, which are Anna and Boris. The two captions cover different Russian
    // plural forms, the one for 2 and the one for 0.
    EXPECT_EQ(manager.index(1).data(FolderRow::CaptionRole).toString(), QStringLiteral("2 чата"));
    EXPECT_EQ(manager.index(2).data(FolderRow::CaptionRole).toString(), QStringLiteral("0 чатов"));

    // The bottom folder dragged to the top lands right after the built-in folder.
    QSignalSpy resets(&manager, &QAbstractItemModel::modelReset);
    // Positions are the manager's own rows, without the built-in folder. Row 2 is News, which is
    // fourth in the state's list, and row 0 stands for the second place there.
    manager.move(2, 0);
    EXPECT_EQ(ids(manager, FolderRow::FolderIdRole), (QStringList{news, work, home}));
    EXPECT_EQ(folders()->folders().front().id, QStringLiteral("all"));
    // The second number is the row's final place: from news, work, home the first row goes to
    // index 2 and ends up last. The guild channels' reorderedIds counts differently, taking the
    // gap to drop into.
    manager.move(0, 2);
    EXPECT_EQ(ids(manager, FolderRow::FolderIdRole), (QStringList{work, home, news}));
    EXPECT_EQ(ids(strip, FolderRow::FolderIdRole), (QStringList{QStringLiteral("all"), work, home, news}));
    strip.move(0, 2); // the built-in folder never moves
    EXPECT_EQ(folders()->folders().front().id, QStringLiteral("all"));

    // Selecting and renaming reach the rows by their roles; deleting the shown folder goes back to "all".
    strip.select(home);
    // Row 2 of the strip is home, after "all" and work.
    EXPECT_TRUE(strip.index(2).data(FolderRow::SelectedRole).toBool());
    EXPECT_EQ(strip.selectedId(), home);
    folders()->renameFolder(home, QStringLiteral("Дом"));
    EXPECT_EQ(manager.index(1).data(FolderRow::NameRole).toString(), QStringLiteral("Дом"));
    // The selected folder is the one removed, so the selection has to fall back to "all". The
    // toast carries the name in force at that moment, the renamed one.
    manager.remove(home);
    EXPECT_EQ(app->toast(), QStringLiteral("Папка «Дом» удалена"));
    EXPECT_EQ(folders()->selectedFolderId(), QStringLiteral("all"));
    EXPECT_TRUE(strip.index(0).data(FolderRow::SelectedRole).toBool());
    // The spy was made after the first fill, so it covers the moves, the selection, the rename and
    // the removal. A reset would make a list view throw away its delegates, and a row being
    // dragged would go with them.
    EXPECT_EQ(resets.count(), 0);

    // A new folder comes with the defaults, placed last.
    const QString fresh = manager.create();
    const model::Folder *f = folders()->folderById(fresh);
    // An assertion and not an expectation, because the pointer is dereferenced right below.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, QStringLiteral("Новая папка"));
    EXPECT_EQ(f->emoji, QStringLiteral("📁"));
    EXPECT_EQ(f->color, QStringLiteral("#7C5CFF"));
    EXPECT_EQ(ids(manager, FolderRow::FolderIdRole).last(), fresh);
}

TEST_F(MobileFolders, MenuEntriesActAndToastOnlyWhatHappened)
{
    // One folder serves all the cases, which is what fixes their order in the table below.
    const QString work = make("Work");
    struct Case
    {
        int entry;
        const char *signal; // which request the view gets
        bool deleted;
        const char16_t *toast;
    };
    // Entry 4 stands after 5 because it deletes the shared folder. Any case after it would find no
    // folder to act on.
    const Case cases[] = {
        {0, "edit", false, u""},
        {1, "addChats", false, u""},
        {2, "close", false, u""}, // "Включить уведомления"
        {3, "close", false, u""}, // "Поделиться"
        {5, "manage", false, u""},
        {4, "close", true, u"Папка удалена"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // Clears the toast left by an earlier step, so an expected empty toast proves that this
        // entry showed none.
        app->context()->showToast(QString());
        // A new menu and new spies for each entry keep the counts at 0 or 1, with nothing carried
        // over from the entry before.
        mobile::MobileFolderMenuModel menu;
        menu.setApp(app.get());
        menu.setFolderId(work);
        QSignalSpy edit(&menu, &mobile::MobileFolderMenuModel::editRequested);
        QSignalSpy add(&menu, &mobile::MobileFolderMenuModel::addChatsRequested);
        QSignalSpy manage(&menu, &mobile::MobileFolderMenuModel::manageRequested);
        QSignalSpy close(&menu, &mobile::MobileFolderMenuModel::closeRequested);
        menu.activate(c.entry);
        // Names the first request that fired, in a fixed order of checks. On its own this would
        // hide a second one.
        const QString fired = edit.count() ? QStringLiteral("edit")
            : add.count()                  ? QStringLiteral("addChats")
            : manage.count()               ? QStringLiteral("manage")
            : close.count()                ? QStringLiteral("close")
                                           : QString();
        EXPECT_EQ(fired, QString::fromLatin1(c.signal));
        // Exactly one request per entry: the sum catches an entry that, say, asks for the editor
        // and also for closing.
        EXPECT_EQ(edit.count() + add.count() + manage.count() + close.count(), 1);
        // Compares in both directions: the folder must be gone after the deleting entry and still
        // there after each of the others.
        EXPECT_EQ(folders()->folderById(work) == nullptr, c.deleted);
        EXPECT_EQ(app->toast(), QString::fromUtf16(c.toast));
    }
    mobile::MobileFolderMenuModel builtIn;
    builtIn.setApp(app.get());
    builtIn.setFolderId(QStringLiteral("all"));
    // An ordinary folder answers to entries 0 to 5 in the table above. The built-in one has five,
    // so its last index is 4, the very number that deletes elsewhere.
    EXPECT_EQ(builtIn.entries().size(), 5);
    builtIn.activate(4); // "Упорядочить вкладки" here; nothing is deleted
    EXPECT_TRUE(folders()->folderById(QStringLiteral("all")));
}

TEST_F(MobileFolders, EditorAppliesEveryEditAndConfirmsOnlyANameThatTook)
{
    const QString work = make("Work", {QStringLiteral("contacts")});
    mobile::MobileFolderEditorModel editor;
    // The three lists belong to the editor. The testers are declared after it and are therefore
    // destroyed before it.
    QAbstractItemModelTester included(editor.included(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester excluded(editor.excluded(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester candidates(editor.candidates(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    editor.setApp(app.get());
    editor.setFolderId(work);
    QSignalSpy closes(&editor, &mobile::MobileFolderEditorModel::closeRequested);

    // Erasing the name renames at every step; the empty field is ignored and the tick confirms nothing.
    for (const char *step : {"Wor", "Wo", "W", ""})
        editor.editName(QString::fromLatin1(step));
    // "W" is the last step that was not empty. Each accepted step is written to the state at once,
    // without waiting for the tick.
    EXPECT_EQ(folders()->folderById(work)->name, QStringLiteral("W"));
    // Only spaces count as no name: the folder keeps "W" and no toast claims a save, yet the page
    // is still asked to close.
    editor.save(QStringLiteral("   "));
    EXPECT_EQ(folders()->folderById(work)->name, QStringLiteral("W"));
    EXPECT_EQ(app->toast(), QString());
    EXPECT_EQ(closes.count(), 1);
    // The spaces around the name are cut off before it is stored. The model stays usable after a
    // close request, since leaving the page is up to the view, so the test carries on with the
    // same editor.
    editor.save(QStringLiteral(" Работа "));
    EXPECT_EQ(folders()->folderById(work)->name, QStringLiteral("Работа"));
    EXPECT_EQ(app->toast(), QStringLiteral("Папка сохранена"));
    EXPECT_EQ(closes.count(), 2);

    // The picker: include Anna and Team; excluding Anna moves her over; removing an included chat that its
    // type still takes in makes it an exclusion, unticking it in the picker does not.
    editor.openPicker(false);
    // All three chats are offered, including the two contacts that the folder already takes in by
    // its type.
    ASSERT_EQ(editor.candidates()->rowCount(), 3);
    editor.toggleCandidate(QStringLiteral("dm_a"));
    editor.toggleCandidate(QStringLiteral("g_team"));
    EXPECT_EQ(ids(*editor.included(), mobile::FolderChatRow::ChatIdRole),
        (QStringList{QStringLiteral("dm_a"), QStringLiteral("g_team")}));
    for (int i = 0; i < editor.candidates()->rowCount(); ++i) {
        const QModelIndex row = editor.candidates()->index(i);
        // A tick means that the chat is in the included list. Boris belongs to the folder through
        // its contacts type and is still not ticked.
        EXPECT_EQ(row.data(mobile::FolderChatRow::TickedRole).toBool(),
            row.data(mobile::FolderChatRow::ChatIdRole).toString() != QStringLiteral("dm_b"));
    }
    editor.toggleCandidate(QStringLiteral("dm_a")); // untick in include mode: only leaves the list
    EXPECT_EQ(folders()->folderById(work)->excluded, QStringList());
    editor.toggleCandidate(QStringLiteral("dm_a"));
    // Leaves the include picker, so that the next one opens in exclude mode with Anna included
    // again.
    editor.cross();
    editor.openPicker(true);
    editor.toggleCandidate(QStringLiteral("dm_a"));
    // A chat is in one list at a time: excluding Anna takes her out of the included list in the
    // same step.
    EXPECT_EQ(folders()->folderById(work)->included, QStringList{QStringLiteral("g_team")});
    EXPECT_EQ(folders()->folderById(work)->excluded, QStringList{QStringLiteral("dm_a")});
    editor.removeExcluded(QStringLiteral("dm_a"));
    editor.cross();
    // Added through the state, behind the editor's back. The editor must see it to be able to
    // remove it.
    folders()->addChatToFolder(work, QStringLiteral("dm_b"));
    editor.removeIncluded(QStringLiteral("dm_b")); // a contact, and the folder takes contacts
    EXPECT_EQ(folders()->folderById(work)->excluded, QStringList{QStringLiteral("dm_b")});
    // The folder takes only contacts by type, so dropping the group from the list is enough to
    // keep it out. The exclusions still hold just Boris.
    editor.removeIncluded(QStringLiteral("g_team")); // a group: just leaves
    EXPECT_EQ(folders()->folderById(work)->excluded, QStringList{QStringLiteral("dm_b")});

    // A chat gone from the list still shows, named by its id, and can be removed.
    folders()->addChatToFolder(work, QStringLiteral("dm_gone"));
    // The earlier removals emptied the list, so the missing chat is its only row.
    ASSERT_EQ(editor.included()->rowCount(), 1);
    EXPECT_EQ(editor.included()->index(0).data(mobile::FolderChatRow::NameRole).toString(), QStringLiteral("dm_gone"));
    editor.removeIncluded(QStringLiteral("dm_gone"));
    EXPECT_EQ(editor.included()->rowCount(), 0);

    // Types and the emoji.
    editor.toggleType(QStringLiteral("bots"));
    EXPECT_TRUE(editor.types().contains(QStringLiteral("bots")));
    editor.toggleEmojiGrid();
    editor.pickEmoji(QStringLiteral("🔥"));
    EXPECT_EQ(editor.emoji(), QStringLiteral("🔥"));
    // Picking an emoji also closes the grid it was picked from.
    EXPECT_FALSE(editor.emojiOpen());

    // The folder deleted while the page is open: the page leaves after this turn of the loop.
    folders()->deleteFolder(work);
    // The editor knows at once that its folder is gone, but the close request is queued. The count
    // stays at 2 until processEvents delivers it and makes it 3.
    EXPECT_FALSE(editor.exists());
    EXPECT_EQ(closes.count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(closes.count(), 3);
}

TEST_F(MobileFolders, EditorOnTheBuiltInFolderChangesOnlyNameAndEmoji)
{
    mobile::MobileFolderEditorModel editor;
    editor.setApp(app.get());
    editor.setFolderId(QStringLiteral("all"));
    // Has the same effect as arriving from the menu's "add chats" entry: the editor begins in the
    // include picker, which the title shows.
    editor.setStartInPicker(true);
    EXPECT_EQ(editor.title(), QStringLiteral("Включить чаты"));
    // The model itself refuses both edits. Hiding the controls in the view would not be enough to
    // pass.
    editor.toggleType(QStringLiteral("groups"));
    editor.toggleCandidate(QStringLiteral("dm_a"));
    // The same pointer is read again after the rename and the new emoji. That works because no
    // folder is added or removed in between.
    const model::Folder *all = folders()->folderById(QStringLiteral("all"));
    EXPECT_TRUE(all->types.isEmpty());
    EXPECT_TRUE(all->included.isEmpty());
    editor.cross();
    EXPECT_EQ(editor.title(), QStringLiteral("Настройка"));
    editor.editName(QStringLiteral("Все"));
    editor.pickEmoji(QStringLiteral("✨"));
    EXPECT_EQ(all->name, QStringLiteral("Все"));
    EXPECT_EQ(all->emoji, QStringLiteral("✨"));
}

// The views on a real window.
class MobileFolderWindow : public MobileFolders
{
protected:
    // Members are destroyed from the last to the first: the window, then the warnings, then the
    // engine they listen to. Keep this order when adding a member.
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;

    void SetUp() override
    {
        MobileFolders::SetUp();
        warnings = std::make_unique<QmlWarnings>(engine);
        // The state is tied to the engine before any component is loaded, so bindings find it on
        // their first evaluation.
        common::AppEnv::of(&engine)->setAppState(app.get());
        window.resize(420, 800);
        window.show();
        window.requestActivate();
        // An active window is needed for key presses to reach the focused field, not only for the
        // mouse.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // Any QML warning collected during a test fails it, even if all its own checks passed.
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        MobileFolders::TearDown();
    }
    // Creates one QML file from the resources and hands its ownership to the caller. On failure it
    // records the error and returns null, so callers assert on the result before using it.
    std::unique_ptr<QQuickItem> load(const char *file, const QVariantMap &properties = {})
    {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/") + QLatin1String(file)));
        if (!component.isReady()) {
            ADD_FAILURE() << file << ": " << component.errorString().toStdString();
            return {};
        }
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item) {
            // This sets only the visual parent. The item is still owned by the returned pointer, a
            // local of the test, and so goes before the fixture's window does.
            item->setParentItem(window.contentItem());
            // A view with a height of its own, such as a strip, keeps it. A page without one fills
            // the window's 800.
            item->setSize(QSizeF(420, item->implicitHeight() > 0 ? item->implicitHeight() : 800));
        }
        QTest::qWait(20);
        return std::unique_ptr<QQuickItem>(item);
    }
    QPoint centre(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Finds a visible item by its object name and clicks its middle. The assertion leaves only
    // this helper, so after a missing item the test itself runs on and reports its later checks
    // too.
    void click(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = findVisibleItem(root, name);
        ASSERT_TRUE(item) << name.toStdString();
        // Positions are taken after a frame, when layout changes from the step before have been
        // applied.
        waitForFrame(&window);
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre(item));
    }
};

TEST_F(MobileFolderWindow, StripSelectsByTapAndOpensTheMenuByLongPress)
{
    const QString work = make("Work", {QStringLiteral("groups")});
    const QString news = make("News");
    auto strip = load("MobileFolderStrip.qml");
    ASSERT_TRUE(strip);
    // The signal is declared in QML and has no C++ member pointer, hence the textual form.
    QSignalSpy menus(strip.get(), SIGNAL(openFolderMenu(QString, QPointF)));
    EXPECT_TRUE(findText(findVisibleItem(strip.get(), QStringLiteral("folderBadge_all")), QStringLiteral("1234")));
    EXPECT_FALSE(findVisibleItem(strip.get(), QStringLiteral("folderBadge_") + news)); // 0: no badge
    EXPECT_TRUE(findText(findVisibleItem(strip.get(), QStringLiteral("folderBadge_") + work), QStringLiteral("1231")));

    click(strip.get(), QStringLiteral("folderTab_") + work);
    EXPECT_EQ(folders()->selectedFolderId(), work);
    auto *lens = findItem(strip.get(), QStringLiteral("folderLens"));
    auto *tab = findItem(strip.get(), QStringLiteral("folderTab_") + work);
    // The lens may slide to the tab, so its place is polled for up to two seconds and compared to
    // within half a pixel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(lens->x() - tab->x()) < 0.5 && lens->isVisible(); }, 2000));

    // Shortens the hold to 100 ms so that the wait below ends soon.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(100);
    const QPoint at = centre(findVisibleItem(strip.get(), QStringLiteral("folderTab_") + news));
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    // The button is still down here: the menu has to open during the hold, not on release.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menus.count() == 1; }, 2000));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus[0][0].toString(), news);
    // The request carries the pressed point in window coordinates, where the menu can be anchored.
    EXPECT_EQ(menus[0][1].toPointF().toPoint(), at);
    EXPECT_EQ(folders()->selectedFolderId(), work); // a long press selects nothing
}

TEST_F(MobileFolderWindow, MenuClosesQuietlyOutsideAndDeletesAtOnce)
{
    const QString work = make("Work");
    auto menu = load(
        "MobileFolderMenu.qml", {{QStringLiteral("folderId"), work}, {QStringLiteral("anchor"), QPointF(415, 795)}});
    ASSERT_TRUE(menu);
    QSignalSpy closes(menu.get(), SIGNAL(closeRequested()));
    QTest::qWait(250); // the panel has grown
    auto *panel = findItem(menu.get(), QStringLiteral("folderMenuPanel"));
    // The anchor (415, 795) is almost in the corner of the 420 by 800 window. A panel opening
    // right and down from it would be cut off, so it is expected 255 to the left and 355 above.
    EXPECT_EQ(panel->position(), QPointF(160, 440));

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20)); // outside the panel
    // The menu only asks to be closed. The test keeps it on screen, so the same panel takes the
    // next clicks and the count runs 1, 2, 3.
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(folders()->folderById(work));
    EXPECT_EQ(app->toast(), QString());

    click(menu.get(), QStringLiteral("folderMenuEntry_3")); // "Поделиться": nothing to copy, no toast
    EXPECT_EQ(closes.count(), 2);
    EXPECT_EQ(app->toast(), QString());

    click(menu.get(), QStringLiteral("folderMenuEntry_4")); // "Удалить"
    EXPECT_EQ(closes.count(), 3);
    EXPECT_FALSE(folders()->folderById(work));
    EXPECT_EQ(app->toast(), QStringLiteral("Папка удалена"));
}

TEST_F(MobileFolderWindow, ManagerDeletesAddsAndHandsNewFoldersToTheEditor)
{
    const QString work = make("Work");
    auto page = load("MobileFolderManage.qml");
    ASSERT_TRUE(page);
    QSignalSpy edits(page.get(), SIGNAL(editRequested(QString)));
    click(page.get(), QStringLiteral("folderOpen_") + work);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toString(), work);

    click(page.get(), QStringLiteral("folderDelete_") + work);
    EXPECT_FALSE(folders()->folderById(work)); // no confirmation
    EXPECT_EQ(app->toast(), QStringLiteral("Папка «Work» удалена"));

    click(page.get(), QStringLiteral("folderRecommend_0"));
    click(page.get(), QStringLiteral("folderRecommend_0")); // twice: two folders of the same name
    // The built-in folder plus the two just added, Work being deleted. Index 2 is therefore the
    // second copy.
    ASSERT_EQ(folders()->folders().size(), 3u);
    EXPECT_EQ(folders()->folders()[2].name, QStringLiteral("Непрочитанные"));
    // The state has the folder at once, but its row appears when the list creates the delegate, so
    // the row is waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return findVisibleItem(page.get(), QStringLiteral("folderRow_") + folders()->folders()[2].id); }, 2000));

    click(page.get(), QStringLiteral("folderCreate"));
    // The new folder goes through the same signal as a tapped one. The second emission carries its
    // id.
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(folders()->folderById(edits[1][0].toString())->name, QStringLiteral("Новая папка"));
}

TEST_F(MobileFolderWindow, ManagerGripDragsARowToTheTop)
{
    const QString a = make("A");
    const QString b = make("B");
    const QString c = make("C");
    auto page = load("MobileFolderManage.qml");
    ASSERT_TRUE(page);
    const QPoint from = centre(findVisibleItem(page.get(), QStringLiteral("folderGrip_") + c));
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    // Thirteen moves of 10 pixels imitate a real drag. One jump would not exercise the rows passed
    // on the way.
    for (int dy = 10; dy <= 130; dy += 10)
        QTest::mouseMove(&window, from - QPoint(0, dy));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from - QPoint(0, 130));
    QStringList order;
    for (const auto &f : folders()->folders())
        order << f.id;
    // The order is read from the state, so the drop was stored and not merely shown. "all" stays
    // first although C was dragged to the top.
    EXPECT_EQ(order, (QStringList{QStringLiteral("all"), c, a, b}));
}

TEST_F(MobileFolderWindow, EditorFromAddChatsTicksChatsAndSavesTheTypedName)
{
    const QString work = make("Work");
    auto page
        = load("MobileFolderEditor.qml", {{QStringLiteral("folderId"), work}, {QStringLiteral("addChats"), true}});
    ASSERT_TRUE(page);
    QSignalSpy closes(page.get(), SIGNAL(closeRequested()));
    EXPECT_TRUE(findText(findItem(page.get(), QStringLiteral("folderEditorTitle")), QStringLiteral("Включить чаты")));
    click(page.get(), QStringLiteral("folderPick_dm_b"));
    // A tick is stored immediately. Nothing here has been saved yet.
    EXPECT_EQ(folders()->folderById(work)->included, QStringList{QStringLiteral("dm_b")});
    click(page.get(), QStringLiteral("folderType_bots"));
    EXPECT_EQ(folders()->folderById(work)->types, QStringList{QStringLiteral("bots")});

    click(page.get(), QStringLiteral("folderEditorCross")); // back to the main view, not out
    EXPECT_EQ(closes.count(), 0);
    EXPECT_TRUE(findText(findItem(page.get(), QStringLiteral("folderEditorTitle")), QStringLiteral("Настройка")));
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("folderChat_dm_b")));

    click(page.get(), QStringLiteral("folderNameField"));
    // The click may put the cursor in the middle of the name. End makes sure the character is
    // appended, giving "Work!".
    QTest::keyClick(&window, Qt::Key_End);
    QTest::keyClick(&window, '!');
    // Checked before the save button: typing alone already renames the folder.
    EXPECT_EQ(folders()->folderById(work)->name, QStringLiteral("Work!"));
    click(page.get(), QStringLiteral("folderEditorSave"));
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(app->toast(), QStringLiteral("Папка сохранена"));
}

} // namespace
