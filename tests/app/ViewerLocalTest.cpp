// The media viewer in the real main window over the local service: an album Anna sent opens full-window with
// its pictures fetched from the service, pages with the arrow key and a sideways drag, and closes with a
// downward drag.
#include "LocalAppHarness.h"

#include "features/viewer/ViewerController.h"
#include "state/AppState.h"
#include "state/MediaSendState.h"
#include "state/MessageStore.h"
#include "state/ViewerState.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

class ViewerLocal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    QString picture(const QString &name, QColor colour)
    {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    // Drags with the left button from the window's centre by `by`, in small steps taking real time as a hand
    // would (the view measures the speed by the clock).
    static void drag(LocalApp &app, QPoint by)
    {
        const QPoint from(app.window()->width() / 2, app.window()->height() / 2);
        QTest::mousePress(app.window(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::qWait(16);
            QTest::mouseMove(app.window(), from + by * i / 10);
        }
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, from + by);
    }

    QTemporaryDir dir;
    LocalService service;
};

TEST_F(ViewerLocal, AnAlbumOpensPagesAndClosesBySwipe)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));

    // Anna sends two photos as one album; they are uploaded to the service.
    state::MediaSendState *uploads = anna.appState().media()->uploads();
    uploads->addLocalFiles(
        {picture(QStringLiteral("red.jpg"), Qt::red), picture(QStringLiteral("blue.jpg"), Qt::blue)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads->previewCount() == 2; }, 5000));
    uploads->send();
    state::MessagePtr album;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *list = anna.appState().messageStore()->list(kAnnaBorisChat);
            album = list && !list->empty() ? list->back() : nullptr;
            return album && album->id && album->media.size() == 2 && album->media[0].url && album->media[1].url;
        },
        20000));

    // Opened from a tile's place: the viewer settles on the first photo, drawn from the service's copy.
    state::ViewerState *viewer = anna.appState().viewer();
    viewer->openMediaViewer(album, 0, QRectF(400, 500, 160, 120));
    QQuickItem *swipeArea = anna.find(QStringLiteral("viewerSwipe"));
    ASSERT_TRUE(swipeArea);
    auto *ctl = swipeArea->parentItem()->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(ctl);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->opened(); }, 3000));
    EXPECT_FALSE(ctl->heroActive()) << "once open, the pages show, not the hero";
    ASSERT_GE(viewer->count(), 2);
    const int first = ctl->current();
    QQuickItem *photo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            photo = anna.findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("viewerPhoto") && item->isVisible()
                    && item->property("status").toInt() == 1; // Image.Ready
            });
            return photo != nullptr;
        },
        15000));

    // The arrow key turns the page; a long drag to the right turns it back.
    QTest::keyClick(anna.window(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->current() == (first + 1) % ctl->count(); }, 2000));
    drag(anna, QPoint(anna.window()->width() / 2, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->current() == first; }, 2000));
    // A short one springs back.
    drag(anna, QPoint(-60, 0));
    QTest::qWait(100);
    ASSERT_EQ(ctl->current(), first);

    // A downward drag closes the viewer.
    drag(anna, QPoint(0, anna.window()->height() / 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isOpen(); }, 2000));

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace
