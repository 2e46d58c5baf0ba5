// The narrow layout of the real main window against the real local service: signed in at a phone's size, a
// chat opened from the home list, a message sent, back home with Escape and with the mouse's back button, and
// the window widened to the desktop and narrowed again with a chat open and a draft typed.
#include "LocalAppHarness.h"

#include "features/mobile/MobileShellState.h"
#include "state/AppState.h"
#include "state/ComposerState.h"
#include "state/HistoryState.h"
#include "state/MessageListModel.h"
#include "state/NavigationState.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The navigation of the narrow shell the root view shows, or none while the desktop shows.
mobile::MobileShellState *shellOf(LocalApp &app)
{
    QQuickItem *layer = app.find(QStringLiteral("narrowShell"), 0);
    auto *shell = layer ? layer->property("item").value<QQuickItem *>() : nullptr;
    return shell ? shell->property("shellState").value<mobile::MobileShellState *>() : nullptr;
}

bool sentToService(const localtest::Session &peer, const QString &chatId, const QString &text)
{
    for (const QString &e : std::as_const(peer.events))
        if (e.startsWith(QStringLiteral("message:") + chatId) && e.endsWith(QLatin1Char(':') + text))
            return true;
    return false;
}

} // namespace

TEST(MobileLocal, OpenSendGoBackAndKeepTheChatAcrossWidths)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service, QSize(420, 800));
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    state::AppState &app = anna.appState();
    mobile::MobileShellState *shell = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shell = shellOf(anna)) != nullptr; }, 5000));
    EXPECT_FALSE(anna.find(QStringLiteral("sidebar"), 0));

    // A row of the home opens its chat over the home.
    const QString rowName = QStringLiteral("mobileChatRow_") + kAnnaBorisChat;
    ASSERT_TRUE(anna.clickNamed(rowName, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->chatOpen() && shell->chatProgress() == 1; }, 5000));
    EXPECT_EQ(app.nav()->active(), kAnnaBorisChat);
    EXPECT_TRUE(app.chatVisible());
    EXPECT_FALSE(anna.find(QStringLiteral("mobileTabBar"), 0));

    // Sent from the open chat, it reaches the other side.
    const QString text = QStringLiteral("Привет из узкого окна");
    app.composer()->setDraft(text);
    app.composer()->send();
    EXPECT_TRUE(app.composer()->draftText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentToService(*boris, kAnnaBorisChat, text); }, 5000));

    // Escape goes home: the chat slides out, the active chat stays.
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen() && !shell->chatBuilt(); }, 3000));
    EXPECT_FALSE(app.chatVisible());
    EXPECT_TRUE(anna.find(QStringLiteral("mobileTabBar"), 2000));
    // Back with nothing left to close leaves the window as it is.
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_TRUE(anna.window()->isVisible());
    EXPECT_TRUE(anna.find(QStringLiteral("mobileHome"), 0));
    EXPECT_EQ(shell, shellOf(anna));

    // The mouse's back button does the same.
    ASSERT_TRUE(anna.clickNamed(rowName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->chatOpen() && shell->chatProgress() == 1; }, 5000));
    QTest::mouseClick(anna.window(), Qt::BackButton, {}, QPoint(210, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen(); }, 3000));

    // With the chat open and a draft typed, the desktop keeps both...
    ASSERT_TRUE(anna.clickNamed(rowName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->chatOpen(); }, 5000));
    const QString draft = QStringLiteral("Черновик, который переживёт окно");
    app.composer()->setDraft(draft);
    anna.window()->resize(1180, 760);
    // The desktop's own field: the narrow composer's field of the same name goes away with the narrow shell.
    QQuickItem *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            field = anna.findWhere([](QQuickItem *item) {
                if (item->objectName() != QLatin1String("composerField") || !item->isVisible())
                    return false;
                for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
                    if (up->objectName() == QLatin1String("narrowShell"))
                        return false;
                return true;
            });
            return field != nullptr;
        },
        5000));
    EXPECT_EQ(app.nav()->active(), kAnnaBorisChat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString() == draft; }, 2000));
    anna.click(field);
    anna.type(QStringLiteral("!"));
    ASSERT_EQ(app.composer()->draftText(), draft + QLatin1Char('!'));

    // ...and the narrow window shows the chat at once, without a slide, the draft still there.
    anna.window()->resize(420, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shell = shellOf(anna)) != nullptr; }, 5000));
    EXPECT_TRUE(shell->chatOpen());
    EXPECT_EQ(shell->chatProgress(), 1);
    EXPECT_EQ(app.nav()->active(), kAnnaBorisChat);
    EXPECT_EQ(app.composer()->draftText(), draft + QLatin1Char('!'));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
