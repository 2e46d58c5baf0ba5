// The keyboard-only roads of the real main window against the real local service: no click, only key presses,
// and what the window shows (the focused control, its ring, its name for screen readers) and what the service
// received after each step.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "app/SessionGate.h"
#include "state/AppState.h"
#include "state/messages/HistoryState.h"
#include "state/messages/MessageListModel.h"
#include "state/navigation/NavigationState.h"
#include "widgets/Access.h"
#include "widgets/ViewEnv.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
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
            if (qEnvironmentVariableIsSet("ZELMOR_FOCUS_TRACE"))
                qInfo() << "focus" << focused() << focusedName();
            EXPECT_TRUE(focused() && focused()->isVisible()) << "the focus went to nothing shown";
        }
        return focused() && match(focused());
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
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(boris->events.cbegin(), boris->events.cend(), [&](const QString &e) {
                return e.startsWith(QStringLiteral("message:") + kAnnaBorisChat) && e.endsWith(hello);
            });
        },
        5000));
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

} // namespace
