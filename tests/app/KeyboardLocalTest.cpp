// The keyboard-only roads of the real main window against the real local service: no click, only key presses,
// and what the window shows (the focused control, its ring, its name for screen readers) and what the service
// received after each step.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "app/SessionGate.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/BlockState.h"
#include "state/settings/SettingsState.h"
#include "state/stickers/StickerState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "widgets/Access.h"
#include "widgets/ViewEnv.h"

#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace apptest;

namespace {

class KeyboardLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgets::Access::activate();
        ASSERT_TRUE(service.startSeeded());
        app = std::make_unique<LocalApp>(service);
        ASSERT_TRUE(app->window());
        app->window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    }

    QQuickItem *focused() const { return app->window()->activeFocusItem(); }
    QString focusedName() const
    {
        QAccessibleInterface *node = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(app->window(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // Presses `key` until the focus is on an item `match` takes, at most `presses` times; every stop on the way
    // is a control the window shows.
    bool moveUntil(Qt::Key key, const std::function<bool(QQuickItem *)> &match, int presses = 24,
        Qt::KeyboardModifiers modifiers = {})
    {
        for (int i = 0; i < presses; ++i) {
            if (focused() && match(focused()))
                return true;
            this->key(key, modifiers);
            if (qEnvironmentVariableIsSet("ZELMOR_FOCUS_TRACE")) {
                QStringList chain;
                for (QQuickItem *it = focused(); it; it = it->parentItem())
                    chain << QString::fromLatin1(it->metaObject()->className()).left(24) + u':' + it->objectName();
                qInfo() << "focus" << focused() << focusedName() << chain.mid(0, 6).join(u'<');
            }
            EXPECT_TRUE(focused() && focused()->isVisible()) << "the focus went to nothing shown";
        }
        return focused() && match(focused());
    }
    // Tab to the rail's drawer button and press Enter; the drawer's entries take Tab once it has slid in.
    // Returns the button (where the keys go back to), or null when either step failed.
    QQuickItem *openDrawerByKeys(int presses)
    {
        if (!moveUntil(Qt::Key_Tab, named(QStringLiteral("railDrawer")), presses))
            return nullptr;
        QQuickItem *button = focused();
        key(Qt::Key_Return);
        const bool in = QTest::qWaitFor(
            [&] {
                QQuickItem *panel = app->find(QStringLiteral("drawerPanel"), 0);
                return panel && panel->x() >= 0;
            },
            3000);
        return in ? button : nullptr;
    }
    static std::function<bool(QQuickItem *)> named(const QString &objectName)
    {
        return [objectName](QQuickItem *item) { return item->objectName() == objectName; };
    }
    // The focus ring shown for the focused control (inside it, or around it for a press area).
    static QQuickItem *ringIn(QQuickItem *item)
    {
        for (QQuickItem *child : item->childItems()) {
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("FocusRing"))
                && child->isVisible())
                return child;
            if (QQuickItem *ring = ringIn(child))
                return ring;
        }
        return nullptr;
    }
    // Whether the keyboard focus ring is drawn in the accent along the top of the focused control.
    bool ringShown() const
    {
        QQuickItem *ring = focused() ? ringIn(focused()) : nullptr;
        if (!ring)
            return false;
        const QImage shot = app->window()->grabWindow();
        const QColor accent = widgets::ViewEnv::of(qmlEngine(app->window()->rootObject()))->tokens().accent();
        const QPointF top = ring->mapToScene(QPointF(ring->width() / 2, 1)) * shot.devicePixelRatio();
        const QColor seen = shot.pixelColor(top.toPoint());
        return std::abs(seen.hslHue() - accent.hslHue()) < 14 && seen.hslSaturation() > 80;
    }

    // Whether Boris's live stream brings Anna's `text` in their chat within 5 s.
    static bool reachedBoris(const localtest::Session &boris, const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(boris.events.cbegin(), boris.events.cend(), [&](const QString &e) {
                    return e.startsWith(QStringLiteral("message:") + kAnnaBorisChat) && e.endsWith(text);
                });
            },
            5000);
    }

    LocalService service;
    std::unique_ptr<LocalApp> app;
};

TEST_F(KeyboardLocal, SignInWithKeysAlone)
{
    ASSERT_TRUE(app->find(QStringLiteral("emailField"), 8000));
    // The card hands the keys to the e-mail field, or Tab reaches it.
    ASSERT_TRUE(moveUntil(
        Qt::Key_Tab, [](QQuickItem *item) { return item->inherits("QQuickTextInput"); }, 8));
    EXPECT_EQ(focusedName(), QStringLiteral("Почта"));
    app->type(kAnna.email);
    // Tab goes on to the button, shown with the ring and named by its label; Shift+Tab comes back.
    key(Qt::Key_Tab);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("emailNext"));
    EXPECT_EQ(focusedName(), QStringLiteral("Продолжить"));
    EXPECT_TRUE(ringShown());
    key(Qt::Key_Backtab);
    ASSERT_TRUE(focused()->inherits("QQuickTextInput"));
    key(Qt::Key_Return);
    // The password step takes the keys itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focusedName() == QStringLiteral("Пароль"); }, 8000))
        << focusedName().toStdString();
    app->type(kAnna.password);
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->gate().screen() == app::SessionGate::Screen::Shell; }, 15000));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

TEST_F(KeyboardLocal, FindOpenSendReplyAndEditInAChatWithKeysAlone)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    state::AppState &state = app->appState();

    // Ctrl+K: the keys go to the chat search from wherever they were.
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("searchInput"));
    app->type(QStringLiteral("Борис"));
    // Tab to his row of the results (read as his name first), Enter opens his chat.
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, [&](QQuickItem *) {
        return focusedName().startsWith(QStringLiteral("Борис Ковалёв"));
    })) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.nav()->active() == kAnnaBorisChat; }, 5000));
    // The composer has the keys at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "composerField"; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    const QString hello = QStringLiteral("Набрано без мыши");
    app->type(hello);
    key(Qt::Key_Return);
    EXPECT_TRUE(reachedBoris(*boris, hello));
    EXPECT_TRUE(shownCaption(*app, hello));

    // Boris answers: the open chat reads his message out without taking the keys from the composer.
    const QString question = QStringLiteral("Ответишь с клавиатуры?");
    ASSERT_TRUE(boris->send(kAnnaBorisChat, question));
    QQuickItem *arrival = app->find(QStringLiteral("arrivalAnnouncement"));
    ASSERT_TRUE(arrival);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(arrival);
            return node && node->role() == QAccessible::AlertMessage
                && node->text(QAccessible::Name).startsWith(QStringLiteral("Борис Ковалёв, ") + question);
        },
        5000));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("composerField"));

    // Shift+Tab back to his message, read as sender, text and time; the menu key opens its menu with the
    // keys on its first row; arrows go to "Ответить", Enter replies.
    const auto rowOf = [](const QString &text) {
        return [text](QQuickItem *item) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            return item->objectName().startsWith(QStringLiteral("messageRow_")) && node
                && node->text(QAccessible::Name).contains(text);
        };
    };
    ASSERT_TRUE(moveUntil(Qt::Key_Backtab, [](QQuickItem *item) {
        return item->objectName().startsWith(QStringLiteral("messageRow_"));
    })) << focusedName().toStdString();
    // Arrows go through the rows in the list's order; the newest is at the bottom.
    for (int i = 0; i < 40; ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(moveUntil(Qt::Key_Up, rowOf(question), 3)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown());
    QQuickItem *questionRow = focused();
    key(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName().startsWith("ctx_"); }, 3000));
    // Escape closes it and the keys are back on the row.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == questionRow; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName().startsWith("ctx_"); }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing") << " menu "
        << (app->find(QStringLiteral("ctx_reply"), 10) ? "shown" : "not shown");
    ASSERT_TRUE(moveUntil(Qt::Key_Down, named(QStringLiteral("ctx_reply")), 10));
    EXPECT_EQ(focusedName(), QStringLiteral("Ответить"));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "composerField"; }, 3000));
    EXPECT_TRUE(app->find(QStringLiteral("replyBar"), 2000));
    const QString answer = QStringLiteral("Отвечаю");
    app->type(answer);
    key(Qt::Key_Return);
    state::MessageListModel &rows = *state.history()->model();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &last = rows.messages().back();
            return last->text == answer && last->reply && last->id && !last->id->isEmpty();
        },
        5000));
    EXPECT_EQ(rows.messages().back()->reply->text, question);

    // The own answer: its menu's "Изменить" puts it in the composer; the new text replaces it at the service.
    ASSERT_TRUE(moveUntil(Qt::Key_Backtab, [](QQuickItem *item) {
        return item->objectName().startsWith(QStringLiteral("messageRow_"));
    })) << focusedName().toStdString();
    for (int i = 0; i < 40; ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(moveUntil(Qt::Key_Up, rowOf(answer), 3)) << focusedName().toStdString();
    key(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName().startsWith("ctx_"); }, 3000));
    ASSERT_TRUE(moveUntil(Qt::Key_Down, named(QStringLiteral("ctx_edit")), 10));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "composerField"; }, 3000));
    key(Qt::Key_A, Qt::ControlModifier);
    const QString edited = QStringLiteral("Отвечаю, исправлено");
    app->type(edited);
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const services::HistoryPage page = boris->history(kAnnaBorisChat);
            return std::any_of(page.messages.cbegin(), page.messages.cend(),
                [&](const model::Message &m) { return m.text == edited; });
        },
        5000));
    EXPECT_TRUE(shownCaption(*app, edited));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// A chat opened by a click takes what is typed next: the keys stayed on the row and the text went nowhere.
TEST_F(KeyboardLocal, AChatOpenedByAClickTakesWhatIsTypedNext)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(app->openChat(kAnnaBorisChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "composerField"; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    const QString hello = QStringLiteral("Набрано сразу после щелчка");
    app->type(hello);
    key(Qt::Key_Return);
    EXPECT_TRUE(reachedBoris(*boris, hello));
    EXPECT_TRUE(shownCaption(*app, hello));
    // A mouse user sees no keyboard focus ring on the field.
    EXPECT_FALSE(ringShown());
}

TEST_F(KeyboardLocal, OpenSettingsAndChangeTheThemeWithKeysAlone)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    state::SettingsState &settings = *app->appState().settings();
    settings.setReduceMotion(true);
    ASSERT_EQ(settings.themeMode(), QStringLiteral("dark"));
    // The drawer's button, then its "Настройки".
    QQuickItem *drawerButton = openDrawerByKeys(24);
    ASSERT_NE(drawerButton, nullptr) << focusedName().toStdString();
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, named(QStringLiteral("drawerEntry_settings")))) << focusedName().toStdString();
    EXPECT_EQ(focusedName(), QStringLiteral("Настройки"));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->find(QStringLiteral("settingsWindow"), 0); }, 3000));
    // Arrows go along the rail's sections; Enter opens "Оформление".
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, [](QQuickItem *item) {
        return item->objectName().startsWith(QStringLiteral("settingsNav_"));
    })) << focusedName().toStdString();
    ASSERT_TRUE(moveUntil(Qt::Key_Down, named(QStringLiteral("settingsNav_appearance")), 12))
        << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->find(QStringLiteral("theme_light"), 0); }, 3000));
    // Tab into the theme's tiles, arrows along them: "Светлая" is read as a selectable choice, Enter takes it.
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, [](QQuickItem *item) {
        return item->parentItem() && item->parentItem()->objectName().startsWith(QStringLiteral("theme_"));
    })) << focusedName().toStdString();
    ASSERT_TRUE(moveUntil(
        Qt::Key_Left, [](QQuickItem *item) { return item->parentItem()->objectName() == QLatin1String("theme_light"); },
        4))
        << focusedName().toStdString();
    EXPECT_EQ(focusedName(), QStringLiteral("Светлая"));
    QQuickItem *window = app->find(QStringLiteral("settingsWindow"));
    const auto lightness = [&] {
        const QImage shot = app->window()->grabWindow();
        const QPointF at = window->mapToScene(QPointF(window->width() - 30, window->height() - 30));
        return shot.pixelColor((at * shot.devicePixelRatio()).toPoint()).lightness();
    };
    EXPECT_LT(lightness(), 100);
    key(Qt::Key_Return);
    EXPECT_EQ(settings.themeMode(), QStringLiteral("light"));
    // The window is drawn light (the theme's change fades in).
    EXPECT_TRUE(QTest::qWaitFor([&] { return lightness() > 200; }, 3000)) << lightness();
    // Escape goes back from the section, then closes the settings, and the keys are back on the drawer's
    // button they left from (the drawer closed behind the settings).
    key(Qt::Key_Escape);
    EXPECT_TRUE(settings.settingsSection().isEmpty());
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->find(QStringLiteral("settingsWindow"), 0); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == drawerButton; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// The composer's emoji button opens the panel with the keys in its search; Tab goes to the page of glyphs, whose
// current glyph the arrows move (drawn in the accent), and Enter puts it at the caret. Escape closes the panel
// and the keys are back in the field, whose Enter sends the glyph.
TEST_F(KeyboardLocal, PickAnEmojiFromTheGridWithKeysAlone)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    app->appState().settings()->setReduceMotion(true);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(app->openChat(kAnnaBorisChat));
    QQuickItem *field = app->find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, named(QStringLiteral("emojiButton")), 8)) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "panelSearch"; }, 3000));
    // The tabs go by arrows too, and back.
    ASSERT_TRUE(moveUntil(Qt::Key_Backtab, named(QStringLiteral("panelTab_favorites")), 3));
    key(Qt::Key_Left);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("panelTab_gifs"));
    key(Qt::Key_Right);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("panelTab_favorites"));
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, named(QStringLiteral("emojiBlocks")), 3)) << focusedName().toStdString();
    QQuickItem *page = focused();
    QObject *rows = page->property("model").value<QObject *>();
    ASSERT_TRUE(rows);
    // Two right, one down: the third glyph of the block's second row.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    const QPoint cell = page->property("cell").toPoint();
    QString glyph;
    QMetaObject::invokeMethod(rows, "glyphAt", Q_RETURN_ARG(QString, glyph), Q_ARG(QPoint, cell));
    ASSERT_FALSE(glyph.isEmpty());
    EXPECT_EQ(cell.x(), 2);
    EXPECT_EQ(focusedName(), glyph);
    QQuickItem *mark = app->find(QStringLiteral("emojiCurrent"));
    ASSERT_TRUE(mark);
    const QImage shot = app->window()->grabWindow();
    const QColor accent = widgets::ViewEnv::of(qmlEngine(app->window()->rootObject()))->tokens().accent();
    const QColor edge
        = shot.pixelColor((mark->mapToScene(QPointF(mark->width() / 2, 0.5)) * shot.devicePixelRatio()).toPoint());
    EXPECT_LT(std::abs(edge.hslHue() - accent.hslHue()), 14) << edge.name().toStdString();
    key(Qt::Key_Return);
    EXPECT_EQ(field->property("text").toString(), glyph);
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == field; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    EXPECT_FALSE(app->find(QStringLiteral("stickerPanel"), 0));
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const services::HistoryPage history = boris->history(kAnnaBorisChat);
            return std::any_of(history.messages.cbegin(), history.messages.cend(),
                [&](const model::Message &m) { return m.text == glyph; });
        },
        5000));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// The attach button's menu key opens the attachment menu with the keys on its sources; arrows go to "Файл",
// Enter opens the picker, whose list the arrows go through and Enter takes; the preview's send goes by Tab and
// Enter, and the file reaches the other side.
TEST_F(KeyboardLocal, AttachAFileWithKeysAlone)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    for (const char *name : {"a-first.txt", "b-report.pdf", "c-last.txt"}) {
        QFile file(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n% " + QByteArray(name) + "\n%%EOF\n");
    }
    ASSERT_TRUE(app->signInDirect(kAnna));
    app->appState().settings()->setReduceMotion(true);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(app->openChat(kAnnaBorisChat));
    QQuickItem *composer = app->find(QStringLiteral("composer"));
    ASSERT_TRUE(composer);
    QObject *picker = composer->findChild<QObject *>(QStringLiteral("attachPicker"));
    ASSERT_TRUE(picker);
    // Where the picker opens (the folder of the file last picked).
    picker->setProperty("currentFolder", QUrl::fromLocalFile(files.path()));
    QQuickItem *field = app->find(QStringLiteral("composerField"));
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(moveUntil(Qt::Key_Backtab, named(QStringLiteral("attachButton")), 6)) << focusedName().toStdString();
    QQuickItem *attach = focused();
    // Escape closes the menu and gives the keys back to the button.
    key(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "attachSource_gallery"; }, 3000))
        << (focused() ? focused()->objectName().toStdString() : "nothing");
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->find(QStringLiteral("attachmentMenu"), 0); }, 3000));
    EXPECT_EQ(focused(), attach);
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "attachSource_gallery"; }, 3000));
    key(Qt::Key_Right);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("attachSource_file"));
    EXPECT_EQ(focusedName(), QStringLiteral("Файл"));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("shown").toBool(); }, 5000));
    EXPECT_FALSE(app->find(QStringLiteral("attachmentMenu"), 0));
    // The picker's list: down to the second file, Enter takes it.
    QQuickItem *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list
                = app->window()->contentItem()->window()->findChild<QQuickItem *>(QStringLiteral("fileDialogListView"));
            return list && list->property("count").toInt() == 3;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QQuickItem *it = focused(); it; it = it->parentItem()) {
                if (it == list)
                    return true;
            }
            return false;
        },
        3000))
        << (focused() ? focused()->metaObject()->className() : "nothing");
    key(Qt::Key_Down);
    if (list->property("currentIndex").toInt() == 0)
        key(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("shown").toBool(); }, 5000));
    ASSERT_TRUE(app->find(QStringLiteral("mediaPreviewModal"), 5000));
    ASSERT_TRUE(app->find(QStringLiteral("previewFile0"), 3000));
    ASSERT_TRUE(moveUntil(
        Qt::Key_Tab,
        [](QQuickItem *item) {
            return item->parentItem() && item->parentItem()->objectName() == QLatin1String("previewSend");
        },
        8))
        << focusedName().toStdString();
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const services::HistoryPage history = boris->history(kAnnaBorisChat);
            return std::any_of(history.messages.cbegin(), history.messages.cend(), [&](const model::Message &m) {
                return m.media.size() == 1 && m.media[0].name == QLatin1String("b-report.pdf");
            });
        },
        20000));
    EXPECT_TRUE(app->find(QStringLiteral("fileRow0"), 5000));
    // The keys are back in the chat once the preview is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->isVisible(); }, 3000));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

} // namespace

// Each kind of modal screen opened by keys from the drawer's button: Tab goes round its own controls and never
// reaches the window under it, Shift+Tab goes the same round backwards (past the first control to the last), keys
// on an item of it that is no Tab stop go on to the control after (or before) that item, and Escape closes it with
// the keys back on the button.
TEST_F(KeyboardLocal, ModalScreensKeepTabInsideAndGiveTheKeysBack)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    app->appState().settings()->setReduceMotion(true);
    struct Case
    {
        const char *kind;
        const char *entry; // the drawer's entry that opens it; none for the drawer itself
        const char *marker; // an item of the modal: the modal is the screen it sits in
        bool markerIsScreen;
    };
    const Case cases[] = {
        {"sheet (the drawer)", nullptr, "drawerScrim", false},
        {"full-window screen (settings)", "settings", "settingsScrim", false},
        {"dialog (create a server)", "createGuild", "guildCreatePanel", false},
        {"card (own profile)", "profile", "profileModal", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QQuickItem *drawerButton = openDrawerByKeys(40);
        ASSERT_NE(drawerButton, nullptr) << focusedName().toStdString();
        if (c.entry) {
            ASSERT_TRUE(moveUntil(Qt::Key_Tab, named(QStringLiteral("drawerEntry_") + QLatin1String(c.entry))))
                << focusedName().toStdString();
            key(Qt::Key_Space);
        }
        QPointer<QQuickItem> marker;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (marker = app->find(QString::fromLatin1(c.marker), 0)) && marker->isVisible(); }, 3000));
        QPointer<QQuickItem> modal = c.markerIsScreen ? marker.data() : marker->parentItem();
        ASSERT_TRUE(modal);
        QTest::qWait(200);

        QList<QQuickItem *> stops;
        const QString round = tabGoesRoundInside(app->window(), modal, &stops);
        EXPECT_TRUE(round.isEmpty()) << round.toStdString();
        // keys on an item of the modal that is no Tab stop (a list, a text taken by a click) go on from there
        const QString fromNoStop = tabGoesOnFromItemsNoStop(app->window(), modal, stops);
        EXPECT_TRUE(fromNoStop.isEmpty()) << fromNoStop.toStdString();
        for (int i = 0; i < 3 && modal && modal->isVisible(); ++i) {
            key(Qt::Key_Escape);
            QTest::qWaitFor([&] { return !modal || !modal->isVisible(); }, 1500);
        }
        ASSERT_TRUE(!modal || !modal->isVisible()) << "Escape left the modal open";
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == drawerButton; }, 3000))
            << (focused() ? focused()->objectName().toStdString() : "nothing");
    }
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// The settings' lists of sessions and of blocked people are one Tab stop each: Tab reaches the first row and leaves
// the list at the next press, Up and Down move the current row (drawn with the focus ring, read out by its words)
// and stop at the ends, and Enter or Space does what the row's button does, which the service carries out.
TEST_F(KeyboardLocal, TheSettingsListsAreOneTabStopWalkedByArrows)
{
    // Two more sessions of Anna's; Boris and Vera blocked.
    auto second = service.client(kAnna);
    auto third = service.client(kAnna);
    ASSERT_TRUE(second && third);
    ASSERT_TRUE(app->signInDirect(kAnna));
    state::SettingsState &settings = *app->appState().settings();
    settings.setReduceMotion(true);
    state::BlockState &blocks = *app->appState().blocks();
    QCoro::waitFor(blocks.block(QStringLiteral("u2")));
    QCoro::waitFor(blocks.block(QStringLiteral("u3")));
    ASSERT_EQ(blocks.blockedIds().size(), 2);

    struct Case
    {
        const char *section;
        const char *rowPrefix;
        qsizetype rows;
        const char *enterKey;
    };
    const Case cases[] = {{"sessions", "sessionRow_", 3, "Return"}, {"blocked", "blockedRow_", 2, "Space"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        const QString prefix = QString::fromLatin1(c.rowPrefix);
        settings.openSettings();
        settings.setSettingsSection(QString::fromLatin1(c.section));
        const auto rows = [&] {
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                if (item->objectName().startsWith(prefix))
                    found.append(item);
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(app->window()->contentItem());
            return found;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == c.rows; }, 8000)) << rows().size();
        const auto inList = [&](QQuickItem *item) { return item->objectName().startsWith(prefix); };
        ASSERT_TRUE(moveUntil(Qt::Key_Tab, inList, 60)) << focusedName().toStdString();
        QQuickItem *first = focused();
        EXPECT_EQ(first, rows().first());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->role(), QAccessible::ListItem);
        // One stop: the next Tab leaves the list, Shift+Tab comes back to the same row.
        key(Qt::Key_Tab);
        EXPECT_FALSE(inList(focused())) << focused()->objectName().toStdString();
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), first);
        // Down to the last row and no further, the ring on it; Up goes back one.
        for (qsizetype i = 1; i < c.rows; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), rows().last());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ringShown(); }, 2000)); // the page fades in
        key(Qt::Key_Up);
        EXPECT_EQ(focused(), rows()[c.rows - 2]);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        EXPECT_EQ(focused(), first);
        if (QString::fromLatin1(c.section) == QLatin1String("sessions")) {
            // This device's own row (read out as such) has nothing to end: pass it by.
            if (focusedName().contains(QStringLiteral("Это устройство")))
                key(Qt::Key_Down);
            EXPECT_FALSE(focusedName().contains(QStringLiteral("Это устройство"))) << focusedName().toStdString();
        }
        const QString gone = focused()->objectName();
        EXPECT_TRUE(focusedName().contains(QStringLiteral("Завершить"))
            || focusedName().contains(QStringLiteral("Разблокировать")))
            << focusedName().toStdString();
        key(QString::fromLatin1(c.enterKey) == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows().size() == c.rows - 1 && !app->find(gone, 0); }, 8000))
            << rows().size();
        settings.closeSettings();
        QTest::qWait(200);
    }
    // The service has it: one of the other sessions is refused, one block left.
    const auto refused = [](localtest::Session &s) { return s.chats().isEmpty(); };
    EXPECT_NE(refused(*second), refused(*third));
    QCoro::waitFor(blocks.loadBlocked());
    EXPECT_EQ(blocks.blockedIds().size(), 1);
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// While the emoji panel searches, its matches are one Tab stop: arrows move the current glyph (drawn in the accent
// and read out), Enter puts it at the caret.
TEST_F(KeyboardLocal, PickAnEmojiFromTheSearchResultsWithKeysAlone)
{
    ASSERT_TRUE(app->signInDirect(kAnna));
    app->appState().settings()->setReduceMotion(true);
    ASSERT_TRUE(app->openChat(kAnnaBorisChat));
    QQuickItem *field = app->find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(moveUntil(Qt::Key_Tab, named(QStringLiteral("emojiButton")), 8)) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "panelSearch"; }, 3000));
    for (const char c : QByteArrayLiteral("heart"))
        QTest::keyClick(app->window(), c);
    QCoreApplication::processEvents();
    QQuickItem *results = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            results = app->find(QStringLiteral("emojiResults"), 0);
            return results && results->isVisible() && results->property("count").toInt() > 10;
        },
        10000));
    // The matches may come in more than one batch on a busy machine: the keys start once they stand still.
    for (int count = -1; count != results->property("count").toInt();) {
        count = results->property("count").toInt();
        QTest::qWait(400);
    }
    ASSERT_EQ(focused()->objectName(), QStringLiteral("panelSearch"));
    // The keys are on the matches' current glyph.
    const auto inResults = [&] { return focused() && (focused() == results || results->isAncestorOf(focused())); };
    key(Qt::Key_Tab);
    ASSERT_TRUE(inResults()) << (focused() ? focused()->objectName().toStdString() : "nothing");
    // Two right, one down: the eleventh match of a grid eight wide.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(results->property("currentIndex").toInt(), 10);
    const QString glyph = results->property("current").toString();
    ASSERT_FALSE(glyph.isEmpty());
    EXPECT_EQ(focusedName(), glyph);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringShown(); }, 2000));
    // One stop: Tab leaves the matches, Shift+Tab comes back to the same glyph.
    key(Qt::Key_Tab);
    EXPECT_FALSE(inResults());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(inResults());
    EXPECT_EQ(focusedName(), glyph);
    key(Qt::Key_Return);
    EXPECT_EQ(field->property("text").toString(), glyph);
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}
