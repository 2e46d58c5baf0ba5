// Shared components loaded in a real window and driven with mouse events.
#include "support/QmlHarness.h"
#include "widgets/GlowBackdrop.h"
#include "widgets/GradientFill.h"
#include "widgets/IconTextureCache.h"
#include "widgets/OwnTextureImage.h"
#include "widgets/PictureFile.h"
#include "widgets/SvgIcon.h"
#include "widgets/ViewEnv.h"
#include "widgets/WallpaperFill.h"

#include <QFile>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickView>
#include <QSGGeometry>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

struct View : ::testing::Test
{
    View()
        : warnings(*view.engine())
    { }
    void load(const QByteArray &qml)
    {
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/TestView.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, component.create());
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem *find(const char *name) { return findItem(view.contentItem(), QLatin1String(name)); }

    void showToast(const QString &text) { widgets::ViewEnv::of(view.engine())->setToast(text); }

    QQuickView view;
    QmlWarnings warnings;
};

} // namespace

TEST_F(View, ToastTakesNoSpaceWithoutTextAndLetsClicksThrough)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    property int clicks: 0
    width: 400; height: 300
    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }
    ToastView { objectName: "toast" }
})");
    QQuickItem *panel = find("toastPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 0); // takes no space
    EXPECT_FALSE(find("toastText"));
    showToast(QStringLiteral("Скопировано"));
    EXPECT_GT(panel->width(), 36);
    const QPointF centre = panel->mapToScene({panel->width() / 2, panel->height() / 2});
    EXPECT_NEAR(centre.x(), 200, 1);
    EXPECT_NEAR(panel->mapToScene({0, 0}).y(), (300 - panel->height()) * 0.93, 1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(view.rootObject()->property("clicks").toInt(), 1);
    showToast(QStringLiteral("Второй"));
    EXPECT_EQ(find("toastText")->property("text").toString(), QStringLiteral("Второй")); // replaced at once
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, HoverButtonCentresOnlyWithoutPaddingAndShowsItsFill)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property int taps: 0
    HoverButton { objectName: "centred"; width: 100; height: 50; hoverColor: "red"
        Rectangle { objectName: "a"; width: 20; height: 10 } }
    HoverButton { objectName: "padded"; y: 100; width: 100; height: 50; padding: 8; onTapped: parent.taps++
        Rectangle { objectName: "b"; width: 20; height: 10 } }
})");
    EXPECT_EQ(find("a")->mapToItem(find("centred"), {0, 0}), QPointF(40, 20));
    EXPECT_EQ(find("b")->mapToItem(find("padded"), {0, 0}), QPointF(8, 8));
    QTest::mouseMove(&view, QPoint(50, 25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("centred")->property("hovered").toBool(); }, 1000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 125));
    EXPECT_EQ(view.rootObject()->property("taps").toInt(), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, AvatarWithoutPhotoShowsInitialsAndBadgeFollowsTheAccent)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    GradAvatar { objectName: "avatar"; diameter: 56; initials: "ЗЧ" }
    VerifiedBadge { objectName: "badge"; x: 100; size: 16 }
})");
    EXPECT_FALSE(find("avatar")->property("photoShown").toBool());
    EXPECT_TRUE(find("avatar")->property("photoSource").toUrl().isEmpty());
    // The gradient disc is drawn: blue inside the circle, the background in the corner of its box.
    const QImage shot = view.grabWindow();
    const QColor inside = shot.pixelColor(28, 6);
    EXPECT_GT(inside.blue(), 240);
    EXPECT_LT(inside.red(), 0x90);
    EXPECT_EQ(shot.pixelColor(1, 1), shot.pixelColor(300, 250));
    widgets::ViewEnv::of(view.engine())->setAccent(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(find("badge")->property("color").value<QColor>(), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST(ViewEnvLook, NotifiesOnlyWhenTheLookChanges)
{
    QQmlEngine engine;
    widgets::ViewEnv *env = widgets::ViewEnv::of(&engine);
    const theme::ThemeTokens dark(theme::AppTheme::Dark, 1, QColor(0xFF7C5CFF), QStringLiteral("purple"), 1.0);
    const theme::ThemeTokens light(theme::AppTheme::Light, 1, QColor(0xFF7C5CFF), QStringLiteral("purple"), 1.0);
    env->followTokens(dark, 1.0, true);
    int looks = 0;
    int flags = 0;
    QObject::connect(env, &widgets::ViewEnv::tokensChanged, [&] { ++looks; });
    QObject::connect(env, &widgets::ViewEnv::darkChanged, [&] { ++flags; });
    env->followTokens(dark, 1.0, true); // the same look told again
    env->followTokens(dark, 1.0, false); // a switch to light starts from the dark look: only the flag flips
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(flags, 1);
    env->followTokens(theme::ThemeTokens::lerp(dark, light, 0.5), 0.5, false);
    EXPECT_EQ(looks, 1);
    EXPECT_DOUBLE_EQ(env->themeDarkness(), 0.5);
}

namespace {

QImage fullPaint(const theme::ThemeTokens &tokens, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widgets::GradientFill::fillLinear(&painter, QRectF(QPointF(0, 0), QSizeF(size)), tokens.wallBase(), 0);
    widgets::GradientFill::fillGlows(&painter, QRectF(QPointF(0, 0), QSizeF(size)), tokens.wallLayers());
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The largest step of any channel between the window and a picture, over points spread across the whole of it.
int worstStep(const QImage &shot, const QImage &expected)
{
    int worst = 0;
    for (int y = 5; y < expected.height(); y += 29)
        for (int x = 5; x < expected.width(); x += 31) {
            const QColor got = shot.pixelColor(x, y);
            const QColor want = expected.pixelColor(x, y);
            worst = std::max({worst, std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                std::abs(got.blue() - want.blue())});
        }
    return worst;
}

} // namespace

// A square wallpaper is one picture of the window's size; a rounded one is painted with its edge. Both look like
// a full paint of the gradient and glows, in a theme and half-way through a switch to another, and the frames of
// a switch make no picture: the two wallpapers cross-fade.
TEST_F(View, WallpaperLooksLikeAFullPaintAndASwitchMakesTwoPictures)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    Wallpaper { objectName: "wall"; anchors.fill: parent }
    Wallpaper { objectName: "rounded"; x: 300; width: 80; height: 60; radius: 12 }
})");
    const theme::ThemeTokens light(theme::AppTheme::Light, 1, QColor(0xFF7C5CFF), QStringLiteral("purple"), 1.0);
    const theme::ThemeTokens dark(theme::AppTheme::Dark, 1, QColor(0xFF7C5CFF), QStringLiteral("purple"), 1.0);
    widgets::ViewEnv *env = widgets::ViewEnv::of(view.engine());
    env->followTokens(light, 0.0, false);
    auto *fill = qobject_cast<widgets::WallpaperFill *>(find("wall")->childItems().value(0));
    auto *rounded = qobject_cast<widgets::GradientFill *>(find("rounded")->childItems().value(1));
    ASSERT_TRUE(fill && rounded);
    EXPECT_FALSE(find("wall")->childItems().value(1)->isVisible()); // the painted one waits, hidden
    EXPECT_TRUE(rounded->isVisible());
    EXPECT_FALSE(find("rounded")->childItems().value(0)->isVisible());

    const QSize size(400, 300);
    const auto shot = [&] {
        const QImage image = view.grabWindow();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    QImage window;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        window = shot();
        return !window.isNull()
            && worstStep(window.copy(0, 100, 400, 200), fullPaint(light, size).copy(0, 100, 400, 200)) <= 3;
    })) << worstStep(window, fullPaint(light, size));
    // The rounded one at its corner's inside: its own box's paint.
    const QColor inRounded = window.pixelColor(340, 30);
    const QColor wantRounded = fullPaint(light, QSize(80, 60)).pixelColor(40, 30);
    EXPECT_LE(std::abs(inRounded.red() - wantRounded.red()), 2);
    EXPECT_LE(std::abs(inRounded.blue() - wantRounded.blue()), 2);

    const int before = fill->picturesMade();
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const theme::ThemeTokens mid = theme::ThemeTokens::lerp(light, dark, t);
        env->followTokens(mid, t, t >= 0.5);
        // A cross-fade of the two, not the blend of their colours painted anew: within a few steps of it (the
        // picture switched to is made off the window's thread and may come a frame late).
        const QImage want = fullPaint(mid, size).copy(0, 100, 400, 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return worstStep(shot().copy(0, 100, 400, 200), want) <= 6; }))
            << t << ": " << worstStep(shot().copy(0, 100, 400, 200), want);
    }
    EXPECT_EQ(fill->picturesMade(), before + 1) << "a frame of the switch made a picture";
    env->followTokens(dark, 1.0, true);
    window = shot();
    EXPECT_LE(worstStep(window.copy(0, 100, 400, 200), fullPaint(dark, size).copy(0, 100, 400, 200)), 3);
    EXPECT_EQ(fill->picturesMade(), before + 1) << "the end of the switch made its picture again";

    // A new size makes it anew at that size.
    view.resize(500, 380);
    find("wall")->parentItem()->setSize(QSizeF(500, 380));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        window = shot();
        return worstStep(window.copy(0, 100, 500, 280), fullPaint(dark, QSize(500, 380)).copy(0, 100, 500, 280)) <= 3;
    }));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// Qt Quick paints items under a hidden ancestor too: a painted item waits until it shows, then paints at once.
TEST_F(View, APaintedItemUnderAHiddenLayerPaintsOnlyOnceItShows)
{
    load(R"qml(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "red"
    Item {
        objectName: "layer"
        anchors.fill: parent
        visible: false
        GradientFill { objectName: "fill"; anchors.fill: parent; css: "linear-gradient(90deg,#0000FF,#0000FF)" }
    }
})qml");
    auto *fill = qobject_cast<widgets::GradientFill *>(find("fill"));
    ASSERT_TRUE(fill);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_FALSE(view.grabWindow().isNull());
    EXPECT_FALSE(fill->painted()) << "painted while hidden";

    find("layer")->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.grabWindow().pixelColor(200, 150) == QColor(Qt::blue); }));
    EXPECT_TRUE(fill->painted());

    // Hidden again and shown, it keeps its picture and shows it.
    find("layer")->setVisible(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.grabWindow().pixelColor(200, 150) == QColor(Qt::red); }));
    find("layer")->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.grabWindow().pixelColor(200, 150) == QColor(Qt::blue); }));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// Under OpenGL (the widgets_glow_gl run, under Xvfb) the mesh is drawn by a shader of its own, unblended while
// the backdrop is fully shown; faded, it blends as any item.
TEST_F(View, GlowBackdropShadesLikeTheRadialGradientItReplacesAndStaysInItsBox)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "red"
    GlowBackdrop {
        objectName: "backdrop"
        x: 20; y: 10; width: 360; height: 280
        color: "#0B0A12"
        glowColor: "#B03F2A9E"
        glowCenter: Qt.point(80, 0)
        glowRadius: 250
    }
})");
    // The same glow as a painted radial gradient (premultiplied stops, padded) over the base.
    QImage expected(360, 280, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor("#0B0A12"));
    {
        QPainter painter(&expected);
        QRadialGradient glow(QPointF(80, 0), 250);
        glow.setColorAt(0, QColor("#B03F2A9E"));
        glow.setColorAt(1, QColor(0x0B, 0x0A, 0x12, 0));
        painter.fillRect(expected.rect(), glow);
    }
    // That picture at `opacity` over the red below, against the window: the centre, across the glow, its rim,
    // past it and the far corners.
    const auto expectShown = [&](double opacity) {
        QImage want(expected.size(), QImage::Format_ARGB32_Premultiplied);
        want.fill(Qt::red);
        QPainter painter(&want);
        painter.setOpacity(opacity);
        painter.drawImage(0, 0, expected);
        painter.end();
        ASSERT_TRUE(waitForFrame(&view));
        const QImage shot = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
        for (const QPoint at : {QPoint(80, 1), QPoint(30, 60), QPoint(200, 100), QPoint(150, 200), QPoint(255, 150),
                 QPoint(80, 248), QPoint(330, 2), QPoint(359, 279), QPoint(0, 279), QPoint(359, 0)}) {
            const QColor got = shot.pixelColor(at + QPoint(20, 10));
            const QColor color = want.pixelColor(at);
            EXPECT_LE(std::abs(got.red() - color.red()), 2) << opacity << " at " << at.x() << "," << at.y();
            EXPECT_LE(std::abs(got.green() - color.green()), 2) << opacity << " at " << at.x() << "," << at.y();
            EXPECT_LE(std::abs(got.blue() - color.blue()), 2) << opacity << " at " << at.x() << "," << at.y();
        }
        // The ring around the glow reaches past the box, which clips it.
        for (const QPoint at : {QPoint(10, 5), QPoint(390, 295), QPoint(10, 295), QPoint(390, 150)})
            EXPECT_EQ(shot.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();
    };
    expectShown(1);
    find("backdrop")->setOpacity(0.5);
    expectShown(0.5);
    find("backdrop")->setOpacity(1);
    expectShown(1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();

    // The mesh a GPU draws (offscreen draws the painted form): every point lies in one of its triangles, and
    // the colour shaded there is the painted one.
    const std::unique_ptr<QSGGeometry> mesh(
        widgets::GlowBackdrop::mesh(QSizeF(360, 280), QColor("#0B0A12"), QColor("#B03F2A9E"), QPointF(80, 0), 250));
    const auto *vertex = mesh->vertexDataAsColoredPoint2D();
    const quint16 *index = mesh->indexDataAsUShort();
    const auto shaded = [&](QPointF at) -> std::optional<QColor> {
        for (int i = 0; i + 2 < mesh->indexCount(); i += 3) {
            const auto &a = vertex[index[i]];
            const auto &b = vertex[index[i + 1]];
            const auto &c = vertex[index[i + 2]];
            const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::abs(area) < 1e-9)
                continue;
            const double u = ((b.x - at.x()) * (c.y - at.y()) - (c.x - at.x()) * (b.y - at.y())) / area;
            const double v = ((c.x - at.x()) * (a.y - at.y()) - (a.x - at.x()) * (c.y - at.y())) / area;
            const double w = 1 - u - v;
            if (u < -1e-6 || v < -1e-6 || w < -1e-6)
                continue;
            const auto mix = [&](uchar p, uchar q, uchar r) { return int(std::lround(u * p + v * q + w * r)); };
            return QColor(mix(a.r, b.r, c.r), mix(a.g, b.g, c.g), mix(a.b, b.b, c.b));
        }
        return std::nullopt;
    };
    for (int y = 0; y < 280; y += 7) {
        for (int x = 0; x < 360; x += 9) {
            const QPointF at(x + 0.5, y + 0.5);
            const std::optional<QColor> got = shaded(at);
            ASSERT_TRUE(got) << x << "," << y << " is in no triangle";
            const QColor want = expected.pixelColor(x, y);
            EXPECT_LE(std::abs(got->red() - want.red()), 2) << x << "," << y;
            EXPECT_LE(std::abs(got->green() - want.green()), 2) << x << "," << y;
            EXPECT_LE(std::abs(got->blue() - want.blue()), 2) << x << "," << y;
        }
    }
}

// Over the whole window the base is the window's own colour, held while the backdrop is in it and given back
// after; the mesh is then the glow's disc alone.
TEST_F(View, GlowBackdropOverTheWholeWindowLeavesTheBaseToTheWindow)
{
    view.setColor(QColor("#336699"));
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    GlowBackdrop {
        objectName: "backdrop"
        anchors.fill: parent
        fillsWindow: true
        color: "#0B0A12"
        glowColor: "#B03F2A9E"
        glowCenter: Qt.point(80, 0)
        glowRadius: 250
    }
})");
    QQuickItem *backdrop = find("backdrop");
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(view.color(), QColor("#0B0A12"));
    backdrop->setProperty("color", QColor("#101018"));
    EXPECT_EQ(view.color(), QColor("#101018"));
    backdrop->setProperty("fillsWindow", false);
    EXPECT_EQ(view.color(), QColor("#336699"));
    backdrop->setProperty("fillsWindow", true);
    EXPECT_EQ(view.color(), QColor("#101018"));
    delete backdrop;
    EXPECT_EQ(view.color(), QColor("#336699"));

    const std::unique_ptr<QSGGeometry> disc(widgets::GlowBackdrop::mesh(
        QSizeF(400, 300), QColor("#0B0A12"), QColor("#B03F2A9E"), QPointF(80, 0), 250, false));
    EXPECT_EQ(disc->indexCount(), 3 * widgets::GlowBackdrop::kSegments);
    const auto *vertex = disc->vertexDataAsColoredPoint2D();
    for (int i = 0; i < disc->vertexCount(); ++i)
        EXPECT_LE(std::hypot(vertex[i].x - 80, vertex[i].y), 250.01) << i;
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, IconsThatLookTheSameShareOnePictureInTheirOwnColour)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "white"
    SvgIcon { objectName: "a"; x: 10; y: 10; size: 24; filled: true; color: "red"; path: "M2 2h20v20H2z" }
    SvgIcon { objectName: "b"; x: 50; y: 10; size: 24; filled: true; color: "red"; path: "M2 2h20v20H2z" }
    SvgIcon { objectName: "c"; x: 90; y: 10; size: 24; filled: true; color: "#800000ff"; path: "M2 2h20v20H2z" }
    SvgIcon { objectName: "wide"; x: 130; y: 10; width: 60; height: 40; size: 24; filled: true; color: "red"
        path: "M2 2h20v20H2z" }
})");
    const auto shot = [&] { return view.grabWindow().convertToFormat(QImage::Format_ARGB32); };
    QImage image = shot();
    const auto near = [](QColor got, QColor want) {
        return std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2
            && std::abs(got.blue() - want.blue()) <= 2;
    };
    EXPECT_TRUE(near(image.pixelColor(22, 22), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(62, 22), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(102, 22), QColor(127, 127, 255)))
        << image.pixelColor(102, 22).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(11, 11), Qt::white)); // outside the shape
    EXPECT_TRUE(near(image.pixelColor(160, 30), Qt::red)); // centred in a larger item
    EXPECT_TRUE(near(image.pixelColor(140, 30), Qt::white));
    // Three icons of one look, one of another: two pictures.
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 2);

    find("c")->setProperty("color", QColor(Qt::red));
    image = shot();
    EXPECT_TRUE(near(image.pixelColor(102, 22), Qt::red));
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 1);
    find("a")->setProperty("color", QColor(Qt::green));
    find("b")->setProperty("size", 12);
    image = shot();
    EXPECT_TRUE(near(image.pixelColor(22, 22), Qt::green));
    EXPECT_TRUE(near(image.pixelColor(56, 16), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(56, 26), Qt::white)); // the smaller icon
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 3);
    for (const char *name : {"a", "b", "c", "wide"})
        find(name)->setProperty("path", QString());
    image = shot();
    EXPECT_TRUE(near(image.pixelColor(22, 22), Qt::white));
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 0);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// An icon kept out of the atlas (the sign-in title bar's) looks the same and gets a picture of its own beside
// the shared one of an icon that looks alike.
TEST_F(View, AnIconOutOfTheAtlasLooksTheSameFromAPictureOfItsOwn)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "white"
    SvgIcon { objectName: "shared"; x: 10; y: 10; size: 24; filled: true; color: "red"; path: "M2 2h20v20H2z" }
    SvgIcon { objectName: "own"; x: 50; y: 10; size: 24; filled: true; color: "red"; path: "M2 2h20v20H2z"
        atlas: false }
})");
    const QImage image = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
    for (int y = 10; y < 34; y += 3) {
        for (int x = 0; x < 24; x += 3)
            EXPECT_EQ(image.pixelColor(10 + x, y), image.pixelColor(50 + x, y)) << x << "," << y;
    }
    EXPECT_EQ(image.pixelColor(62, 22), QColor(Qt::red));
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 2);
    auto *own = qobject_cast<widgets::SvgIcon *>(find("own"));
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->drawnInAtlas());
    own->setAtlas(true); // back into the atlas: the two share one picture again
    view.grabWindow();
    EXPECT_EQ(widgets::IconTextureCache::liveTextures(&view), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The start's pictures are read without loading the image-format plugins (this test runs in a process of its
// own); a format Qt does not read itself still reaches its plugin.
TEST(PictureFile, APngIsReadWithoutTheImagePlugins)
{
    const auto pluginsLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("imageformats");
    };
    const QImage logo = widgets::pictureReader(QStringLiteral(":/assets/brand/logo.png"))->read();
    EXPECT_EQ(logo.size(), QSize(192, 192));
    EXPECT_FALSE(pluginsLoaded());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jpeg = dir.filePath(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(logo.save(jpeg, "JPEG"));
    EXPECT_EQ(widgets::pictureReader(jpeg)->read().size(), QSize(192, 192));
}

// The sign-in screens' logo: the picture an Image fitted to the same box draws, decoded at the same size.
TEST_F(View, OwnTextureImageDrawsWhatAFittedImageDraws)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "#0B0A12"
    Image {
        objectName: "image"
        x: 10; y: 10; width: 128; height: 128
        sourceSize: Qt.size(256, 256)
        fillMode: Image.PreserveAspectFit
        source: "qrc:/assets/brand/logo.png"
    }
    OwnTextureImage {
        objectName: "own"
        x: 200; y: 10; width: 128; height: 128
        sourceSize: Qt.size(256, 256)
        source: "qrc:/assets/brand/logo.png"
    }
    OwnTextureImage { objectName: "wide"; x: 10; y: 160; width: 200; height: 100; source: "qrc:/assets/brand/logo.png" }
    OwnTextureImage { objectName: "missing"; x: 250; y: 160; width: 50; height: 50; source: "qrc:/nothing.png" }
})");
    auto *own = qobject_cast<widgets::OwnTextureImage *>(find("own"));
    ASSERT_TRUE(own);
    // Decoded as the Image decodes it: the 192-pixel file scaled up to cover the asked size.
    EXPECT_EQ(own->pictureSize(), QSize(256, 256));
    EXPECT_EQ(QSizeF(find("image")->implicitWidth(), find("image")->implicitHeight()), QSizeF(256, 256));
    const QImage shot = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const QColor a = shot.pixelColor(10 + x, 10 + y);
            const QColor b = shot.pixelColor(200 + x, 10 + y);
            if (std::abs(a.red() - b.red()) > 1 || std::abs(a.green() - b.green()) > 1
                || std::abs(a.blue() - b.blue()) > 1)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(shot.pixelColor(200 + 64, 10 + 30), QColor("#0B0A12")); // the logo is there
    // Fitted and centred in a wider box; nothing for a file that is not there.
    auto *wide = qobject_cast<widgets::OwnTextureImage *>(find("wide"));
    EXPECT_EQ(wide->pictureSize(), QSize(192, 192));
    EXPECT_EQ(shot.pixelColor(10 + 20, 160 + 50), QColor("#0B0A12"));
    EXPECT_NE(shot.pixelColor(10 + 100, 160 + 30), QColor("#0B0A12"));
    EXPECT_TRUE(qobject_cast<widgets::OwnTextureImage *>(find("missing"))->pictureSize().isEmpty());
    EXPECT_EQ(shot.pixelColor(275, 185), QColor("#0B0A12"));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, GlyphWarmupDrawsEachWeightOnceAfterTheFirstFrameAndThenRests)
{
    load("import QtQuick\nimport Zelmor.Widgets\nItem { GlyphWarmup {} }");
    QQuickItem *text = find("glyphWarmupText");
    ASSERT_TRUE(text);
    QList<int> weights;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int weight = text->property("font").value<QFont>().weight();
            if (text->isVisible() && (weights.isEmpty() || weights.last() != weight))
                weights.append(weight);
            return weights.size() == 4 && !text->isVisible();
        },
        3000))
        << weights.size();
    EXPECT_EQ(weights, (QList<int>{400, 500, 600, 700}));
    EXPECT_LT(text->parentItem()->x(), -10000); // never on screen

    // Done: after the frame that drops the text, no more frames asked for.
    QTest::qWait(150);
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; });
    QTest::qWait(300);
    EXPECT_EQ(frames, 0);
}

// The backdrop blur is made only while it has a backdrop, and then shows the backdrop under the bar blurred (a
// sharp edge behind comes out as a ramp, flat colour far from it stays) and cut to the bar's rounded shape.
TEST_F(View, BackdropBlurIsMadeOnlyWithABackdropAndShowsItBlurred)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "white"
    Item {
        id: behind; objectName: "behind"; width: 400; height: 300
        Rectangle { width: 200; height: 300; color: "#2040c0" }
        Rectangle { x: 200; width: 200; height: 300; color: "#c04020" }
    }
    LiveBackdropBlur { objectName: "bar"; x: 60; y: 100; width: 280; height: 46; at: Qt.point(60, 100) }
    // Over the blue half, showing the red one.
    LiveBackdropBlur { objectName: "shifted"; x: 20; y: 200; width: 100; height: 46; at: Qt.point(280, 200) }
})");
    QQuickItem *bar = find("bar");
    ASSERT_TRUE(bar);
    QTest::qWait(50);
    EXPECT_FALSE(find("backdropBlur"));
    EXPECT_FALSE(bar->isVisible());

    bar->setProperty("backdrop", QVariant::fromValue(find("behind")));
    find("shifted")->setProperty("backdrop", QVariant::fromValue(find("behind")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("backdropBlur") != nullptr; }, 2000));
    QTest::qWait(50);
    const QImage image = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
    // Far from the edge: the flat colours.
    const QColor blue = image.pixelColor(90, 123);
    EXPECT_NEAR(blue.blue(), 0xc0, 8) << qPrintable(blue.name());
    EXPECT_NEAR(blue.red(), 0x20, 8) << qPrintable(blue.name());
    const QColor red = image.pixelColor(310, 123);
    EXPECT_NEAR(red.red(), 0xc0, 8) << qPrintable(red.name());
    // At the edge about half of each, a few pixels off it still mixed: a blur of sigma 14, not a cut.
    const QColor edge = image.pixelColor(200, 123);
    EXPECT_NEAR(edge.red(), (0x20 + 0xc0) / 2, 24) << qPrintable(edge.name());
    const QColor near = image.pixelColor(190, 123);
    EXPECT_GT(near.red(), 0x20 + 24) << qPrintable(near.name());
    EXPECT_LT(near.red(), (0x20 + 0xc0) / 2) << qPrintable(near.name());
    // The shifted bar shows the red half, and its rounded corner lets the blue under it through.
    EXPECT_NEAR(image.pixelColor(70, 223).red(), 0xc0, 8) << qPrintable(image.pixelColor(70, 223).name());
    EXPECT_EQ(image.pixelColor(21, 201), QColor("#2040c0")) << qPrintable(image.pixelColor(21, 201).name());

    bar->setProperty("backdrop", QVariant::fromValue<QQuickItem *>(nullptr));
    find("shifted")->setProperty("backdrop", QVariant::fromValue<QQuickItem *>(nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("backdropBlur") == nullptr; }, 2000));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// Over a solid backdrop the fade is drawn as veils of the backdrop's colour, elsewhere the content's own alpha
// is ramped: either way each row must show the content mixed with what is behind by the ramp there.
TEST_F(View, EdgeFadeOverASolidBackdropMixesTheContentByTheMask)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "#f7f7f9"
    EdgeFade { objectName: "masked"; width: 10; height: 10 }
    EdgeFade { objectName: "veiled"; width: 180; height: 300; topFade: 60; bottomFade: 90
        backdrop: "#f7f7f9"
        Rectangle { anchors.fill: parent; color: "#c03020" } }
    EdgeFade { objectName: "short"; x: 200; width: 10; height: 100; topFade: 60; bottomFade: 90
        backdrop: "#f7f7f9"
        Rectangle { anchors.fill: parent; color: "#c03020" } }
    EdgeFade { objectName: "ramped"; x: 300; width: 60; height: 300; topFade: 60; bottomFade: 90
        Rectangle { anchors.fill: parent; color: "#c03020" } }
})");
    EXPECT_FALSE(find("masked")->property("veiled").toBool());
    EXPECT_TRUE(find("veiled")->property("veiled").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.grabWindow().isNull(); }));
    const QImage image = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
    const QColor back("#f7f7f9");
    const QColor content("#c03020");
    const auto mixed = [&](double alpha) {
        const auto mix = [&](int b, int c) { return int(std::lround(b + (c - b) * alpha)); };
        return QColor(
            mix(back.red(), content.red()), mix(back.green(), content.green()), mix(back.blue(), content.blue()));
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    // The mask rises over the top 60 px and falls over the bottom 90 px.
    for (int y : {0, 15, 30, 45, 59, 61, 150, 210, 240, 270, 299}) {
        const double centre = y + 0.5;
        const double alpha = std::clamp(std::min(centre / 60, (300 - centre) / 90), 0.0, 1.0);
        for (int x : {90, 330})
            EXPECT_TRUE(near(image.pixelColor(x, y), mixed(alpha)))
                << "x " << x << " y " << y << ": " << image.pixelColor(x, y).name().toStdString() << ", want "
                << mixed(alpha).name().toStdString();
    }
    // Fades longer than the item meet where the mask's stops do, the content fully shown only there.
    const double meet = find("short")->property("opaqueFrom").toDouble();
    EXPECT_DOUBLE_EQ(meet, find("short")->property("opaqueTo").toDouble());
    EXPECT_TRUE(near(image.pixelColor(205, int(meet * 100)), content)) << meet;
    EXPECT_TRUE(near(image.pixelColor(205, 0), back));
    EXPECT_TRUE(near(image.pixelColor(205, 99), back));
}

// A layer cut by RoundedClip shows its content inside the rounded shape and what is under it at the corners.
TEST_F(View, RoundedClipCutsALayersCorners)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Rectangle {
    width: 400; height: 300
    color: "white"
    Rectangle {
        x: 100; y: 100; width: 120; height: 80; color: "#c03020"
        layer.enabled: true
        layer.effect: RoundedClip { radius: 20 }
        Rectangle { y: 60; width: 120; height: 20; color: "#2040c0" }
    }
    // A translucent card over a colour shows that colour through it.
    Rectangle {
        x: 250; y: 100; width: 140; height: 100; color: "#6040c0"
        Rectangle {
            x: 10; y: 10; width: 120; height: 80; radius: 12; color: "#40ffffff"
            layer.enabled: true
            layer.effect: RoundedClip { radius: 12 }
        }
    }
})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.grabWindow().isNull(); }));
    const QImage image = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixelColor(160, 140), QColor("#c03020"));
    EXPECT_EQ(image.pixelColor(102, 140), QColor("#c03020")); // the straight edge stays
    EXPECT_EQ(image.pixelColor(160, 170), QColor("#2040c0")); // the right way up
    const QColor through = image.pixelColor(320, 150);
    EXPECT_NEAR(through.red(), 0x60 + (255 - 0x60) * 0x40 / 255, 2) << through.name().toStdString();
    EXPECT_NEAR(through.blue(), 0xc0 + (255 - 0xc0) * 0x40 / 255, 2) << through.name().toStdString();
    for (QPoint corner : {QPoint(101, 101), QPoint(218, 101), QPoint(101, 178), QPoint(218, 178)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The list's scroll handle: none while everything fits; a press on the track or a drag of the thumb moves the
// list there, the ends included.
TEST_F(View, ScrollHandleShowsOnlyWhenTheListScrollsAndDragsIt)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property int rows: 100
    ListView {
        id: list; objectName: "list"; width: 400; height: 300
        model: parent.rows
        delegate: Rectangle { width: 400; height: 30; color: index % 2 ? "#ddd" : "#bbb" }
    }
    ScrollHandle { objectName: "handle"; flickable: list; x: 390; height: 300 }
})");
    QQuickItem *list = find("list");
    QQuickItem *handle = find("handle");
    ASSERT_TRUE(list && handle);
    EXPECT_TRUE(handle->isVisible());
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    // A drag of the thumb from the top to the track's end: the last row at the bottom.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(396, 10));
    for (int y = 20; y <= 320; y += 20)
        QTest::mouseMove(&view, QPoint(396, y));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(396, 299));
    EXPECT_NEAR(contentY(), 100 * 30 - 300, 1);
    // A press on the track's middle: the list about half way.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(396, 150));
    EXPECT_NEAR(contentY(), (100 * 30 - 300) / 2.0, 40);
    // A list that fits has no handle.
    view.rootObject()->setProperty("rows", 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handle->isVisible(); }, 1000));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// A picker dialog is made on its first opening, with what its owner set (a name proposed for saving), and hands
// back what the dialog accepted.
TEST_F(View, PickerDialogIsMadeOnItsFirstOpeningAndHandsBackThePick)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property url picked
    PickerDialog {
        objectName: "picker"
        fileMode: PickerDialog.SaveFile
        title: "Save"
        selectedFile: "file:///tmp/proposed.txt"
        onAccepted: parent.picked = selectedFile
    }
})");
    QQuickItem *picker = find("picker");
    ASSERT_TRUE(picker);
    const auto dialog = [&]() -> QObject * {
        for (QObject *o : picker->findChildren<QObject *>())
            if (o->inherits("QQuickFileDialog"))
                return o;
        return nullptr;
    };
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(picker->property("shown").toBool());
    QMetaObject::invokeMethod(picker, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 3000));
    EXPECT_EQ(dialog()->property("title").toString(), QStringLiteral("Save"));
    EXPECT_EQ(dialog()->property("fileMode").toInt(), 2);
    EXPECT_EQ(dialog()->property("selectedFile").toUrl().fileName(), QStringLiteral("proposed.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->property("shown").toBool(); }, 3000));
    QMetaObject::invokeMethod(dialog(), "accept");
    const QUrl accepted = dialog()->property("selectedFile").toUrl();
    EXPECT_FALSE(accepted.isEmpty());
    EXPECT_EQ(view.rootObject()->property("picked").toUrl(), accepted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->property("shown").toBool(); }, 3000));
}

namespace {

// The first shown item under `root` for which `match` holds.
QQuickItem *shownWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (match(root))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = shownWhere(child, match))
            return found;
    return nullptr;
}

} // namespace

// The picker reused for picks of different kinds: each Open hands back the row the dialog shows chosen, the
// highlighted first row too, never the file of the pick before, which the new kind's filter hides.
TEST_F(View, PickerDialogHandsBackTheRowShownChosen)
{
    QTemporaryDir folder;
    for (const char *name : {"notes.txt", "song.mp3", "zebra.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    load(QByteArray(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property var picked: []
    property var filters: []
    PickerDialog {
        objectName: "picker"
        fileMode: PickerDialog.OpenFiles
        currentFolder: ")")
        + QUrl::fromLocalFile(folder.path()).toEncoded() + R"("
        nameFilters: parent.filters
        onAccepted: parent.picked = selectedFiles
    }
})");
    view.resize(700, 560);
    QQuickItem *picker = find("picker");
    ASSERT_TRUE(picker);
    const auto rowOf = [&](const QString &name) {
        return shownWhere(view.contentItem(), [&](QQuickItem *item) {
            return item->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                && item->property("fileName").toString() == name;
        });
    };
    const auto openButton = [&] {
        return shownWhere(view.contentItem(), [](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QLatin1String("Open");
        });
    };
    const auto pick = [&](const QString &row) -> QString {
        view.rootObject()->setProperty("picked", QVariantList());
        QMetaObject::invokeMethod(picker, "open");
        if (!QTest::qWaitFor([&] { return picker->property("shown").toBool() && rowOf(row) && openButton(); }, 5000))
            return QStringLiteral("<no dialog with %1>").arg(row);
        QTest::qWait(300); // the dialog's opening is over
        QQuickItem *rowItem = rowOf(row);
        if (!rowItem->property("highlighted").toBool())
            QTest::mouseClick(&view, Qt::LeftButton, {}, rowItem->mapToScene({20, rowItem->height() / 2}).toPoint());
        QQuickItem *open = openButton();
        QTest::mouseClick(
            &view, Qt::LeftButton, {}, open->mapToScene({open->width() / 2, open->height() / 2}).toPoint());
        if (!QTest::qWaitFor([&] { return !picker->property("shown").toBool(); }, 3000))
            return QStringLiteral("<still open>");
        const QVariantList picked = view.rootObject()->property("picked").toList();
        return picked.size() == 1 ? picked.front().toUrl().fileName() : QStringLiteral("<%1 files>").arg(picked.size());
    };
    EXPECT_EQ(pick(QStringLiteral("zebra.txt")), QStringLiteral("zebra.txt"));
    // Only the song is listed, highlighted: Open takes it.
    view.rootObject()->setProperty("filters", QStringList{QStringLiteral("Музыка (*.mp3)")});
    EXPECT_EQ(pick(QStringLiteral("song.mp3")), QStringLiteral("song.mp3"));
    // All listed again, the first row highlighted: Open takes it.
    view.rootObject()->setProperty("filters", QStringList{});
    EXPECT_EQ(pick(QStringLiteral("notes.txt")), QStringLiteral("notes.txt"));
    EXPECT_EQ(pick(QStringLiteral("song.mp3")), QStringLiteral("song.mp3"));
}

// Each window has an engine of its own: a file picked in one window moves where the pickers of every window
// open, the ones made before the pick too.
TEST_F(View, AFolderPickedInOneWindowIsWhereTheOthersPickersOpen)
{
    QTemporaryDir folder;
    const QString picked = folder.filePath(QStringLiteral("notes.txt"));
    const QByteArray qml = R"(import QtQuick
import Zelmor.Widgets
Item {
    property url opensAt: PickerFolder.folder
    function pick(url) { PickerFolder.remember(url) }
})";
    QQmlEngine other;
    QmlWarnings otherWarnings(other);
    QQmlComponent otherComponent(&other);
    otherComponent.setData(qml, QUrl(QStringLiteral("qrc:/Other.qml")));
    std::unique_ptr<QObject> otherRoot(otherComponent.create());
    ASSERT_TRUE(otherRoot) << otherComponent.errorString().toStdString();
    load(qml);
    ASSERT_NE(view.rootObject()->property("opensAt").toUrl(), QUrl::fromLocalFile(folder.path()));

    QMetaObject::invokeMethod(view.rootObject(), "pick", Q_ARG(QVariant, QUrl::fromLocalFile(picked)));
    const QString wanted = QUrl::fromLocalFile(folder.path()).toString();
    EXPECT_EQ(view.rootObject()->property("opensAt").toUrl().toString(), wanted);
    EXPECT_EQ(otherRoot->property("opensAt").toUrl().toString(), wanted) << "the other window's pickers";
    EXPECT_TRUE(otherWarnings.lines().isEmpty()) << otherWarnings.text().toStdString();
}

TEST_F(View, HorizontalDragAreaLeavesTheEdgeZonesAlone)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 800
    property int starts: 0
    property int updates: 0
    property int ends: 0
    SystemAwareHorizontalDrag {
        anchors.fill: parent
        direction: SystemAwareHorizontalDrag.Left
        onStarted: parent.starts++
        onUpdated: parent.updates++
        onEnded: parent.ends++
    }
})");
    view.resize(400, 800);
    const auto count = [&](const char *name) { return view.rootObject()->property(name).toInt(); };
    // From inside the left zone: nothing.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 400));
    QTest::mouseMove(&view, QPoint(10, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(10, 400));
    EXPECT_EQ(count("starts"), 0);
    // From the middle, leftwards: a drag.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(200, 400));
    QTest::mouseMove(&view, QPoint(190, 400));
    QTest::mouseMove(&view, QPoint(170, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(170, 400));
    EXPECT_EQ(count("starts"), 1);
    EXPECT_EQ(count("updates"), 2);
    EXPECT_EQ(count("ends"), 1);
    // Rightwards with a mouse: given up at once.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(200, 400));
    QTest::mouseMove(&view, QPoint(230, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(230, 400));
    EXPECT_EQ(count("starts"), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// A button under the edge drag keeps its taps; a rightward drag that starts on it becomes the drag and the
// button's press is cancelled, not clicked.
TEST_F(View, EdgeDragLeavesTapsToItsContent)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 800
    property int starts: 0
    property int ends: 0
    property int clicks: 0
    property alias dragActive: drag.active
    SystemAwareHorizontalDrag {
        id: drag
        anchors.fill: parent
        edgeWidth: 40
        onStarted: parent.starts++
        onEnded: parent.ends++
        MouseArea {
            x: 10; y: 380; width: 48; height: 48
            onClicked: parent.parent.clicks++
        }
    }
})");
    view.resize(400, 800);
    const auto count = [&](const char *name) { return view.rootObject()->property(name).toInt(); };
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(34, 404));
    EXPECT_EQ(count("clicks"), 1);
    EXPECT_EQ(count("starts"), 0);

    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(40, 404));
    QTest::mouseMove(&view, QPoint(60, 404));
    QTest::mouseMove(&view, QPoint(120, 404));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(120, 404));
    EXPECT_EQ(count("starts"), 1);
    EXPECT_EQ(count("ends"), 1);
    EXPECT_EQ(count("clicks"), 1);

    // Switched off, the drag is not recognised and the content works as ever.
    view.rootObject()->setProperty("dragActive", false);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(40, 404));
    QTest::mouseMove(&view, QPoint(60, 404));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(44, 404));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(34, 404));
    EXPECT_EQ(count("starts"), 1);
    EXPECT_EQ(count("clicks"), 3);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, UsernameListAndCollectibleBadge)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Column {
    width: 400; height: 300
    UsernameList { objectName: "same"; userName: "alice"; others: ["@Alice", "ALICE"] }
    UsernameList { objectName: "onlyCaption"; userName: ""; others: ["bob"] }
    UsernameList { objectName: "none"; userName: ""; others: [] }
    CollectibleBadge { objectName: "bare"; userName: "@ @" }
})");
    EXPECT_EQ(find("same")->property("caption").toString(), QString()); // the main name in other cases
    EXPECT_EQ(find("same")->property("mainLine").toString(), QStringLiteral("@alice"));
    EXPECT_EQ(find("onlyCaption")->property("caption").toString(), QStringLiteral("@bob"));
    EXPECT_TRUE(find("onlyCaption")->isVisible());
    EXPECT_FALSE(find("none")->isVisible());
    EXPECT_EQ(find("bare")->property("bare").toString(), QString()); // only the glyph shows
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, IconButtonLightsUpUnderThePointerAndTaps)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property int taps: 0
    IconBtn { objectName: "button"; x: 100; y: 100; icon: "\ue1b2"; onTapped: parent.taps++ }
})");
    QQuickItem *button = find("button");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->size(), QSizeF(32, 32));
    EXPECT_FALSE(button->property("hovered").toBool());
    QTest::mouseMove(&view, QPoint(116, 116));
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->property("hovered").toBool(); }, 2000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(116, 116));
    EXPECT_EQ(view.rootObject()->property("taps").toInt(), 1);
    // Leaving after the tap gives back the plain look.
    QTest::mouseMove(&view, QPoint(300, 250));
    EXPECT_TRUE(QTest::qWaitFor([button] { return !button->property("hovered").toBool(); }, 2000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(view.rootObject()->property("taps").toInt(), 1);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The loading placeholder of a history: the seven bubbles of the table, incoming left and outgoing right,
// anchored at the bottom of the padded area; an area lower than the bubbles cuts the top ones off.
TEST_F(View, SkeletonBubblesSitAtTheBottomOfThePaddedArea)
{
    load(R"(import QtQuick
import Zelmor.Widgets
SkeletonBubbles {
    objectName: "skeleton"
    width: 400; height: 300
    leftPadding: 18; rightPadding: 18; topPadding: 66; bottomPadding: 94
})");
    QQuickItem *root = view.rootObject();
    QList<QQuickItem *> boxes;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("skeletonBubble"))
            boxes.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(root);
    ASSERT_EQ(boxes.size(), 7);
    std::sort(boxes.begin(), boxes.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    const struct
    {
        double width, height;
        bool out;
    } table[] = {{210, 44, false}, {150, 36, false}, {180, 40, true}, {240, 56, false}, {130, 36, true},
        {200, 44, true}, {170, 40, false}};
    for (int i = 0; i < 7; ++i) {
        const QRectF r(boxes[i]->mapToScene({0, 0}), boxes[i]->size());
        EXPECT_EQ(r.size(), QSizeF(table[i].width, table[i].height)) << i;
        EXPECT_DOUBLE_EQ(table[i].out ? 400 - 18 - r.right() : r.left() - 18, 0) << i;
        EXPECT_DOUBLE_EQ(boxes[i]->property("radius").toDouble(), 16) << i;
    }
    // 296 px of bubbles and 70 of spacing in a 140-px area: the lowest sits 5 above the bottom padding and
    // the area is clipped, so the top ones are cut.
    EXPECT_DOUBLE_EQ(boxes[6]->mapToScene({0, boxes[6]->height()}).y(), 300 - 94 - 5);
    EXPECT_LT(boxes[0]->mapToScene({0, 0}).y(), 66);
    QQuickItem *area = boxes[0]->parentItem()->parentItem()->parentItem();
    EXPECT_TRUE(area->clip());
    EXPECT_EQ(QRectF(area->mapToScene({0, 0}), area->size()), QRectF(18, 66, 400 - 36, 300 - 66 - 94));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(View, RoundedPictureShowsTheCentredCropWithItsCornersCut)
{
    // A wide picture of three upright bands and a tall one of three lying bands, each in a square: a cropping
    // fill shows only the middle band.
    QTemporaryDir dir;
    const auto bands = [&](const QString &name, QSize size, bool upright) {
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        const QList<QColor> colors = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i)
            painter.fillRect(upright ? QRect(i * size.width() / 3, 0, size.width() / 3, size.height())
                                     : QRect(0, i * size.height() / 3, size.width(), size.height() / 3),
                colors[i]);
        painter.end();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return QUrl::fromLocalFile(path).toString().toUtf8();
    };
    const QByteArray wide = bands(QStringLiteral("wide.png"), QSize(300, 100), true);
    const QByteArray tall = bands(QStringLiteral("tall.png"), QSize(100, 300), false);
    load("import QtQuick\nimport Zelmor.Widgets\nRectangle {\n width: 400; height: 300; color: \"white\"\n"
         " Image { id: wide; source: \""
        + wide + "\"; visible: false }\n Image { id: tall; source: \"" + tall
        + "\"; visible: false }\n"
          " RoundedPicture { x: 20; y: 20; width: 120; height: 120; source: wide; radius: 30 }\n"
          " RoundedPicture { x: 200; y: 20; width: 120; height: 120; source: tall; radius: 0 }\n}\n");
    ASSERT_TRUE(waitForFrame(&view));
    const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    const struct
    {
        QPoint at;
        QColor want;
        const char *what;
    } cases[] = {
        {{80, 80}, Qt::green, "the wide picture's middle"},
        {{23, 80}, Qt::green, "its left edge: the crop, not the red band"},
        {{137, 80}, Qt::green, "its right edge: not the blue band"},
        {{22, 22}, Qt::white, "a cut corner"},
        {{137, 137}, Qt::white, "the opposite cut corner"},
        {{80, 21}, Qt::green, "the top edge between the corners"},
        {{260, 23}, Qt::green, "the tall picture's top edge: not the red band"},
        {{260, 137}, Qt::green, "its bottom edge: not the blue band"},
        {{201, 21}, Qt::green, "its corner, with no radius"},
        {{170, 80}, Qt::white, "between the two"},
    };
    for (const auto &c : cases) {
        const QColor got = shot.pixelColor(c.at);
        EXPECT_LE(std::abs(got.red() - c.want.red()) + std::abs(got.green() - c.want.green())
                + std::abs(got.blue() - c.want.blue()),
            6)
            << c.what << ": " << got.name().toStdString();
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The shared text field with room for four lines: it wraps, grows a line at a time up to four and then
// scrolls to the caret; its text follows the editor both ways; a key handler may take Enter; a right
// press focuses it and reports where; password mode stays one line whatever it was given.
TEST_F(View, SelectableEditableTextGrowsToItsLinesThenScrollsAndPasswordStaysOneLine)
{
    load(R"(import QtQuick
import Zelmor.Widgets
Item {
    width: 400; height: 300
    property bool takeEnter: false
    property int enters: 0
    property var tappedAt: null
    property string lastEdit: ""
    SelectableEditableText {
        objectName: "box"; editorName: "boxEditor"; scrollerName: "boxScroller"
        x: 20; y: 20; width: 200; height: implicitHeight; maxLines: 4
        onKeyPressed: e => { if (parent.takeEnter && e.key === Qt.Key_Return) { parent.enters++; e.accepted = true } }
        onSecondaryTapped: pos => parent.tappedAt = pos
        onEdited: t => parent.lastEdit = t
    }
    SelectableEditableText { objectName: "secret"; editorName: "secretEditor"; y: 250; width: 200; maxLines: 4; password: true }
    property string query: ""
    SelectableEditableText { objectName: "search"; editorName: "searchEditor"; x: 250; y: 250; width: 120; text: parent.query }
})");
    QQuickItem *box = find("box");
    QQuickItem *editor = find("boxEditor");
    QQuickItem *scroller = find("boxScroller");
    ASSERT_TRUE(box && editor && scroller);
    EXPECT_TRUE(editor->inherits("QQuickTextEdit"));
    QObject *root = view.rootObject();

    // A right press focuses the field and gives the press's window position.
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(60, 28));
    EXPECT_TRUE(editor->hasActiveFocus());
    EXPECT_EQ(root->property("tappedAt").toPointF(), QPointF(60, 28));

    const qreal oneLine = box->height();
    EXPECT_GT(oneLine, 0);
    QList<qreal> heights;
    for (int line = 1; line <= 6; ++line) {
        if (line > 1)
            QTest::keyClick(&view, Qt::Key_Return);
        for (const char c : QStringLiteral("line %1").arg(line).toLatin1())
            QTest::keyClick(&view, c);
        heights.append(box->height());
    }
    EXPECT_EQ(heights[0], oneLine);
    EXPECT_GT(heights[1], heights[0]);
    EXPECT_GT(heights[3], heights[2]);
    EXPECT_EQ(heights[4], heights[3]) << "no more than four lines";
    EXPECT_EQ(heights[5], heights[3]);
    EXPECT_GT(scroller->property("contentY").toReal(), 0) << "scrolled to the caret";
    const QString typed = editor->property("text").toString();
    EXPECT_EQ(typed.count(u'\n'), 5);
    EXPECT_EQ(box->property("text").toString(), typed);
    EXPECT_EQ(root->property("lastEdit").toString(), typed);

    // A handler that takes Enter keeps it out of the text.
    root->setProperty("takeEnter", true);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(root->property("enters").toInt(), 1);
    EXPECT_EQ(editor->property("text").toString(), typed);

    // Text set from outside reaches the editor, and the field shrinks back to one line.
    box->setProperty("text", QStringLiteral("коротко"));
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("коротко"));
    EXPECT_EQ(box->height(), oneLine);

    // Text far past a one-line input's own limit stays whole.
    const QString longText(40000, u'x');
    box->setProperty("text", longText);
    EXPECT_EQ(editor->property("text").toString().size(), longText.size());
    EXPECT_EQ(box->property("text").toString().size(), longText.size());

    // A one-line field's binding on its text survives typing.
    QQuickItem *search = find("searchEditor");
    ASSERT_TRUE(search);
    QTest::mouseClick(&view, Qt::LeftButton, {}, search->mapToScene(QPointF(10, 5)).toPoint());
    EXPECT_TRUE(search->hasActiveFocus());
    QTest::keyClick(&view, 'a');
    EXPECT_EQ(search->property("text").toString(), QStringLiteral("a"));
    root->setProperty("query", QStringLiteral("от модели"));
    EXPECT_EQ(search->property("text").toString(), QStringLiteral("от модели"));

    QQuickItem *secret = find("secretEditor");
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret->inherits("QQuickTextInput"));
    EXPECT_NE(secret->property("echoMode").toInt(), 0);
    EXPECT_FALSE(find("secret")->property("multiLine").toBool());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
