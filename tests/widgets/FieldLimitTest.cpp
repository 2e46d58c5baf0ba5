// A field kept at the service's limit, in a window with real keys, for both editors the views use: a paste that
// does not fit is cut and says so, one that fits goes in whole, typing past the limit adds nothing, characters
// count as the service counts them, and the primary selection pasted with the middle button, an input method's
// commit and a text set from outside are cut to what fits too.
#include "widgets/FieldLimit.h"
#include "util/TextLimits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FieldLimitTest : public ::testing::TestWithParam<const char *>
{
protected:
    // A field of the editor type under test, focused, holding `text` with the caret at its end.
    void make(int limit, const QString &text)
    {
        QQmlComponent component(&engine);
        // The longest text the editor ever held, seen before the limit sees it.
        component.setData(QByteArray("import QtQuick\nimport Zelmor.Widgets\nItem { width: 300; height: 100\n"
                                     "  property int longest: 0\n")
                + GetParam()
                + " { id: edit; objectName: \"edit\"; width: 300; height: 40; focus: true;"
                  " onTextChanged: parent.longest = Math.max(parent.longest, text.length) }\n"
                  "  FieldLimit { objectName: \"limit\"; field: edit } }",
            QUrl(QStringLiteral("qrc:/FieldLimitTest.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        root->setParentItem(window.contentItem());
        edit = root->findChild<QQuickItem *>(QStringLiteral("edit"));
        limiter = root->findChild<widgets::FieldLimit *>(QStringLiteral("limit"));
        ASSERT_TRUE(edit && limiter);
        edit->setProperty("text", text);
        limiter->setLimit(limit);
        edit->setProperty("cursorPosition", int(text.size()));
        window.resize(300, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->forceActiveFocus();
    }
    QString text() const { return edit->property("text").toString(); }
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(&window, c.toLatin1());
    }
    void paste(const QString &clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem *edit = nullptr;
    widgets::FieldLimit *limiter = nullptr;
};

TEST_P(FieldLimitTest, APasteThatDoesNotFitIsCutAndSaysSo)
{
    make(10, QStringLiteral("abc"));
    paste(QStringLiteral("0123456789"));
    EXPECT_EQ(text(), QStringLiteral("abc0123456"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));
    EXPECT_TRUE(limiter->warn());
    EXPECT_EQ(limiter->counterText(), QStringLiteral("10 / 10"));
    // The next edit takes the notice away.
    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral("abc012345"));
    EXPECT_TRUE(limiter->notice().isEmpty());
    EXPECT_FALSE(limiter->warn());
    EXPECT_TRUE(limiter->nearLimit());
}

TEST_P(FieldLimitTest, APasteThatFitsGoesInWholeAndOverASelection)
{
    make(10, QStringLiteral("abcdefgh"));
    paste(QStringLiteral("xy"));
    EXPECT_EQ(text(), QStringLiteral("abcdefghxy"));
    EXPECT_TRUE(limiter->notice().isEmpty());
    // Over the whole text the room is the whole limit.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    paste(QStringLiteral("0123456789ABC"));
    EXPECT_EQ(text(), QStringLiteral("0123456789"));
    EXPECT_FALSE(limiter->notice().isEmpty());
}

TEST_P(FieldLimitTest, TypingAtTheLimitAddsNothing)
{
    make(5, QStringLiteral("abcde"));
    type(QStringLiteral("zz"));
    EXPECT_EQ(text(), QStringLiteral("abcde"));
    QTest::keyClick(&window, Qt::Key_Home);
    QTest::keyClick(&window, Qt::Key_Delete);
    type(QStringLiteral("xy"));
    EXPECT_EQ(text(), QStringLiteral("xbcde")) << "one typed character fits where one went";
}

TEST_P(FieldLimitTest, CharactersCountAsTheServiceCountsThem)
{
    const QString smile = QString::fromUcs4(U"\U0001F642");
    make(3, QStringLiteral("a"));
    paste(smile + smile + smile);
    EXPECT_EQ(text(), QStringLiteral("a") + smile + smile) << "never half a pair";
    EXPECT_EQ(limiter->count(), 3);
    EXPECT_EQ(util::codePointCount(text()), 3);
}

TEST_P(FieldLimitTest, ATextSetFromOutsideKeepsTheStartThatFitsAndSaysSo)
{
    // Held before the limit came: cut once it does.
    make(10, QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(text(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));
    type(QStringLiteral("y"));
    EXPECT_EQ(text(), QStringLiteral("abcdefghij"));

    // Set over the whole field (a draft, a message to edit).
    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_TRUE(limiter->notice().isEmpty());
    edit->setProperty("text", QStringLiteral("0123456789") + QString(20, u'x'));
    EXPECT_EQ(text(), QStringLiteral("0123456789"));
    EXPECT_EQ(limiter->counterText(), QStringLiteral("10 / 10"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));
    // Inserted by the view's own code (a picked emoji) at the caret.
    edit->setProperty("text", QStringLiteral("abc"));
    QMetaObject::invokeMethod(edit, "insert", Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("0123456789")));
    EXPECT_EQ(text(), QStringLiteral("a0123456bc")) << "what was there stays, the insert is cut";
}

TEST_P(FieldLimitTest, AnInputMethodsCommitIsCutBeforeTheFieldTakesItIn)
{
    make(10, QStringLiteral("abc"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("0123456789"));
    QGuiApplication::sendEvent(&window, &commit);
    EXPECT_EQ(text(), QStringLiteral("abc0123456"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));

    // At the limit a commit adds nothing and says so.
    QInputMethodEvent more;
    more.setCommitString(QStringLiteral("xyz"));
    QGuiApplication::sendEvent(&window, &more);
    EXPECT_EQ(text(), QStringLiteral("abc0123456"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));
}

// Where the platform has a primary selection (X11): megabytes selected elsewhere and pasted with the middle
// button are cut where the field was clicked, and the field never holds them whole.
TEST_P(FieldLimitTest, AMiddleClickPasteOfThePrimarySelectionIsCutWhereItWasClicked)
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection";
    make(10, QStringLiteral("abc"));
    QString selected = QStringLiteral("0123456789");
    while (selected.size() < 5 * 1024 * 1024 / 2)
        selected += selected;
    QGuiApplication::clipboard()->setText(selected, QClipboard::Selection);
    // Before the first character: the paste goes there.
    QTest::mouseClick(&window, Qt::MiddleButton, {}, QPoint(1, 10));
    EXPECT_EQ(text(), QStringLiteral("0123456abc"));
    EXPECT_EQ(limiter->notice(), QStringLiteral("Текст обрезан до 10 символов"));
    EXPECT_LE(root->property("longest").toInt(), 10) << "the field held the whole paste for a while";

    // One that fits goes the field's own way.
    edit->setProperty("text", QStringLiteral("abc"));
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"), QClipboard::Selection);
    QTest::mouseClick(&window, Qt::MiddleButton, {}, QPoint(1, 10));
    EXPECT_EQ(text(), QStringLiteral("xyabc"));
}

INSTANTIATE_TEST_SUITE_P(Editors, FieldLimitTest, ::testing::Values("TextEdit", "TextInput"),
    [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
