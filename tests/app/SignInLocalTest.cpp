// The sign-in screens of the real main window against the real local service: typed keys and clicks only,
// from the card's e-mail step to the shell, through the e-mail code and the authenticator steps.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "app/SessionGate.h"
#include "localservice/Secrets.h"
#include "state/auth/AuthController.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

class SignInLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.startSeeded());
        app = std::make_unique<LocalApp>(service);
        ASSERT_TRUE(app->window());
        app->window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    }

    // Waits for the card's e-mail step (after its loading pause) and types into the focused field.
    void typeInto(const char *field, const QString &text)
    {
        QQuickItem *item = app->find(QLatin1String(field), 8000);
        ASSERT_TRUE(item) << field;
        app->click(item);
        app->type(text);
    }
    void enter() { QTest::keyClick(app->window(), Qt::Key_Return); }
    bool waitForGate(app::SessionGate::GateScreen screen, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                return app->gate().screen() == app::SessionGate::Screen::Gate && app->gate().gateScreen() == screen;
            },
            timeoutMs);
    }
    std::string where() const
    {
        return "screen " + std::to_string(int(app->gate().screen())) + ", gate "
            + std::to_string(int(app->gate().gateScreen())) + ", error \"" + app->auth().error().toStdString() + "\"";
    }
    bool inShell()
    {
        return QTest::qWaitFor([&] { return app->gate().screen() == app::SessionGate::Screen::Shell; }, 15000)
            && app->find(QStringLiteral("sidebar"));
    }
    bool shows(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *item = findText(app->window()->contentItem(), text);
                return item && item->isVisible();
            },
            10000);
    }
    void signInWithCard(const Account &account)
    {
        typeInto("emailField", account.email);
        enter(); // the main action of the e-mail step leads to the password step
        typeInto("passwordField", account.password);
        enter();
    }

    LocalService service;
    std::unique_ptr<LocalApp> app;
};

TEST_F(SignInLocal, PasswordSignInReachesTheShell)
{
    signInWithCard(kAnna);
    EXPECT_TRUE(inShell());
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

TEST_F(SignInLocal, WrongPasswordShowsTheTextAndStaysOnTheCard)
{
    signInWithCard({kAnna.email, QStringLiteral("not-the-password")});
    EXPECT_TRUE(shows(QStringLiteral("Неверная почта или пароль")));
    EXPECT_EQ(app->gate().gateScreen(), app::SessionGate::GateScreen::SignIn);
    // Editing clears it; the right password then signs in.
    QQuickItem *field = app->find(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    app->click(field);
    QTest::keyClick(app->window(), Qt::Key_A, Qt::ControlModifier);
    app->type(kAnna.password);
    enter();
    EXPECT_TRUE(inShell());
}

// What the editor inside a field draws: its text as shown (dots for a hidden password).
QString drawnInput(QQuickItem *field)
{
    if (!field)
        return QStringLiteral("<no field>");
    if (field->property("displayText").isValid())
        return field->property("displayText").toString();
    for (QQuickItem *child : field->childItems())
        if (const QString shown = drawnInput(child); shown != QStringLiteral("<none>"))
            return shown;
    return QStringLiteral("<none>");
}

TEST_F(SignInLocal, EachPasswordStepStartsHidden)
{
    typeInto("emailField", QStringLiteral("nina@zelmor.local"));
    ASSERT_TRUE(app->clickNamed(QStringLiteral("startRegister")));
    typeInto("nameField", QStringLiteral("Nina"));
    enter(); // to the tag
    enter(); // the password step
    typeInto("passwordField", QStringLiteral("nina-local-4"));
    QQuickItem *field = app->find(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    EXPECT_NE(drawnInput(field), QStringLiteral("nina-local-4"));
    ASSERT_TRUE(app->clickNamed(QStringLiteral("passwordReveal")));
    EXPECT_EQ(drawnInput(field), QStringLiteral("nina-local-4")) << "revealed on the password step";
    enter();

    // The confirmation step starts hidden: what is typed there is drawn as dots.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->find(QStringLiteral("termsRow"), 0) != nullptr; }, 5000));
    field = app->find(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->property("obscure").toBool());
    app->click(field);
    app->type(QStringLiteral("nina-local-4"));
    const QString shown = drawnInput(field);
    EXPECT_EQ(shown.size(), 12);
    EXPECT_FALSE(shown.contains(QStringLiteral("nina"))) << shown.toStdString();
    EXPECT_EQ(app->find(QStringLiteral("passwordReveal"))->property("text").toString(), QStringLiteral("\ue0bb"));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// A name pasted past what the service takes is cut to it, says so, and the card keeps the cut name.
TEST_F(SignInLocal, ANamePastedPastTheLimitIsCutAndSaysSo)
{
    typeInto("emailField", QStringLiteral("nina@zelmor.local"));
    ASSERT_TRUE(app->clickNamed(QStringLiteral("startRegister")));
    QQuickItem *field = app->find(QStringLiteral("nameField"), 8000);
    ASSERT_TRUE(field);
    app->click(field);
    const QString pasted = QString(200, u'Н');
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(app->window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(drawnInput(field), pasted.left(64));
    QQuickItem *counter = app->find(QStringLiteral("nameField_counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->property("text").toString(), QStringLiteral("Текст обрезан до 64 символов"));
    QQuickItem *step = app->find(QStringLiteral("authStep"));
    ASSERT_TRUE(step);
    QObject *card = qvariant_cast<QObject *>(step->property("item").value<QObject *>()->property("card"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("name").toString(), pasted.left(64));
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

TEST_F(SignInLocal, NewAccountConfirmsTheEmailCodeAndReachesTheShell)
{
    const QString email = QStringLiteral("nina@zelmor.local");
    typeInto("emailField", email);
    QQuickItem *link = app->find(QStringLiteral("startRegister"));
    ASSERT_TRUE(link);
    app->click(link);
    typeInto("nameField", QStringLiteral("Nina"));
    enter(); // to the tag
    enter(); // the empty tag is fine: the password step
    typeInto("passwordField", QStringLiteral("nina-local-4"));
    enter();
    typeInto("passwordField", QStringLiteral("nina-local-4")); // the confirmation
    // The privacy policy opens over the card from the consent row and closes again with Escape.
    QQuickItem *sentence = app->find(QStringLiteral("termsText"));
    ASSERT_TRUE(sentence);
    QMetaObject::invokeMethod(sentence, "linkActivated", Q_ARG(QString, QStringLiteral("privacy")));
    QQuickItem *title = app->find(QStringLiteral("legalTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Политика конфиденциальности"));
    EXPECT_TRUE(app->find(QStringLiteral("legalBody")));
    QTest::keyClick(app->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->find(QStringLiteral("legalTitle"), 0); }, 5000));
    QQuickItem *box = app->find(QStringLiteral("terms-checkbox"));
    ASSERT_TRUE(box);
    app->click(box);
    QQuickItem *create = app->find(QStringLiteral("passwordNext"));
    ASSERT_TRUE(create);
    app->click(create);

    ASSERT_TRUE(waitForGate(app::SessionGate::GateScreen::Email)) << where();
    ASSERT_TRUE(service.waitForLines(QStringLiteral("e-mail code for ") + email, 1));
    QString code;
    for (const QString &line : service.lines()) {
        if (line.contains(QStringLiteral("e-mail code for ") + email))
            code = line.section(QStringLiteral(": "), -1).trimmed();
    }
    ASSERT_EQ(code.size(), 6);
    EXPECT_TRUE(shows(QStringLiteral("Подтвердите почту")));
    EXPECT_TRUE(shows(QStringLiteral("Мы отправили код на ")));
    // Not a development build: the service's code stays hidden.
    EXPECT_FALSE(app->find(QStringLiteral("testCodeHint"), 0));
    // A wrong code first: the service's answer shows, and the right code after it goes through.
    QQuickItem *input = app->find(QStringLiteral("authCodeInput"));
    ASSERT_TRUE(input);
    // The screen gives the code boxes the keyboard on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000));
    const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    app->type(wrong);
    EXPECT_TRUE(shows(QStringLiteral("Неверный код")));
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(app->window(), Qt::Key_Backspace);
    app->type(code);
    EXPECT_TRUE(inShell());
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

// A tag someone has: the service says so in its own words, and the card goes back to the tag step with it
// instead of taking the e-mail for an account that exists.
TEST_F(SignInLocal, ATakenTagBringsTheTagStepBackWithItsError)
{
    typeInto("emailField", QStringLiteral("nina@zelmor.local"));
    QQuickItem *link = app->find(QStringLiteral("startRegister"));
    ASSERT_TRUE(link);
    app->click(link);
    typeInto("nameField", QStringLiteral("Nina"));
    enter(); // to the tag
    app->type(QStringLiteral("boris"));
    enter();
    typeInto("passwordField", QStringLiteral("nina-local-4"));
    enter();
    typeInto("passwordField", QStringLiteral("nina-local-4"));
    QQuickItem *box = app->find(QStringLiteral("terms-checkbox"));
    ASSERT_TRUE(box);
    app->click(box);
    QQuickItem *create = app->find(QStringLiteral("passwordNext"));
    ASSERT_TRUE(create);
    app->click(create);

    EXPECT_TRUE(shows(QStringLiteral("Этот тег уже занят"))) << where();
    EXPECT_FALSE(app->auth().accountExists());
    QQuickItem *tag = app->find(QStringLiteral("tagField"), 5000);
    ASSERT_TRUE(tag);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tag->isVisible(); }, 5000));
    // The keyboard is in the tag field's input.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *focus = app->window()->activeFocusItem();
            return focus && (focus == tag || tag->isAncestorOf(focus));
        },
        5000));
    EXPECT_EQ(app->gate().gateScreen(), app::SessionGate::GateScreen::SignIn);
}

TEST_F(SignInLocal, AuthenticatorAccountPassesTheCodeStep)
{
    signInWithCard(kVera);
    ASSERT_TRUE(waitForGate(app::SessionGate::GateScreen::Totp)) << where();
    EXPECT_TRUE(shows(QStringLiteral("Подтверждение входа")));
    QQuickItem *input = app->find(QStringLiteral("authCodeInput"));
    ASSERT_TRUE(input);
    EXPECT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000))
        << (app->window()->activeFocusItem() ? app->window()->activeFocusItem()->metaObject()->className() : "none");
    const std::string code = localservice::secrets::totpCode(kVeraTotpSecret, QDateTime::currentSecsSinceEpoch());
    app->type(QString::fromStdString(code));
    EXPECT_TRUE(inShell());
    EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}

} // namespace
