// The cropper in a real window: showPhotoCrop opens the card, a mouse drag moves the image, the wheel and
// the slider zoom, "Готово" hands back the JPEG, and a tap on the scrim or "Отмена" hands back nothing.
#include "features/common/AppEnv.h"
#include "features/profile/PhotoCrop.h"
#include "features/profile/PhotoCropHost.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"
#include "support/Wait.h"
#include "widgets/ViewEnv.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <memory>

using profile::PhotoCropHost;
using profile::PhotoCropModel;

namespace {

// Feeds generated pictures to the crop layer and drives it with synthetic mouse and wheel events,
// checking the model's numbers together with the geometry of the items. The fixture loads the
// layer into a shown window; open() starts the crop and keeps its task and model, the test then
// clicks, and result() waits for the final bytes or for nothing. The order matters: result() moves
// the task away, so a second crop in the same test needs another open() first.
QByteArray picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    // The second width is w - w / 2, so an odd width is covered too: 5 gives 2 and 3. QImage
    // starts with uninitialised pixels, so a gap would hold arbitrary colours.
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

class PhotoCropView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both environments are filled before the component is created, so the layer's bindings
        // find them at their first evaluation.
        common::AppEnv::of(&engine)->setAppState(&appState);
        widgets::ViewEnv::of(&engine)->setReduceMotion(true);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Profile/qml/PhotoCropLayer.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(940, 620);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(940, 620));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Starts a crop and waits until its image shows.
    void open(QByteArray bytes, bool avatar = true)
    {
        task.emplace(profile::showPhotoCrop(&engine, std::move(bytes), avatar, avatar ? 1.0 : 3.0));
        model = PhotoCropHost::of(&engine)->current();
        ASSERT_TRUE(model);
        // Loading may end either way; waiting for failed() as well lets an undecodable input go on
        // at once instead of using up the 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return model->ready() || model->failed(); }, 5000));
        QCoreApplication::processEvents();
    }
    QQuickItem *item(const char *name) const { return findItem(root.get(), QLatin1String(name)); }
    QPoint centreOf(QQuickItem *it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    std::optional<QByteArray> result() { return wait(std::move(*task)); }

    // Members are destroyed in reverse order: the root item goes before the window that shows it
    // and before the engine that created it.
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    state::AppState appState{state::AppState::Ports{}};
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    std::optional<QCoro::Task<std::optional<QByteArray>>> task;
    // Not owned by the test. The pointer turns null if the model is deleted, so the tests read it
    // before they wait for the result.
    QPointer<PhotoCropModel> model;
};

} // namespace

TEST_F(PhotoCropView, DragAndZoomThenDone)
{
    open(picture(560, 280));
    EXPECT_TRUE(root->isVisible());
    QQuickItem *box = item("photoCropBox");
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->width(), 280);
    QQuickItem *image = item("photoCropImage");
    EXPECT_DOUBLE_EQ(image->width(), 560);
    // At scale 1 the image overhangs the box equally on both sides: (280 - 560) / 2 = -140.
    EXPECT_DOUBLE_EQ(image->x(), -140);

    // Drag right by 60: the image follows; further than its edge it stops.
    const QPoint c = centreOf(box);
    QTest::mousePress(&window, Qt::LeftButton, {}, c);
    QTest::mouseMove(&window, c + QPoint(30, 40));
    QTest::mouseMove(&window, c + QPoint(60, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, c + QPoint(60, 40));
    EXPECT_DOUBLE_EQ(model->offsetX(), 60);
    EXPECT_DOUBLE_EQ(model->offsetY(), 0); // no room vertically at scale 1
    // The offset is added to the centred position: -140 + 60 = -80.
    EXPECT_DOUBLE_EQ(image->x(), -80);
    QTest::mousePress(&window, Qt::LeftButton, {}, c);
    QTest::mouseMove(&window, c + QPoint(100, 0));
    QTest::mouseMove(&window, c + QPoint(200, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, c + QPoint(200, 0));
    // The second drag starts from offset 60 and asks for 260, but the limit is half the overhang,
    // (560 - 280) / 2 = 140, where the image's left edge meets the box's.
    EXPECT_DOUBLE_EQ(model->offsetX(), 140);

    // Wheel up two notches zooms in by 0.2; the image grows about the box centre.
    const QPointF at(c);
    // A wheel notch is 120 units of angle delta, so 240 is two notches of 0.1 each. The pixel
    // delta stays empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_DOUBLE_EQ(model->scale(), 1.2);
    EXPECT_DOUBLE_EQ(image->width(), 560 * 1.2);
    EXPECT_DOUBLE_EQ(item("photoCropSlider")->property("value").toDouble(), 1.2);

    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("photoCropReset")));
    EXPECT_DOUBLE_EQ(model->scale(), 1.0);
    EXPECT_DOUBLE_EQ(model->offsetX(), 0);

    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("photoCropDone")));
    const std::optional<QByteArray> bytes = result();
    ASSERT_TRUE(bytes);
    // The input was a PNG, so "jpg" shows that the crop was encoded anew and not passed through.
    EXPECT_EQ(profile::imageExtFor(*bytes), QStringLiteral("jpg"));
    EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(512, 512));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !root->isVisible(); }, 2000));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(PhotoCropView, ScrimAndCancelGiveNothing)
{
    open(picture(300, 300));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10)); // the scrim, outside the card
    EXPECT_FALSE(result().has_value());

    open(picture(300, 300));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("photoCropCancel")));
    EXPECT_FALSE(result().has_value());
    EXPECT_EQ(PhotoCropHost::of(&engine)->current(), nullptr);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST_F(PhotoCropView, UndecodableFileShowsTheErrorLine)
{
    open(QByteArray("plain text, not a photo"));
    EXPECT_TRUE(model->failed());
    EXPECT_TRUE(
        item("photoCropHint")->property("text").toString().startsWith(QStringLiteral("Формат не поддерживается")));
    // Done is tried while the error shows: it must not start an export, and the crop must stay
    // open so that the cancel click below can still end it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("photoCropDone")));
    EXPECT_FALSE(model->busy());
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(item("photoCropCancel")));
    EXPECT_FALSE(result().has_value());
}
