// Where the context menu goes, and what the layer follows of the application state.
#include "features/chat/ContextMenuLayer.h"
#include "state/ListsFixture.h"
#include "state/OverlayState.h"

#include <QSignalSpy>

using chat::CtxPlacement;

TEST(ContextMenuPlacement, OpensBesideThePointerAndStaysInside)
{
    struct Case
    {
        const char *name;
        double x, y, w, h;
        CtxPlacement expected;
    };
    // A 1000×800 window.
    const Case cases[] = {
        {"room to the right and below", 100, 100, 240, 300, {100, 100, 984, 752, 0, 0}},
        {"bottom-right corner opens left and above", 990, 790, 240, 300, {750, 490, 984, 752, 240, 300}},
        {"top margin is 40", 100, 10, 240, 300, {100, 40, 984, 752, 0, 0}},
        {"a wide menu flipped left keeps 8", 200, 100, 900, 300, {8, 100, 984, 752, 192, 0}},
        {"taller than the window is capped", 100, 500, 240, 2000, {100, 40, 984, 752, 0, 460}},
        {"just fits to the right", 752, 100, 240, 300, {752, 100, 984, 752, 0, 0}},
        {"one pixel more flips it", 753, 100, 240, 300, {513, 100, 984, 752, 240, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chat::placeCtxMenu(1000, 800, c.w, c.h, c.x, c.y), c.expected) << c.name;
    const CtxPlacement tiny = chat::placeCtxMenu(10, 20, 240, 300, 5, 5);
    EXPECT_EQ(tiny.maxWidth, 0);
    EXPECT_EQ(tiny.maxHeight, 0);
}

class ContextMenuLayerTest : public ListsTest
{
protected:
    chat::ContextMenuLayer layer;
};

TEST_F(ContextMenuLayerTest, FollowsTheStateAndIgnoresTheSameOpening)
{
    layer.setApp(app.get());
    QSignalSpy changed(&layer, &chat::ContextMenuLayer::menuChanged);
    app->overlays()->openChatCtx(QStringLiteral("a"), 10, 20);
    EXPECT_TRUE(layer.open());
    EXPECT_EQ(layer.kind(), QStringLiteral("chat"));
    EXPECT_EQ(layer.chatId(), QStringLiteral("a"));
    const quint64 first = layer.generation();
    app->overlays()->openChatCtx(QStringLiteral("a"), 10, 20);
    EXPECT_EQ(layer.generation(), first) << "same target, same place";
    layer.reopenChat(QStringLiteral("b"), 30, 40);
    EXPECT_EQ(layer.chatId(), QStringLiteral("b"));
    EXPECT_GT(layer.generation(), first);
    layer.reopenChat(QString(), 30, 40); // a right click on no chat closes
    EXPECT_FALSE(layer.open());
    EXPECT_EQ(changed.size(), 3);
}
