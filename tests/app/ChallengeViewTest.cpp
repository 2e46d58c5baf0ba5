// The two challenge screens in a window: typed keys reach the controller's calls, the links act, and the
// screens fit every window size without a QML warning.
#include "features/auth/SignInSession.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the challenge calls; a verify answers with `verifyError`.
class ChallengeBackend : public auth::SignInBackend
{
public:
    bool isBusy = false;
    QString err;
    QString verifyError;
    QString address;
    QStringList calls;

    bool busy() const override { return isBusy; }
    QString error() const override { return err; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    QString challengeEmail() const override { return address; }
    void clearError() override
    {
        if (err.isEmpty())
            return;
        err.clear();
        emit changed();
    }
    void setError(const QString &text) override { err = text; }
    void showToast(const QString &) override { }
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
    QCoro::Task<void> verifyEmail(QString code) override
    {
        calls << QStringLiteral("email:") + code;
        err = verifyError;
        emit changed();
        co_return;
    }
    QCoro::Task<void> verifyTotp(QString code) override
    {
        calls << QStringLiteral("totp:") + code;
        err = verifyError;
        emit changed();
        co_return;
    }
    QCoro::Task<void> resendEmailCode() override
    {
        calls << QStringLiteral("resend");
        co_return;
    }
    QCoro::Task<void> logout() override
    {
        calls << QStringLiteral("logout");
        co_return;
    }
};

class ChallengeView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgets::ViewEnv::of(&engine)->setAppState(&appState);
        session = auth::SignInSession::of(&engine);
        session->setClock(&clock);
        session->setBackend(&backend);
    }

    void load(const char *file, QSize size)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Auth/qml/") + file));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle(); // the first frame focuses the code boxes
    }
    void settle()
    {
        clock.advance(0);
        QCoreApplication::processEvents();
    }
    void click(const char *name)
    {
        QQuickItem *item = findItem(window.contentItem(), QLatin1String(name));
        ASSERT_TRUE(item) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    void keys(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    }
    QQuickItem *item(const char *name) { return findItem(window.contentItem(), QLatin1String(name)); }

    util::ManualClock clock;
    ChallengeBackend backend;
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    auth::SignInSession *session = nullptr;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ChallengeView, EmailCodeTypedSubmitsAndRetriesAfterAnError)
{
    backend.verifyError = QStringLiteral("Неверный код");
    backend.address = QStringLiteral("anna@mail.ru");
    load("EmailChallenge.qml", QSize(1180, 760));
    ASSERT_TRUE(session->challenge());
    EXPECT_EQ(session->challenge()->kind(), auth::ChallengeState::Kind::Email);
    EXPECT_TRUE(item("editableEmail")->isVisible());

    keys("12x3456");
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls, QStringList{QStringLiteral("email:123456")});
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Неверный код")));

    QTest::keyClick(&window, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_FALSE(item("challengeError")->isVisible());
    keys("7");
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("email:123456"), QStringLiteral("email:123457")}));

    click("resendLink");
    click("backLink");
    EXPECT_EQ(backend.calls.mid(2), (QStringList{QStringLiteral("resend"), QStringLiteral("logout")}));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ChallengeView, TotpLinksDoNothingWhileBusy)
{
    load("TotpChallenge.qml", QSize(1180, 760));
    backend.isBusy = true;
    emit backend.changed();
    QCoreApplication::processEvents();
    click("cancelLink");
    click("challengeSubmit");
    EXPECT_EQ(backend.calls, QStringList{});

    backend.isBusy = false;
    emit backend.changed();
    keys("654321");
    QCoreApplication::processEvents();
    click("cancelLink");
    EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("totp:654321"), QStringLiteral("logout")}));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The card fits the smallest window (940×620 less the 34 px title bar); narrow windows get the icon tile.
TEST_F(ChallengeView, TotpFitsEveryWindow)
{
    const struct
    {
        QSize size;
        bool tile;
    } sizes[] = {{{1180, 760}, false}, {{940, 586}, false}, {{400, 640}, true}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.size.width());
        load("TotpChallenge.qml", s.size);
        QQuickItem *card = item("totpCard");
        ASSERT_TRUE(card);
        const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(s.size)).contains(box));
        EXPECT_EQ(item("totpTile")->isVisible(), s.tile);
        QQuickItem *submit = item("challengeSubmit");
        const QRectF button = submit->mapRectToScene(QRectF(0, 0, submit->width(), submit->height()));
        EXPECT_TRUE(box.contains(button));
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
