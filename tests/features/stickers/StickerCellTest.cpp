// The sticker tile of the panel's sticker page on a real window with real mouse events: the hover fill and
// animation, a tap that sends, and the held preview over the window (one at most, gone on release anywhere
// and with the panel, never sending).
#include "features/common/StickerViewFixture.h"

#include "features/stickers/StickerPreviewHost.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>

TEST(StickerPreviewEdge, ShorterSideTimesPointSixTwoWithinBounds)
{
    const struct
    {
        double w, h, edge;
    } cases[] = {
        {200, 200, 160}, // 124 is raised to the floor
        {400, 400, 248},
        {1000, 1000, 320}, // 620 is capped
        {1000, 400, 248}, // the shorter side counts, whichever it is
        {400, 1000, 248},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(stickers::stickerPreviewEdge(c.w, c.h), c.edge) << c.w << "x" << c.h;
}

class StickerCellTest : public StickerViewTest
{
protected:
    static constexpr int kHold = 250;
    int savedHold = 0;

    void SetUp() override
    {
        StickerViewTest::SetUp();
        // The platform's long-press delay, shortened so the test does not wait the default 800 ms.
        savedHold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(kHold);
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
        const auto pack = stickers()->createStickerPack(QStringLiteral("Фрукты"));
        stickers()->addCustomSticker(sticker(QStringLiteral("s1"), pack.id));
        stickers()->addCustomSticker(sticker(QStringLiteral("s2"), pack.id));
        stickers()->setStickerPanelOpen(true);
        // The panel as the chat panel hosts it: there while the application state says it is open.
        showSource(R"(import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Stickers
Item {
    Loader {
        active: AppEnv.appState.stickers.stickerPanelOpen
        sourceComponent: StickerPanel {}
    }
})",
            {420, 420});
        click(find(QStringLiteral("panelTab_stickers")));
        // The built-in packs come first; the search brings this pack to the top.
        type(QStringLiteral("Фрукты"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("sticker_s1")) != nullptr; }, 3000));
    }
    void TearDown() override
    {
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(savedHold);
        StickerViewTest::TearDown();
    }

    QQuickItem *cell() const { return find(QStringLiteral("sticker_s1")); }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    QList<QQuickItem *> previews() const
    {
        QList<QQuickItem *> found;
        for (QQuickItem *child : window.contentItem()->childItems())
            if (child->objectName() == QLatin1String("stickerPreview"))
                found << child;
        return found;
    }
    bool cellAnimates() const { return find(cell(), QStringLiteral("stickerCellImage"))->property("animate").toBool(); }
    // Presses the cell and holds until its preview is up; how long that took.
    qint64 holdUntilPreview()
    {
        QElapsedTimer held;
        held.start();
        QTest::mousePress(&window, Qt::LeftButton, {}, centreOf(cell()));
        if (!QTest::qWaitFor([&] { return !previews().isEmpty(); }, 3000))
            return -1;
        return held.elapsed();
    }
};

TEST_F(StickerCellTest, HoverFillsTheTileOverTimeAndPlaysOnlyWhileThePointerIsOver)
{
    QQuickItem *fill = find(cell(), QStringLiteral("stickerCellFill"));
    const QColor hover = cell()->property("hoverColor").value<QColor>();
    ASSERT_NE(hover, QColor(Qt::transparent));
    EXPECT_FALSE(cellAnimates());

    QElapsedTimer since;
    since.start();
    QTest::mouseMove(&window, centreOf(cell()));
    EXPECT_TRUE(cellAnimates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fill->property("color").value<QColor>() == hover; }, 2000));
    EXPECT_GE(since.elapsed(), 100) << "the fill eases in rather than jumping";

    QTest::mouseMove(&window, QPoint(410, 410));
    EXPECT_FALSE(cellAnimates());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fill->property("color").value<QColor>().alpha() == 0; }, 2000));
}

TEST_F(StickerCellTest, ATapSendsAlsoOnTheTilesTransparentCorner)
{
    const QPoint corner = cell()->mapToScene(QPointF(2, 2)).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, corner);
    settle();
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 1);
    EXPECT_TRUE(previews().isEmpty());
}

TEST_F(StickerCellTest, AHeldPressShowsOnePreviewAndReleaseOutsideRemovesItWithoutSending)
{
    QTest::mouseMove(&window, centreOf(cell()));
    const qint64 after = holdUntilPreview();
    ASSERT_GE(after, 0) << "no preview";
    EXPECT_GE(after, kHold - 20) << "the preview waits for the platform's long-press delay";

    // Over the whole window, the sticker sized by the window; the tile stops playing, the enlarged copy plays.
    ASSERT_EQ(previews().size(), 1);
    QQuickItem *preview = previews().first();
    EXPECT_EQ(preview->size(), window.contentItem()->size());
    QQuickItem *big = find(preview, QStringLiteral("stickerPreviewImage"));
    EXPECT_DOUBLE_EQ(big->width(), stickers::stickerPreviewEdge(420, 420));
    EXPECT_TRUE(big->property("animate").toBool());
    EXPECT_FALSE(cellAnimates());
    EXPECT_TRUE(cell()->property("previewing").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->opacity() == 1.0 && big->scale() == 1.0; }, 2000));

    // Showing again while it is up adds nothing.
    auto *host = cell()->findChild<stickers::StickerPreviewHost *>();
    ASSERT_TRUE(host);
    host->show(cell(), cell()->property("sticker"));
    EXPECT_EQ(previews().size(), 1);

    // Moving away keeps the press (and the preview) with the tile; the release far outside ends both.
    const QPoint outside(410, 410);
    QTest::mouseMove(&window, outside);
    settle();
    EXPECT_EQ(previews().size(), 1);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, outside);
    settle();
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_FALSE(cell()->property("previewing").toBool());
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 0) << "a long press never sends";

    // Released over the tile itself, a long press does not send either.
    ASSERT_GE(holdUntilPreview(), 0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centreOf(cell()));
    settle();
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 0);
}

TEST_F(StickerCellTest, ClosingThePanelWhilePreviewingRemovesThePreview)
{
    ASSERT_GE(holdUntilPreview(), 0);
    stickers()->setStickerPanelOpen(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews().isEmpty() && !find(QStringLiteral("stickerPanel")); }, 2000));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(410, 410));
    settle();
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), 0);
}
