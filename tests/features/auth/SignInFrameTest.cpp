// The sign-in frame in a window: wide, the news panel along the right edge moves the card left; narrower
// than 960 px, the panel goes, the card centres, the "Новости" pill opens the news screen, and what was
// typed stays.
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

class QuietBackend : public auth::SignInBackend
{
public:
    bool busy() const override { return false; }
    QString error() const override { return {}; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    void clearError() override { }
    void setError(const QString &) override { }
    void showToast(const QString &) override { }
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
};

} // namespace

TEST(SignInFrame, WideHasTheNewsPanelNarrowHasTheNewsButton)
{
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    state::AppState appState{state::AppState::Ports{}};
    common::AppEnv::of(&engine)->setAppState(&appState);
    widgets::ViewEnv::of(&engine)->setReduceMotion(true);
    util::ManualClock clock;
    QuietBackend backend;
    auto *session = auth::SignInSession::of(&engine);
    session->setClock(&clock);
    session->setBackend(&backend);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/AuthSignIn.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root);
    QQuickWindow window;
    window.resize(1180, 760);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1180, 760));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    clock.advance(AuthSignInState::kLoadingMs);
    QCoreApplication::processEvents();
    QQuickItem *emailField = findItem(root.get(), QStringLiteral("emailField"));
    ASSERT_TRUE(emailField);
    QMetaObject::invokeMethod(emailField, "edited", Q_ARG(QString, QStringLiteral("anna@mail.ru")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(root.get(), QStringLiteral("newsPanel")) != nullptr; }, 3000));
    QQuickItem *card = findItem(root.get(), QStringLiteral("authStep"))->parentItem();
    // Centred in the area left of a 300-px margin, then 80 further left.
    const auto centre = [card] { return card->mapToScene(QPointF(card->width() / 2, 0)).x(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre() == (1180 - 300) / 2.0 - 80; }, 3000)) << centre();
    EXPECT_FALSE(findItem(root.get(), QStringLiteral("newsButton"))->isVisible());

    window.resize(940, 620);
    root->setSize(QSizeF(940, 620));
    QCoreApplication::processEvents();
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
TEST(SignInFrame, TheFormIsAColumnThatScrollsTheWholePage)
{
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    state::AppState appState{state::AppState::Ports{}};
    common::AppEnv::of(&engine)->setAppState(&appState);
    widgets::ViewEnv::of(&engine)->setReduceMotion(true);
    util::ManualClock clock;
    QuietBackend backend;
    auto *session = auth::SignInSession::of(&engine);
    session->setClock(&clock);
    session->setBackend(&backend);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/AuthSignIn.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(root);
    QQuickWindow window;
    window.resize(1180, 726);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1180, 726));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    clock.advance(AuthSignInState::kLoadingMs);
    QCoreApplication::processEvents();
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
    window.resize(940, 586);
    root->setSize(QSizeF(940, 586));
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
