// Runs under Xvfb (OpenGL through Mesa), with the application's scene defaults: what the views draw with their
// own materials, as the app's windows draw it.
#include "support/QmlHarness.h"
#include "widgets/SceneDefaults.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QRadialGradient>
#include <QSGRendererInterface>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct GlView : ::testing::Test
{
    static void SetUpTestSuite() { widgets::SceneDefaults::apply(); }
    GlView()
        : warnings(*view.engine())
    { }
    void load(const QByteArray &qml)
    {
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/GlView.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.setContent(QUrl(), &component, component.create());
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }
    QImage shot() { return view.grabWindow().convertToFormat(QImage::Format_ARGB32); }

    QQuickView view;
    QmlWarnings warnings;
};

// The glow as a painted radial gradient (premultiplied stops, padded) over the base, `opacity` of it over red.
QImage paintedGlow(double opacity)
{
    QImage glow(360, 280, QImage::Format_ARGB32_Premultiplied);
    glow.fill(QColor("#0B0A12"));
    {
        QPainter painter(&glow);
        QRadialGradient gradient(QPointF(80, 0), 250);
        gradient.setColorAt(0, QColor("#B03F2A9E"));
        gradient.setColorAt(1, QColor(0x0B, 0x0A, 0x12, 0));
        painter.fillRect(glow.rect(), gradient);
    }
    QImage out(glow.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::red);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, glow);
    painter.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

void expectNear(const QImage &shot, const QImage &want, QPoint offset, const char *what)
{
    for (const QPoint at : {QPoint(80, 1), QPoint(30, 60), QPoint(200, 100), QPoint(150, 200), QPoint(255, 150),
             QPoint(80, 248), QPoint(330, 2), QPoint(359, 279), QPoint(0, 279), QPoint(359, 0)}) {
        const QColor got = shot.pixelColor(at + offset);
        const QColor expected = want.pixelColor(at);
        EXPECT_LE(std::abs(got.red() - expected.red()), 2) << what << " " << at.x() << "," << at.y();
        EXPECT_LE(std::abs(got.green() - expected.green()), 2) << what << " " << at.x() << "," << at.y();
        EXPECT_LE(std::abs(got.blue() - expected.blue()), 2) << what << " " << at.x() << "," << at.y();
    }
}

} // namespace

// The backdrop's mesh is drawn by a shader of its own, without blending while it is fully shown: it must
// still shade as the gradient it replaces, in its box, and blend as any item while it fades.
TEST_F(GlView, GlowBackdropMeshShadesTheGradientAndBlendsOnlyWhileFaded)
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
    ASSERT_TRUE(waitForFrame(&view));
    QImage image = shot();
    expectNear(image, paintedGlow(1), QPoint(20, 10), "shown");
    // The ring around the glow reaches past the box, which clips it.
    for (const QPoint at : {QPoint(10, 5), QPoint(390, 295), QPoint(10, 295), QPoint(390, 150)})
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();

    QQuickItem *backdrop = findItem(view.contentItem(), QStringLiteral("backdrop"));
    ASSERT_TRUE(backdrop);
    backdrop->setOpacity(0.5);
    ASSERT_TRUE(waitForFrame(&view));
    expectNear(shot(), paintedGlow(0.5), QPoint(20, 10), "half faded");

    backdrop->setOpacity(1);
    ASSERT_TRUE(waitForFrame(&view));
    expectNear(shot(), paintedGlow(1), QPoint(20, 10), "shown again");
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}
