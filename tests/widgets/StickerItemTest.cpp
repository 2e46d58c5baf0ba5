// The sticker renderer in a real window: what each format and data draws, and hostile or broken content
// falling back to "🖼" without a warning.
#include "widgets/StickerItem.h"
#include "support/QmlHarness.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a 6x6 blue PNG in memory and returns its bare base64 text. The cases below use it as it
// is and with a "data:image/png;base64," prefix, so both spellings carry the same picture.
QString pngBase64()
{
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray out;
    // The buffer writes straight into out, so out has to outlive it, and it must be open for
    // writing before the image is saved.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(out.toBase64());
}

} // namespace

// One item goes through the whole table in turn, so each row also tests the change from the state
// the row before it left behind.
TEST(StickerItemTest, EachFormatDrawsItsPictureAndBadContentFallsBack)
{
    QQuickView view;
    // Set up before the component is loaded, so that warnings raised while loading can be
    // collected too.
    QmlWarnings warnings(*view.engine());
    QQmlComponent component(view.engine());
    component.setData(R"(import QtQuick
import Zelmor.Widgets
StickerItem { objectName: "sticker"; width: 64; height: 64 })",
        QUrl(QStringLiteral("qrc:/StickerTest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, component.create());
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *item = qobject_cast<widgets::StickerItem *>(view.rootObject());
    ASSERT_TRUE(item);

    // Used under three formats: "svg" draws it, "emoji" shows it as text, and "other" draws it
    // even behind two leading spaces. A named format decides first, and the content decides where
    // the format is unknown.
    const QString svg = QStringLiteral(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
    struct Case
    {
        const char *what;
        QString format;
        QString data;
        // The state expected from shown(): "picture", "glyph" or "fallback".
        const char *shown;
    };
    const Case cases[] = {
        {"inline SVG", QStringLiteral("svg"), svg, "picture"},
        {"SVG with a remote image only", QStringLiteral("svg"),
            QStringLiteral(
                R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="https://evil.example/x.png" width="4" height="4"/></svg>)"),
            "picture"},
        {"SVG with entities", QStringLiteral("svg"),
            QStringLiteral(R"(<!DOCTYPE svg [<!ENTITY a "b">]><svg xmlns="http://www.w3.org/2000/svg">&a;</svg>)"),
            "fallback"},
        {"Lottie", QStringLiteral("lottie"),
            QStringLiteral(R"({"v":"5.7","fr":30,"ip":0,"op":30,"w":64,"h":64,"layers":[]})"), "picture"},
        {"Lottie that is not one", QStringLiteral("lottie"), QStringLiteral("{\"x\":1}"), "fallback"},
        {"raster as a data address", QStringLiteral("image"), QStringLiteral("data:image/png;base64,") + pngBase64(),
            "picture"},
        {"raster as bare base64", QStringLiteral("image"), pngBase64(), "picture"},
        {"raster that is not base64", QStringLiteral("image"), QStringLiteral("%%%"), "fallback"},
        {"emoji whose text is SVG", QStringLiteral("emoji"), svg, "glyph"},
        {"unknown format with SVG", QStringLiteral("other"), QStringLiteral("  ") + svg, "picture"},
        {"unknown format with text", QStringLiteral("other"), QStringLiteral("🙂"), "glyph"},
        {"empty", QStringLiteral("image"), QString(), "fallback"},
        {"hosted outside the service", QStringLiteral("image"), QStringLiteral("https://evil.example/a.png"),
            "fallback"},
    };
    for (const auto &c : cases) {
        item->setFormat(c.format);
        item->setStickerData(c.data);
        // The result may come after the setters return, so this waits up to 5000 ms for "loading"
        // to end. A row that never leaves it stops the test, while a wrong state below lets the
        // next rows run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->shown() != QLatin1String("loading"); }, 5000)) << c.what;
        EXPECT_EQ(item->shown(), QString::fromLatin1(c.shown)) << c.what;
    }
    // Read once after the loop, so a warning from any row fails the test.
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// What an SVG draws is what shows at the item's size: a round sticker stays round and keeps its colour, also
// when its data came before its size.
TEST(StickerItemTest, AnSvgIsDrawnAsItsShape)
{
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData(R"(import QtQuick
import Zelmor.Widgets
StickerItem {})",
        QUrl(QStringLiteral("qrc:/StickerShapeTest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // A known background colour, which the corner pixel is compared with below.
    view.setColor(Qt::white);
    view.setContent(QUrl(), &component, component.create());
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *item = qobject_cast<widgets::StickerItem *>(view.rootObject());
    ASSERT_TRUE(item);
    // The data comes before the size, as bindings may set them.
    item->setFormat(QStringLiteral("svg"));
    // The 10-unit box is drawn at 64 pixels, a scale of 6.4, so the radius of 4.5 becomes 28.8
    // around (32, 32). Pixel (1, 1) lies more than 40 from that centre, outside the circle but
    // inside the item's square.
    item->setStickerData(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                                        R"(<circle cx="5" cy="5" r="4.5" fill="#FF0000"/></svg>)"));
    item->setSize(QSizeF(64, 64));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->shown() == QLatin1String("picture"); }, 5000));
    // The state can say "picture" before the window has drawn it, so the scene gets a little
    // longer before the grab.
    QTest::qWait(100);
    const QImage shot = view.grabWindow();
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    const QColor corner = shot.pixelColor(1, 1);
    // Exact colours can be compared because both pixels lie far from the circle's smoothed edge.
    EXPECT_EQ(centre, QColor(Qt::red)) << centre.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(corner, QColor(Qt::white)) << corner.name(QColor::HexArgb).toStdString();
}
