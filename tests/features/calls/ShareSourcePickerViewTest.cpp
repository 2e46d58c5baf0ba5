// The share source picker as the call window shows it, on a real window with the mouse: the refusal
// notice before the call connects, thumbnails and icons, tabs, nothing found, and what closes it.
#include "CallRoomFixture.h"
#include "FakeCapturer.h"
#include "ViewWindow.h"
#include "features/calls/CallSharing.h"
#include "features/calls/ShareSourcePickerModel.h"
#include "util/Clock.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

QByteArray redPng()
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

TEST(ShareSourcePickerView, NoticeCardsTabsAndClosing)
{
    CallRoom call;
    FakeCapturer capturer;
    util::ManualClock clock;
    capturer.answers[CaptureKind::Screen] = {{screen(0, redPng()), screen(1), screen(2), screen(3)}};
    calls::CallSharing sharing(call.session, capturer, clock);
    ViewWindow w;
    ASSERT_TRUE(w.show("CallShareLayer { width: 900; height: 700 }",
        {{QStringLiteral("sharing"), QVariant::fromValue<QObject *>(&sharing)}}, {900, 700}));

    // Not connected yet: a notice instead of the picker.
    sharing.openSharePicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(w.item(QStringLiteral("shareNotice"))); }, 1000));
    EXPECT_EQ(w.item(QStringLiteral("shareSourcePicker")), nullptr);
    clock.advance(calls::CallSharing::kNoticeMs);
    EXPECT_FALSE(shown(w.item(QStringLiteral("shareNotice"))));

    call.connect();
    sharing.openSharePicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.item(QStringLiteral("shareCard_screen:1")) != nullptr; }, 2000));
    // A card with its thumbnail shows the picture; one without shows the monitor icon.
    QQuickItem *withThumb = w.item(QStringLiteral("shareCard_screen:0"));
    QQuickItem *withoutThumb = w.item(QStringLiteral("shareCard_screen:1"));
    // Three cards a row, 10 apart; the fourth starts the next row.
    QQuickItem *third = w.item(QStringLiteral("shareCard_screen:2"));
    QQuickItem *fourth = w.item(QStringLiteral("shareCard_screen:3"));
    ASSERT_TRUE(third && fourth);
    EXPECT_EQ(third->y(), withThumb->y());
    EXPECT_NEAR(third->x() + third->width(), 560 - 2 * 14, 0.5);
    EXPECT_NEAR(withoutThumb->x() - (withThumb->x() + withThumb->width()), 10, 0.5);
    EXPECT_EQ(fourth->x(), withThumb->x());
    EXPECT_NEAR(fourth->y() - (withThumb->y() + withThumb->height()), 10, 0.5);
    EXPECT_NEAR(withThumb->width() / withThumb->height(), 16.0 / 11.0, 0.01);
    EXPECT_TRUE(shown(findItem(withThumb, QStringLiteral("shareThumb"))));
    QQuickItem *thumb = findItem(withThumb, QStringLiteral("shareThumb"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumb->property("status").toInt() == 1; }, 2000)); // Image.Ready
    EXPECT_EQ(thumb->property("sourceSize").toSize().width(), 320);
    EXPECT_FALSE(shown(findItem(withThumb, QStringLiteral("shareMonitorIcon"))));
    EXPECT_TRUE(shown(findItem(withoutThumb, QStringLiteral("shareMonitorIcon"))));
    // Its thumbnail arrives: the icon gives way.
    emit capturer.thumbnailChanged(screen(1, redPng()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(findItem(withoutThumb, QStringLiteral("shareThumb"))); }, 1000));

    // "Окно" with no windows: the spinner through four asks, then "Источники не найдены".
    w.click(w.item(QStringLiteral("shareTab_apps")));
    auto *picker = sharing.pickerModel();
    EXPECT_EQ(picker->tab(), QStringLiteral("apps"));
    EXPECT_TRUE(shown(w.item(QStringLiteral("shareSpinner"))));
    for (int i = 0; i < 3; ++i)
        clock.advance(calls::ShareSourcePickerModel::kRetryMs);
    EXPECT_EQ(capturer.calls.count(CaptureKind::Window), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(w.item(QStringLiteral("shareEmpty"))); }, 1000));
    EXPECT_FALSE(shown(w.item(QStringLiteral("shareSpinner"))));

    // Back to the screens; a click on the panel's empty part keeps it open.
    w.click(w.item(QStringLiteral("shareTab_screens")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.item(QStringLiteral("shareCard_screen:0")) != nullptr; }, 1000));
    QQuickItem *panel = w.item(QStringLiteral("sharePanel"));
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, w.at(panel, {30, panel->height() - 20}));
    EXPECT_TRUE(sharing.sharePickerOpen());

    // The room refuses: the picker stays; the second click shares and closes it.
    call.local().screenFailures << QStringLiteral("NotReadableError: busy");
    w.click(w.item(QStringLiteral("shareCard_screen:0")));
    QTest::qWait(20);
    EXPECT_TRUE(sharing.sharePickerOpen());
    w.click(w.item(QStringLiteral("shareCard_screen:0")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sharing.sharePickerOpen(); }, 1000));
    EXPECT_EQ(call.local().screenPublishes.size(), 2);

    // Outside the panel, or the cross: closed.
    for (const char *closer : {"shareDimmer", "shareClose"}) {
        SCOPED_TRACE(closer);
        sharing.openSharePicker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.item(QStringLiteral("shareClose")) != nullptr; }, 1000));
        if (QByteArray(closer) == "shareDimmer")
            QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, QPoint(20, 20));
        else
            w.click(w.item(QStringLiteral("shareClose")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sharing.sharePickerOpen(); }, 1000));
    }
    w.expectNoWarnings();
}

} // namespace
