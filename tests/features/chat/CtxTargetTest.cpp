// Marked message and chat areas under real mouse events: a right press opens their menu, the window's layer
// moves an open menu to the innermost mark under a right click, and closes it on everything else.
#include "features/common/CtxTarget.h"
#include "features/common/AppEnv.h"
#include "state/ListsFixture.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin) // the chat panel shows the running call's plate

namespace {

// A view that counts the clicks reaching it, a bubble, a chat row with a message mark inside it, and the layer.
constexpr char kScene[] = R"(
import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Chat
Item {
    width: 640
    height: 480
    property int clicks: 0
    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }
    Rectangle {
        objectName: "bubble"
        x: 20; y: 60; width: 200; height: 60
        property int leftClicks: 0
        MouseArea { anchors.fill: parent; onClicked: parent.leftClicks++ }
        CtxTarget { anchors.fill: parent; kind: "msg"; msgIndex: 2; mine: true }
    }
    Rectangle {
        objectName: "row"
        x: 20; y: 200; width: 300; height: 48
        CtxTarget { anchors.fill: parent; kind: "chat"; chatId: "b" }
        Item {
            objectName: "tile"
            x: 200; width: 100; height: 48
            CtxTarget { anchors.fill: parent; kind: "msg"; msgIndex: 7 }
        }
    }
    Item {
        objectName: "clipped"
        x: 400; y: 60; width: 40; height: 40
        clip: true
        CtxTarget { width: 200; height: 40; chatId: "hidden" }
    }
    ContextMenuOverlay {}
}
)";

} // namespace

class CtxTargetTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> scene;

    void SetUp() override
    {
        ListsTest::SetUp();
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/ctx-scene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        scene.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(scene);
        window.resize(640, 480);
        scene->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        scene.reset();
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    QPoint at(const char *name, QPointF local) const
    {
        QQuickItem *item = findItem(window.contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item ? item->mapToScene(local).toPoint() : QPoint();
    }
    const std::optional<state::CtxMenu> &menu() const { return app->overlays()->ctxMenu(); }
    common::CtxTarget *tileMark() const
    {
        QQuickItem *tile = findItem(window.contentItem(), QStringLiteral("tile"));
        return tile && !tile->childItems().isEmpty() ? qobject_cast<common::CtxTarget *>(tile->childItems().first())
                                                     : nullptr;
    }
};

TEST_F(CtxTargetTest, ARightPressOpensTheMenuOfTheInnermostMark)
{
    struct Case
    {
        const char *item;
        QPointF local;
        state::CtxMenu expected; // x and y are filled in from the press
    };
    const Case cases[] = {
        {"bubble", {30, 30}, {QStringLiteral("msg"), 0, 0, 2, std::nullopt, true}},
        {"row", {40, 20}, {QStringLiteral("chat"), 0, 0, -1, QStringLiteral("b"), false}},
        {"tile", {10, 10}, {QStringLiteral("msg"), 0, 0, 7, std::nullopt, false}},
    };
    for (const Case &c : cases) {
        app->overlays()->closeCtx();
        const QPoint p = at(c.item, c.local);
        QTest::mousePress(&window, Qt::RightButton, {}, p);
        QTest::mouseRelease(&window, Qt::RightButton, {}, p);
        state::CtxMenu expected = c.expected;
        expected.x = p.x();
        expected.y = p.y();
        ASSERT_TRUE(menu()) << c.item;
        EXPECT_EQ(*menu(), expected) << c.item;
    }
    // A left click on a marked bubble still reaches the bubble.
    app->overlays()->closeCtx();
    QTest::mouseClick(&window, Qt::LeftButton, {}, at("bubble", {30, 30}));
    EXPECT_EQ(findItem(window.contentItem(), QStringLiteral("bubble"))->property("leftClicks").toInt(), 1);
    EXPECT_FALSE(menu());
}

TEST_F(CtxTargetTest, TheLayerMovesTheMenuOrClosesIt)
{
    app->overlays()->openMessageCtx(2, 30, 90, true);
    QCoreApplication::processEvents();

    // A right click on the chat row while the bubble's menu is open moves the menu there.
    const QPoint onRow = at("row", {40, 20});
    QTest::mousePress(&window, Qt::RightButton, {}, onRow);
    QTest::mouseRelease(&window, Qt::RightButton, {}, onRow);
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu()->kind, QStringLiteral("chat"));
    EXPECT_EQ(menu()->chatId, QStringLiteral("b"));
    EXPECT_EQ(QPointF(menu()->x, menu()->y), QPointF(onRow));

    // The same place again changes nothing; the innermost mark wins over the row around it.
    QSignalSpy changes(app->overlays(), &state::OverlayState::ctxChanged);
    const QPoint onTile = at("tile", {10, 10});
    QTest::mousePress(&window, Qt::RightButton, {}, onTile);
    QTest::mouseRelease(&window, Qt::RightButton, {}, onTile);
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu()->index, 7);
    EXPECT_EQ(changes.size(), 1);

    // A mark turned off is passed over for the one around it.
    // (above and left of the open menu, which lies right of and below the last click)
    tileMark()->setEnabled(false);
    const QPoint onTileAgain = at("tile", {4, 4});
    QTest::mousePress(&window, Qt::RightButton, {}, onTileAgain);
    QTest::mouseRelease(&window, Qt::RightButton, {}, onTileAgain);
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu()->chatId, QStringLiteral("b"));

    // A mark cut off by its clipped parent is not found: a right click there closes the menu.
    QTest::mousePress(&window, Qt::RightButton, {}, at("clipped", {100, 10}));
    QTest::mouseRelease(&window, Qt::RightButton, {}, at("clipped", {100, 10}));
    EXPECT_FALSE(menu());
}

TEST_F(CtxTargetTest, OutsideClicksWheelAndEscapeClose)
{
    auto *layer = findItem(window.contentItem(), QStringLiteral("contextMenuLayer"));
    ASSERT_TRUE(layer);

    // A left click outside the menu only closes it: the view under the pointer sees nothing.
    app->overlays()->openChatCtx(QStringLiteral("b"), 300, 300);
    QCoreApplication::processEvents();
    QTest::mouseClick(&window, Qt::LeftButton, {}, at("bubble", {30, 30}));
    EXPECT_FALSE(menu());
    EXPECT_EQ(scene->property("clicks").toInt(), 0);
    EXPECT_EQ(findItem(window.contentItem(), QStringLiteral("bubble"))->property("leftClicks").toInt(), 0);

    // The wheel closes it.
    app->overlays()->openChatCtx(QStringLiteral("b"), 300, 300);
    QCoreApplication::processEvents();
    QWheelEvent wheel(QPointF(500, 400), window.mapToGlobal(QPointF(500, 400)), {}, QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_FALSE(menu());

    // Escape closes it; without a menu Escape is left to the rest of the window.
    app->overlays()->openChatCtx(QStringLiteral("b"), 300, 300);
    QCoreApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(menu());

    // While it shrinks away the layer takes no input; afterwards it is gone.
    QTest::mouseClick(&window, Qt::LeftButton, {}, at("bubble", {30, 30}));
    EXPECT_EQ(findItem(window.contentItem(), QStringLiteral("bubble"))->property("leftClicks").toInt(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !layer->isVisible(); }, 2000));
}

TEST_F(CtxTargetTest, OpenAtServesOtherGestures)
{
    common::CtxTarget *mark = tileMark();
    ASSERT_TRUE(mark);
    QSignalSpy opened(mark, &common::CtxTarget::opened);
    mark->openAt(12, 34);
    ASSERT_TRUE(menu());
    EXPECT_EQ(*menu(), (state::CtxMenu{QStringLiteral("msg"), 12, 34, 7, std::nullopt, false}));
    EXPECT_EQ(opened.size(), 1);
}
