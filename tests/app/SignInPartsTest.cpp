// The small parts of the sign-in screens in a window: the consent row, the password reveal, the avatar
// picker and the legal page, driven with the mouse and the keyboard.
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "features/legal/LegalPage.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "util/Clock.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A visible item whose text (plain or rich) contains the given text.
QQuickItem *findContaining(QQuickItem *root, const QString &part)
{
    // An invisible item ends the search for its whole subtree, so text kept in a hidden layer is
    // not found. A null root ends here too.
    if (!root || !root->isVisible())
        return nullptr;
    // The item is tested before its children, depth first, so the outermost match wins. An item
    // with no text property reads as an empty string and does not match a non-empty part.
    if (root->property("text").toString().contains(part))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findContaining(child, part))
            return found;
    return nullptr;
}

// Each test builds a snippet of QML in a real window through load(), finds items by name and
// drives them with synthetic input. Members are destroyed in reverse order, so the root item goes
// before the window and the engine, and the clock outlives the engine whose session was given a
// pointer to it.
class SignInParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both hand-overs happen before a test calls load(), so the QML finds the state and the
        // manual clock already in place when it is created.
        common::AppEnv::of(&engine)->setAppState(&appState);
        auth::SignInSession::of(&engine)->setClock(&clock);
    }
    void TearDown() override
    {
        // The reader and opener are static and outlive a test. One opener captures a local list by
        // reference, so leaving it set would let a later test write to a dead object.
        legal::LegalPage::setReader(nullptr);
        legal::LegalPage::setOpener(nullptr);
    }

    // Returns null when the QML gives no item, which is why callers assert on the result. A second
    // call destroys the former root, so pointers into the earlier tree must not be used
    // afterwards.
    QQuickItem *load(const QByteArray &qml, QSize size = QSize(480, 400))
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/SignInPartsTest.qml")));
        // EXPECT is used because the ASSERT macros need a function returning void; a failed
        // component goes on to the null return below.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            return nullptr;
        window.resize(size);
        // This sets the visual parent only. Ownership stays with the unique_ptr.
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Key events and active focus need an active window, not merely an exposed one.
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return root.get();
    }
    QQuickItem *item(const char *name) { return findItem(window.contentItem(), QLatin1String(name)); }
    void clickAt(QQuickItem *target, QPointF local)
    {
        // The wait comes before the mapping, so the click point is worked out from the geometry as
        // it stands after that frame.
        waitForFrame(&window);
        QTest::mouseClick(&window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
        QCoreApplication::processEvents();
    }
    void click(QQuickItem *target) { clickAt(target, QPointF(target->width() / 2, target->height() / 2)); }

    util::ManualClock clock;
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    QQuickWindow window;
    // Declared last so that the item is deleted while its window and engine still exist.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(SignInParts, OnlyTheBoxTogglesTheTermsAndTheLinksOpenTheDocuments)
{
    // The handlers play the part of the owner: the row reports the wanted value and the snippet
    // writes it back to accepted. Opened documents are collected in order.
    QQuickItem *row = load("import QtQuick\nimport Zelmor.Features.Legal\n"
                           "TermsAcceptRow { width: 300; property var opened: []\n"
                           "  onToggled: (on) => accepted = on\n"
                           "  onOpenRequested: (doc) => opened = opened.concat([doc]) }");
    ASSERT_TRUE(row);
    QQuickItem *sentence = item("termsText");
    ASSERT_TRUE(sentence);
    // "Я принимаю" opens the sentence: plain text, no toggle.
    clickAt(sentence, QPointF(4, 6));
    EXPECT_FALSE(row->property("accepted").toBool());
    click(item("terms-checkbox"));
    EXPECT_TRUE(row->property("accepted").toBool());
    click(item("terms-checkbox"));
    EXPECT_FALSE(row->property("accepted").toBool());

    // Invoking the signal emits it as a click on a link would, without depending on where the
    // words fall in the wrapped sentence.
    QMetaObject::invokeMethod(sentence, "linkActivated", Q_ARG(QString, QStringLiteral("terms")));
    QMetaObject::invokeMethod(sentence, "linkActivated", Q_ARG(QString, QStringLiteral("privacy")));
    // The terms link arrives as 1 and the privacy link as 0, in the order they were activated.
    EXPECT_EQ(row->property("opened").toList(), (QVariantList{1, 0}));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, AvatarPickerShowsTheInitialAndOffersTheRightAction)
{
    QQuickItem *picker = load("import QtQuick\nimport Zelmor.Features.Auth\n"
                              "AvatarPicker { property int picks: 0; property int clears: 0\n"
                              "  onPick: picks++; onClear: clears++ }");
    ASSERT_TRUE(picker);
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("?")));
    // The lower-case name must give the upper-case initial of its first letter.
    picker->setProperty("name", QStringLiteral("лена"));
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Л")));
    click(item("auth-avatar-picker"));
    click(item("avatarAction"));
    // Without a photo the picture and the action below both ask for a pick, hence two.
    EXPECT_EQ(picker->property("picks").toInt(), 2);
    picker->setProperty("hasPhoto", true);
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Убрать")));
    click(item("avatarAction"));
    EXPECT_EQ(picker->property("clears").toInt(), 1);
    // With a photo the same action item clears instead, so the pick count stays at 2.
    EXPECT_EQ(picker->property("picks").toInt(), 2);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, RevealTogglesThePasswordAndANewStepHidesItAgain)
{
    QQuickItem *step
        = load("import QtQuick\nimport Zelmor.Features.Auth\nPasswordStep { width: 400 }", QSize(480, 700));
    ASSERT_TRUE(step);
    QQuickItem *field = item("passwordField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->property("obscure").toBool());
    click(item("passwordReveal"));
    // The property flips at once, while the glyph follows its animation and has to be waited for.
    EXPECT_FALSE(field->property("obscure").toBool());
    // The glyph changes halfway through its shrink-and-grow.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return item("passwordReveal")->property("text").toString() == QStringLiteral("\ue0ba"); }, 2000));
    click(item("passwordReveal"));
    EXPECT_TRUE(field->property("obscure").toBool());
    // This third click leaves the password revealed, so the check after the rebuild can tell a
    // fresh start from a state carried over.
    click(item("passwordReveal"));
    // The step view built anew (the next step) starts hidden.
    ASSERT_TRUE(load("import QtQuick\nimport Zelmor.Features.Auth\nPasswordStep { width: 400 }", QSize(480, 700)));
    // The field is looked up again because the earlier pointer died with the first step.
    EXPECT_TRUE(item("passwordField")->property("obscure").toBool());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, LegalPageShowsTheDocumentAndClosesWithBackOrEscape)
{
    // Blank lines before the heading; bold and a link inline; a list numbered from 3.
    legal::LegalPage::setReader([](const QString &) {
        // The argument is ignored, so the same text is served whatever document is asked for.
        return std::optional<QString>(
            QStringLiteral("\n\n# Условия\n\nТекст **важный** и [сайт](https://example.org).\n\n3. один\n4. два\n"));
    });
    QQuickItem *page = load("import QtQuick\nimport Zelmor.Features.Legal\n"
                            "LegalScreen { doc: LegalDoc.Terms; property int closes: 0\n"
                            "  onCloseRequested: closes++ }",
        QSize(940, 586));
    ASSERT_TRUE(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("legalBody")->isVisible(); }, 2000));
    // The title is longer than the heading in the Markdown, so it cannot have been taken from the
    // text.
    EXPECT_EQ(item("legalTitle")->property("text").toString(), QStringLiteral("Условия использования"));
    EXPECT_FALSE(item("legalFailed")->isVisible());
    // The shared Markdown renderer draws it: a heading, styled inline runs, and the list numbered anew.
    QQuickItem *body = item("legalMarkdown");
    ASSERT_TRUE(body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(body, QStringLiteral("Условия")); }, 2000));
    // The paragraph's text holds markup around the words, so it is found by a fragment.
    QQuickItem *paragraph = findContaining(body, QStringLiteral("важный"));
    ASSERT_TRUE(paragraph);
    const QString rich = paragraph->property("text").toString();
    EXPECT_TRUE(rich.contains(QStringLiteral("font-weight:700;"))) << rich.toStdString();
    EXPECT_EQ(paragraph->property("textFormat").toInt(), int(Qt::RichText));
    EXPECT_FALSE(rich.contains(QStringLiteral("<a "))); // links are only coloured
    EXPECT_TRUE(findText(body, QStringLiteral("1.")));
    EXPECT_TRUE(findText(body, QStringLiteral("2.")));
    // The source items 3 and 4 must come out as 1 and 2; a 3 here would mean that the source
    // numbers were kept.
    EXPECT_FALSE(findText(body, QStringLiteral("3.")));
    EXPECT_TRUE(findText(body, QStringLiteral("два")));
    EXPECT_GT(body->height(), 100);
    click(item("legalBack"));
    page->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    // The handler just counts and the page stays loaded, so the back button and Escape add one
    // each.
    EXPECT_EQ(page->property("closes").toInt(), 2);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, UnreadableDocumentOffersThePublicPage)
{
    // The read itself succeeds here; it is the HTML content that must bring up the failure view.
    legal::LegalPage::setReader([](const QString &) { return std::optional<QString>(QStringLiteral("<html>")); });
    QList<QUrl> opened;
    legal::LegalPage::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(
        load("import QtQuick\nimport Zelmor.Features.Legal\nLegalScreen { doc: LegalDoc.Privacy }", QSize(940, 586)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("legalFailed")->isVisible(); }, 2000));
    EXPECT_FALSE(item("legalBody")->isVisible());
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Не удалось открыть")));
    click(item("legal-public-link"));
    // Asserted, not expected, because first() must not be called on an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toString().endsWith(QStringLiteral("/legal/privacy/")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, ButtonLabelChangeCrossFades)
{
    QQuickItem *button = load("import QtQuick\nimport Zelmor.Features.Auth\n"
                              "SubmitButton { width: 320; height: 52; label: \"Продолжить\"; fadeDuration: 200 }");
    ASSERT_TRUE(button);
    // Two texts share the button: this one holds the current label, the other the label that is
    // leaving, hidden at rest.
    QQuickItem *in = item("buttonLabel");
    QQuickItem *out = item("buttonLabelOut");
    ASSERT_TRUE(in && out);
    EXPECT_FALSE(out->isVisible());
    EXPECT_EQ(in->property("opacity").toDouble(), 1.0);

    button->setProperty("label", QStringLiteral("Войти"));
    EXPECT_EQ(in->property("text").toString(), QStringLiteral("Войти"));
    EXPECT_EQ(out->property("text").toString(), QStringLiteral("Продолжить"));
    EXPECT_TRUE(out->isVisible());
    // No events run between the change and these checks, so they see the very start of the fade.
    EXPECT_LT(in->property("opacity").toDouble(), 0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !out->isVisible() && in->property("opacity").toDouble() == 1.0; }, 2000));

    // A second change mid-fade starts from the label then shown.
    button->setProperty("label", QStringLiteral("Далее"));
    // With no event loop between the two changes, the middle label becomes the outgoing one
    // although its own fade has barely begun.
    button->setProperty("label", QStringLiteral("Создать"));
    EXPECT_EQ(out->property("text").toString(), QStringLiteral("Далее"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !out->isVisible(); }, 2000));

    // Without a fade the new label stands at once.
    button->setProperty("fadeDuration", 0);
    button->setProperty("label", QStringLiteral("Готово"));
    EXPECT_FALSE(out->isVisible());
    EXPECT_EQ(in->property("opacity").toDouble(), 1.0);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(SignInParts, GlassFieldTypesItsHintUntilItHasTheFocusOrText)
{
    QQuickItem *field = load("import QtQuick\nimport Zelmor.Features.Auth\n"
                             "GlassField { width: 320; hint: \"Анна\"; onEdited: (t) => text = t }");
    ASSERT_TRUE(field);
    QQuickItem *layer = item("typedHint");
    QQuickItem *typed = item("typedHintText");
    ASSERT_TRUE(layer && typed);
    EXPECT_EQ(typed->property("text").toString(), QString());
    EXPECT_FALSE(item("typedHintCaret")->isVisible()); // no caret before the first letter
    // Time moves only by this manual clock, so 500 ms gives exactly two of the four letters
    // however slow the machine is.
    clock.advance(400 + 100); // the second letter shows on the beat after it came due
    EXPECT_EQ(typed->property("text").toString(), QStringLiteral("Ан"));
    EXPECT_TRUE(item("typedHintCaret")->isVisible());

    // A click gives the input the focus: the hint goes and stops where it stood.
    click(field);
    EXPECT_FALSE(layer->isVisible());
    clock.advance(1000);
    // A further second would have typed more letters had the hint kept running behind the focused
    // input.
    EXPECT_EQ(typed->property("text").toString(), QStringLiteral("Ан"));
    QTest::keyClick(&window, Qt::Key_X);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("x"));
    field->forceActiveFocus(); // the focus leaves the input; the text keeps the hint away
    EXPECT_FALSE(layer->isVisible());
    // The field now has neither text nor input focus, so both conditions for the hint hold again.
    field->setProperty("text", QString());
    EXPECT_TRUE(layer->isVisible());
    clock.advance(200 + 65); // the loop goes on from where it stood
    // Typing resumes from two letters, so 265 ms must bring at least the third; a prefix check
    // also accepts the full hint.
    EXPECT_TRUE(typed->property("text").toString().startsWith(QStringLiteral("Анн")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
