// The sign-in frame in a window: wide, the news panel along the right edge moves the card left; narrower
// than 960 px, the panel goes, the card centres, the "Новости" pill opens the news screen, and what was
// typed stays.
#include "SignInWindow.h"
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using auth::AuthSignInState;

namespace {

class SignInFrame : public ::testing::Test, public authtest::SignInWindow
{ };

} // namespace

TEST_F(SignInFrame, WideHasTheNewsPanelNarrowHasTheNewsButton)
{
    ASSERT_NO_FATAL_FAILURE(open(QSize(1180, 760)));
    QQuickItem *emailField = findItem(root.get(), QStringLiteral("emailField"));
    ASSERT_TRUE(emailField);
    QMetaObject::invokeMethod(emailField, "edited", Q_ARG(QString, QStringLiteral("anna@mail.ru")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(root.get(), QStringLiteral("newsPanel")) != nullptr; }, 3000));
    QQuickItem *card = findItem(root.get(), QStringLiteral("authStep"))->parentItem();
    // Centred in the area left of a 300-px margin, then 80 further left.
    const auto centre = [card] { return card->mapToScene(QPointF(card->width() / 2, 0)).x(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre() == (1180 - 300) / 2.0 - 80; }, 3000)) << centre();
    EXPECT_FALSE(findItem(root.get(), QStringLiteral("newsButton"))->isVisible());

    resize(QSize(940, 620));
    EXPECT_EQ(findItem(root.get(), QStringLiteral("newsPanel")), nullptr);
    EXPECT_DOUBLE_EQ(centre(), 470);
    QQuickItem *button = findItem(root.get(), QStringLiteral("newsButton"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(session->card()->email(), QStringLiteral("anna@mail.ru"));
    EXPECT_EQ(session->card()->step(), AuthSignInState::Step::Email);

    EXPECT_FALSE(appState.overlays()->newsOpen());
    QTest::mouseClick(
        &window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_TRUE(appState.overlays()->newsOpen());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The step form stands in a plain column, no card around it: 420 px wide beside the news panel, 440 px in the
// narrow frame. A step taller than the window scrolls the whole page, so at the smallest window the profile
// step's main button can be brought fully into view.
TEST_F(SignInFrame, TheFormIsAColumnThatScrollsTheWholePage)
{
    ASSERT_NO_FATAL_FAILURE(open(QSize(1180, 726)));
    QQuickItem *scroll = findItem(root.get(), QStringLiteral("signInScroll"));
    QQuickItem *emailField = findItem(root.get(), QStringLiteral("emailField"));
    ASSERT_TRUE(scroll && emailField);
    EXPECT_DOUBLE_EQ(scroll->width(), 420);
    EXPECT_DOUBLE_EQ(emailField->width(), 420);
    // Nothing is drawn behind the form: the frame's backdrop shows through.
    const QRectF column(scroll->mapToScene({0, 0}), scroll->size());
    const std::function<void(QQuickItem *)> behind = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const QRectF r(item->mapToScene({0, 0}), item->size());
        EXPECT_FALSE((item->flags() & QQuickItem::ItemHasContents) && r.contains(column))
            << item->metaObject()->className() << " " << item->objectName().toStdString();
        for (QQuickItem *child : item->childItems())
            behind(child);
    };
    behind(root.get());

    // The smallest window: 940 × 620, less the 34-px title bar.
    resize(QSize(940, 586));
    QMetaObject::invokeMethod(emailField, "edited", Q_ARG(QString, QStringLiteral("anna@mail.ru")));
    session->card()->startRegisterFromEmail();
    QCoreApplication::processEvents();
    ASSERT_EQ(session->card()->step(), AuthSignInState::Step::Profile);
    EXPECT_DOUBLE_EQ(scroll->width(), 440);
    QQuickItem *next = findItem(root.get(), QStringLiteral("profileNext"));
    ASSERT_TRUE(next);
    const double contentHeight = scroll->property("contentHeight").toDouble();
    scroll->setProperty("contentY", std::max(0.0, contentHeight - scroll->height()));
    QCoreApplication::processEvents();
    const QRectF button(next->mapToScene({0, 0}), next->size());
    EXPECT_GE(button.top(), 0);
    EXPECT_LE(button.bottom(), 586 - 24 + 0.5);
    EXPECT_GE(button.left(), 24);
    EXPECT_LE(button.right(), 940 - 24);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
