// The shared controls as a screen reader and a keyboard user meet them, in a real window: their roles and names
// in Qt's accessibility tree, the check that finds controls without them, Tab, Enter, Space and the menu key,
// and the focus ring that only the keyboard shows.
#include "widgets/Access.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Access : ::testing::Test
{
    Access()
        : warnings(*view.engine())
    {
        widgets::Access::activate();
    }
    void load(const QByteArray &qml)
    {
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/TestView.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, component.create());
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    QQuickItem *find(const char *name) { return findItem(view.contentItem(), QLatin1String(name)); }
    QAccessibleInterface *node(const char *name) { return QAccessible::queryAccessibleInterface(find(name)); }
    QString nameOf(const char *name)
    {
        QAccessibleInterface *iface = node(name);
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
    }
    int property(const char *name) { return view.rootObject()->property(name).toInt(); }

    QQuickView view;
    QmlWarnings warnings;
};

const QByteArray kControls = R"(import QtQuick
import Zelmor.Widgets
Item {
    property int sends: 0
    property int menus: 0
    property int taps: 0
    property string label: "Отправить"
    width: 400; height: 300
    SelectableEditableText { objectName: "field"; x: 10; y: 10; width: 200; placeholder: "Сообщение" }
    HoverButton {
        objectName: "send"; x: 10; y: 50; width: 120; height: 30
        onTapped: parent.sends++
        onSecondaryTapped: parent.menus++
        Text { text: "\ue10f"; font.family: "lucide" }
        Text { text: parent.parent.parent.label }
        Text { text: "скрыто"; visible: false }
    }
    TapFill { objectName: "tip"; x: 10; y: 90; width: 30; height: 30; property string tip: "Закрыть" }
    PressScale { objectName: "bare"; x: 10; y: 130; width: 30; height: 30; onTapped: parent.taps++ }
    HoverButton { objectName: "named"; x: 10; y: 170; width: 30; height: 30; accessibleName: "Меню" }
    Rectangle {
        objectName: "plain"; x: 10; y: 210; width: 30; height: 30
        MouseArea { anchors.fill: parent; onClicked: parent.parent.taps++ }
    }
    MouseArea { objectName: "hoverOnly"; x: 60; y: 210; width: 30; height: 30; hoverEnabled: true }
    // A press that only moves the focus into the field it surrounds is marked as no control of its own.
    MouseArea {
        objectName: "focusOnly"; x: 100; y: 210; width: 30; height: 30
        readonly property bool accessibleControl: false
        onClicked: parent.taps++
    }
    Rectangle {
        x: 140; y: 210; width: 30; height: 30
        TapHandler { readonly property bool accessibleControl: false; onTapped: parent.parent.taps++ }
    }
    ControlArea {
        objectName: "fold"; x: 180; y: 210; width: 80; height: 30
        accessibleName: "Работа"; expandable: true; expanded: true
    }
    SelectableEditableText {
        objectName: "password"; x: 220; y: 10; width: 100; password: true
        accessibleName: "Пароль"; accessibleDescription: "Qk7#Lumen5?"
    }
})";

} // namespace

TEST_F(Access, ControlsAreNamedByWhatTheyShowTheirTipOrTheirGivenName)
{
    load(kControls);
    ASSERT_TRUE(node("send"));
    EXPECT_EQ(node("send")->role(), QAccessible::Button);
    // The icon glyph and the hidden text are no words; the name follows the words as they change.
    EXPECT_EQ(nameOf("send"), QStringLiteral("Отправить"));
    view.rootObject()->setProperty("label", QStringLiteral("Send"));
    EXPECT_EQ(nameOf("send"), QStringLiteral("Send"));
    EXPECT_EQ(nameOf("tip"), QStringLiteral("Закрыть"));
    EXPECT_EQ(nameOf("named"), QStringLiteral("Меню"));
    find("send")->setEnabled(false);
    EXPECT_TRUE(node("send")->state().disabled);
    // A fold says whether it is open, and follows it.
    EXPECT_TRUE(node("fold")->state().expandable);
    EXPECT_TRUE(node("fold")->state().expanded);
    find("fold")->setProperty("expanded", false);
    EXPECT_FALSE(node("fold")->state().expanded);
    EXPECT_TRUE(node("fold")->state().collapsed);

    // A field is named and described by its placeholder.
    QQuickItem *editor = find("field")->property("input").value<QQuickItem *>();
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Сообщение"));
    EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("Сообщение"));
    // A password field keeps its own name; its sample is only its description.
    QAccessibleInterface *password
        = QAccessible::queryAccessibleInterface(find("password")->property("input").value<QQuickItem *>());
    ASSERT_TRUE(password);
    EXPECT_EQ(password->text(QAccessible::Name), QStringLiteral("Пароль"));
    EXPECT_EQ(password->text(QAccessible::Description), QStringLiteral("Qk7#Lumen5?"));

    // Pressing through the accessibility interface presses the button.
    find("send")->setEnabled(true);
    QAccessibleActionInterface *actions = node("send")->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(property("sends"), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(Access, TheCheckNamesEachControlWithoutANameOrARole)
{
    load(kControls);
    const QStringList lines = widgets::Access::unnamedControls(&view);
    // The nameless button and the bare mouse area; a hover-only area and the marked focus passes are no controls.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("PressScale \"bare\"")).size() == 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("no name")).size() == 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("MouseArea in Rectangle \"plain\"")).size() == 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("no role")).size() == 1);
    // Hidden controls are not read out, so they are not counted.
    find("bare")->setVisible(false);
    find("plain")->setVisible(false);
    EXPECT_TRUE(widgets::Access::unnamedControls(&view).isEmpty())
        << widgets::Access::unnamedControls(&view).join(u'\n').toStdString();
}

TEST_F(Access, TabReachesEachControlEnterSpaceAndTheMenuKeysPressItAndOnlyTheKeyboardShowsTheRing)
{
    load(kControls);
    QQuickItem *editor = find("field")->property("input").value<QQuickItem *>();
    editor->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    QQuickItem *send = find("send");
    ASSERT_EQ(view.activeFocusItem(), send);
    QQuickItem *ring = nullptr;
    for (QQuickItem *child : send->childItems())
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("FocusRing")))
            ring = child;
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    // The ring is drawn in the theme's accent just outside the button.
    const QImage shot = view.grabWindow();
    const QColor accent = widgets::ViewEnv::of(view.engine())->tokens().accent();
    const QPoint edge = send->mapToScene(QPointF(send->width() / 2, -2)).toPoint();
    EXPECT_LT(std::abs(shot.pixelColor(edge).hue() - accent.hue()), 12)
        << shot.pixelColor(edge).name().toStdString() << " against " << accent.name().toStdString();

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&view, key);
    EXPECT_EQ(property("sends"), 3);
    QTest::keyClick(&view, Qt::Key_Menu);
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(property("menus"), 2);
    QTest::keyClick(&view, Qt::Key_F10); // F10 alone is no menu key
    EXPECT_EQ(property("menus"), 2);

    // Shift+Tab goes back to the field; a click somewhere hides the ring until the next Tab.
    QTest::keyClick(&view, Qt::Key_Backtab);
    EXPECT_EQ(view.activeFocusItem(), editor);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_TRUE(ring->isVisible());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 280));
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(view.activeFocusItem(), send); // the click took no focus, only the ring
    QTest::keyClick(&view, Qt::Key_Tab);
    QTest::keyClick(&view, Qt::Key_Backtab);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
