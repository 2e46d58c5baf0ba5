// The staff appointment screen at the main window's default size (its layer starts under the 34 px title
// bar) and in the window's font: the editor of an account shows every capability row and its save button whole
// without scrolling.
#include "support/QmlHarness.h"
#include "util/StaffAccess.h"
#include "widgets/Style.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The appointment state as the view reads it, with Vera open in the editor.
const QByteArray kFakeAppoint = R"(
import QtQuick
QtObject {
    property var caps: []
    property var presets: []
    property bool journalTab: false
    property string query: ""
    property string peopleBody: ""
    property var holders: []
    property var found: [{ id: "u3", name: "Вера Лебедева", line: "@vera", selected: true }]
    property string selectedId: "u3"
    property string displayName: "Вера Лебедева"
    property string secondary: "@vera · vera@zelmor.local"
    property bool owner: false
    property real editedMask: 15
    property bool saving: false
    property var grants: []
    property string grantsEmpty: ""
    property int saves: 0
    function open(id) { selectedId = id }
    function back(wide) { return true }
    function toggleBit(bit) { editedMask = editedMask ^ bit }
    function save() { saves++ }
}
)";

// Each capability becomes a map with the keys bit, title and description, which a QML model can
// read by name. The rows come from util::staffCaps(), so the editor is measured with the real
// texts and their real lengths.
QVariantList capRows()
{
    QVariantList rows;
    for (const auto &cap : util::staffCaps())
        rows.append(QVariantMap{{QStringLiteral("bit"), cap.bit}, {QStringLiteral("title"), cap.title},
            {QStringLiteral("description"), cap.description}});
    return rows;
}

QVariantList presetRows()
{
    QVariantList rows;
    // A mask is the sum of capability bits: 15 is 1 + 2 + 4 + 8, the same value the fake state
    // starts with, 255 is the lowest eight bits, and 0 takes everything away.
    for (const auto &[label, mask] :
        {std::pair{"Наблюдатель", 1}, {"Дежурный", 15}, {"Старший", 255}, {"Снять всё", 0}})
        rows.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("mask"), mask}});
    return rows;
}

} // namespace

TEST(StaffAppointView, TheEditorShowsItsSaveButtonWholeAtTheDefaultSize)
{
    // The window's own font, as the app sets it at start.
    QFont font = QGuiApplication::font();
    font.setFamilies(widgets::Style::desktopFamilies());
    // This has to come before the QML items are created, because text heights, and with them the
    // row heights, follow the application font.
    QGuiApplication::setFont(font);
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    QQmlComponent fake(&engine);
    // The source is the string above; the URL only names it in error messages and gives relative
    // imports a base.
    fake.setData(kFakeAppoint, QUrl(QStringLiteral("qrc:/test/FakeAppoint.qml")));
    // Declared before the root item, so it is destroyed after it and the view's bindings never
    // outlive the state they read.
    std::unique_ptr<QObject> state(fake.create());
    ASSERT_TRUE(state) << fake.errorString().toStdString();
    state->setProperty("caps", capRows());
    state->setProperty("presets", presetRows());

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Admin/qml/StaffAppointScreen.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The state is passed as an initial property so that it is already in place when the view's
    // bindings are first evaluated.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state.get())}})));
    ASSERT_TRUE(root);
    QQuickWindow window;
    // 760 less the 34 px title bar leaves 726 px of height for the layer.
    const QSize size(1180, 760 - 34);
    window.resize(size);
    // This sets the visual parent only; the unique_ptr still owns the item.
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(size));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QQuickItem *editor = findItem(root.get(), QStringLiteral("appointEditor"));
    QQuickItem *save = findItem(root.get(), QStringLiteral("appointSave"));
    ASSERT_TRUE(editor && save && editor->isVisible() && save->isVisible());
    // A contentY of 0 means the editor stands at its top, so the positions below are those seen
    // without scrolling.
    EXPECT_EQ(editor->property("contentY").toReal(), 0.0);
    // Both rectangles are mapped to scene coordinates to be comparable, and the centre of this one
    // later serves as the click position in the window.
    const QRectF saveAt = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
    const QRectF editorAt = editor->mapRectToScene(QRectF(0, 0, editor->width(), editor->height()));
    EXPECT_LE(saveAt.bottom(), editorAt.bottom())
        << "save button " << saveAt.top() << " to " << saveAt.bottom() << ", the editor shows down to "
        << editorAt.bottom() << " (content " << editor->property("contentHeight").toReal() << ")";
    // The bits double from 1 to 512, which makes ten rows, each found by the bit in its object
    // name.
    for (int bit = 1; bit <= 512; bit *= 2) {
        QQuickItem *row = findItem(root.get(), QStringLiteral("appointCap_%1").arg(bit));
        ASSERT_TRUE(row) << bit;
        EXPECT_LE(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).bottom(), editorAt.bottom()) << bit;
    }
    // The click goes through the window rather than to the item, so it also shows that the button
    // takes input at that place and calls save() once.
    QTest::mouseClick(&window, Qt::LeftButton, {}, saveAt.center().toPoint());
    EXPECT_EQ(state->property("saves").toInt(), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
