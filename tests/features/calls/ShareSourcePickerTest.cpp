// The screen-share source picker over a scripted capturer and call room: the four listings 300 ms apart,
// thumbnails that come late or for the other tab, tab switches that outrun a listing, and picking with and
// without a running call.
#include "CallRoomFixture.h"
#include "FakeCapturer.h"
#include "features/calls/CallSharing.h"
#include "features/calls/ScreenShare.h"
#include "features/calls/ShareSourcePickerModel.h"
#include "support/SpinUntil.h"
#include "util/Clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using calls::ShareSourcePickerModel;
using rtc::CaptureKind;
using rtc::CaptureSource;

// Runs one picker over a scripted capturer, a test call room and a clock the test moves by hand. A
// test scripts the capturer's answers first, because open() starts the picker at once; it then
// advances the clock or emits capturer signals and reads the rows back through the model's roles.
// The picker holds references to the share and the clock, so it is declared last and is destroyed
// before them.
struct PickerFixture
{
    CallRoom call;
    FakeCapturer capturer;
    util::ManualClock clock;
    calls::ScreenShare share{call.session, capturer};
    // Raised by the callback given to the picker. The callback captures this, so the fixture must
    // stay where it is while the picker lives.
    int closes = 0;
    std::unique_ptr<ShareSourcePickerModel> picker;

    ShareSourcePickerModel &open()
    {
        picker = std::make_unique<ShareSourcePickerModel>(share, clock, [this] { ++closes; });
        // Attached before start(), so the first listing's row changes are checked as well; Fatal
        // mode ends the run on an inconsistent model signal. The tester is the picker's child and
        // goes with it.
        new QAbstractItemModelTester(picker.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, picker.get());
        picker->start();
        return *picker;
    }
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < picker->rowCount(); ++row)
            out << picker->data(picker->index(row), ShareSourcePickerModel::NameRole).toString();
        return out;
    }
    // Empty for a row without a picture, otherwise a PNG data URL.
    QString thumbnail(int row) const
    {
        return picker->data(picker->index(row), ShareSourcePickerModel::ThumbnailRole).toString();
    }
};

TEST(ShareSourcePicker, AnEmptyListingIsAskedAgainUpToFourTimesThreeHundredMillisecondsApart)
{
    struct Case
    {
        const char *name;
        std::vector<int> sizes; // sources in each answer
        // Counts the first listing too, so an expected 4 means three retries.
        int asks;
        int shown;
    };
    // In the second row the asks fall at 0, 300 and 600 ms, and the third brings three sources. In
    // the last row the asks at 0, 300, 600 and 900 ms are all empty, and the scripted five stay
    // unread.
    const Case cases[] = {
        {"found at once", {2}, 1, 2},
        {"found on the third ask", {0, 0, 3}, 3, 3},
        {"never found", {0}, 4, 0},
        {"a fifth answer is never asked for", {0, 0, 0, 0, 5}, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PickerFixture f;
        for (int size : c.sizes) {
            QList<CaptureSource> answer;
            for (int i = 0; i < size; ++i)
                answer << window(QStringLiteral("window:%1").arg(i + 1), QStringLiteral("Окно %1").arg(i + 1));
            f.capturer.answers[CaptureKind::Window].push_back(answer);
        }
        ShareSourcePickerModel &picker = f.open();
        // The picker opens on the screens, which have no scripted answer here, so a retry for them
        // is still waiting. The switch has to drop it, or the count of pending timers at the end
        // would be one too high.
        picker.setTab(QStringLiteral("apps"));
        // ask is the number of window listings made so far. One millisecond short of the interval
        // the count must not move; the last millisecond brings the next ask. With one expected ask
        // the loop is skipped.
        for (int ask = 1; ask < c.asks; ++ask) {
            EXPECT_TRUE(picker.loading());
            EXPECT_EQ(f.clock.nextDueIn(), ShareSourcePickerModel::kRetryMs);
            f.clock.advance(ShareSourcePickerModel::kRetryMs - 1);
            EXPECT_EQ(f.capturer.calls.count(CaptureKind::Window), ask);
            f.clock.advance(1);
        }
        EXPECT_EQ(f.capturer.calls.count(CaptureKind::Window), c.asks);
        EXPECT_FALSE(picker.loading());
        EXPECT_EQ(picker.rowCount(), c.shown);
        // No more asks; only the thumbnails of what is shown are taken again.
        EXPECT_EQ(f.clock.pending(), c.shown > 0 ? 1 : 0);
        EXPECT_EQ(f.capturer.lastThumb, QSize(320, 180));
    }
}

TEST(ShareSourcePicker, APickerClosedBetweenAsksAsksNoMore)
{
    PickerFixture f;
    ShareSourcePickerModel &picker = f.open();
    EXPECT_EQ(f.capturer.calls.size(), 1);
    picker.retire();
    // Longer than the three remaining retries (900 ms) and than one thumbnail refresh, so a timer
    // left behind by retire() would show.
    f.clock.advance(2000);
    EXPECT_EQ(f.capturer.calls.size(), 1);
}

TEST(ShareSourcePicker, ThumbnailsComeLateAndOnlyTheCurrentTabsKindJoinsIt)
{
    PickerFixture f;
    // The second screen is listed with its picture already, the first without one.
    f.capturer.answers[CaptureKind::Screen] = {{screen(0), screen(1, "old")}};
    ShareSourcePickerModel &picker = f.open();
    ASSERT_EQ(f.names(), (QStringList{QStringLiteral("Экран 1"), QStringLiteral("Экран 2")}));
    // Not arrived yet: the card shows its icon.
    EXPECT_TRUE(f.thumbnail(0).isEmpty());
    // The picture's bytes travel inside the string: "old" becomes "b2xk" after the prefix.
    EXPECT_EQ(
        f.thumbnail(1), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("old").toBase64()));

    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    emit f.capturer.thumbnailChanged(screen(0, "png-bytes"));
    // The source is matched to its existing card by id, so one row changes and none is added. The
    // check follows the emit directly, with no event loop in between.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(f.thumbnail(0),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("png-bytes").toBase64()));

    // A window grabbed for the other tab stays out of the screens.
    emit f.capturer.thumbnailChanged(window(QStringLiteral("window:9"), QStringLiteral("Почта"), "w"));
    // A source unknown to the listing is appended, as the next step shows, so without the check of
    // its kind this window would become a third card.
    EXPECT_EQ(picker.rowCount(), 2);
    // A screen the listing did not have joins.
    emit f.capturer.thumbnailChanged(screen(2, "s"));
    EXPECT_EQ(
        f.names(), (QStringList{QStringLiteral("Экран 1"), QStringLiteral("Экран 2"), QStringLiteral("Экран 3")}));
}

TEST(ShareSourcePicker, ThumbnailsAreTakenAgainEverySecondWhileThePickerShows)
{
    PickerFixture f;
    f.capturer.answers[CaptureKind::Screen] = {{screen(0, "a"), screen(1, "b")}};
    f.capturer.answers[CaptureKind::Window] = {{window(QStringLiteral("window:7"), QStringLiteral("Редактор"))}};
    ShareSourcePickerModel &picker = f.open();
    const QStringList screens{QStringLiteral("screen:0"), QStringLiteral("screen:1")};
    f.clock.advance(ShareSourcePickerModel::kRefreshMs - 1);
    EXPECT_TRUE(f.capturer.refreshes.isEmpty());
    f.clock.advance(1);
    // A refresh names the ids on show and asks for their pictures again; it is not a new listing.
    ASSERT_EQ(f.capturer.refreshes, QList<QStringList>{screens});
    EXPECT_EQ(f.capturer.lastThumb, QSize(320, 180));

    // A new picture replaces the card's; the same picture again redraws nothing.
    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    emit f.capturer.thumbnailChanged(screen(0, "a2"));
    EXPECT_EQ(
        f.thumbnail(0), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("a2").toBase64()));
    emit f.capturer.thumbnailChanged(screen(1, "b"));
    // Two emits, one change: "a2" differs from the first card's "a", while "b" equals what the
    // second already has.
    EXPECT_EQ(changed.size(), 1);
    f.clock.advance(ShareSourcePickerModel::kRefreshMs);
    EXPECT_EQ(f.capturer.refreshes.size(), 2);

    // Another tab refreshes its own sources, from a second after its listing.
    picker.setTab(QStringLiteral("apps"));
    f.clock.advance(ShareSourcePickerModel::kRefreshMs);
    // Exactly one more refresh, with the window's id alone: the timer of the screens tab must not
    // fire alongside the new one.
    ASSERT_EQ(f.capturer.refreshes.size(), 3);
    EXPECT_EQ(f.capturer.refreshes.last(), QStringList{QStringLiteral("window:7")});

    // Closed, it takes none.
    picker.retire();
    f.clock.advance(5 * ShareSourcePickerModel::kRefreshMs);
    EXPECT_EQ(f.capturer.refreshes.size(), 3);
    EXPECT_EQ(f.clock.pending(), 0);
}

TEST(ShareSourcePicker, ATabSwitchOutrunsTheListingBeforeIt)
{
    PickerFixture f;
    f.capturer.answers[CaptureKind::Screen] = {{screen(0)}};
    f.capturer.answers[CaptureKind::Window] = {{window(QStringLiteral("window:7"), QStringLiteral("Редактор"))}};
    ShareSourcePickerModel &picker = f.open();
    ASSERT_EQ(picker.rowCount(), 1);

    // Windows, then screens again, both still being listed.
    f.capturer.hold = true;
    picker.setTab(QStringLiteral("apps"));
    picker.setTab(QStringLiteral("screens"));
    // The switch clears the old rows at once, before the new listing answers.
    EXPECT_EQ(picker.rowCount(), 0);
    // Thumbnails that come meanwhile: the screen's is laid on it when it arrives, the window's is not shown.
    emit f.capturer.thumbnailChanged(window(QStringLiteral("window:7"), QStringLiteral("Редактор"), "w"));
    emit f.capturer.thumbnailChanged(screen(0, "s"));
    emit f.capturer.released(); // the windows answer first and are too late
    ASSERT_TRUE(spinUntil([&] { return !picker.loading(); }, 2000));
    EXPECT_EQ(picker.tab(), QStringLiteral("screens"));
    EXPECT_EQ(f.names(), QStringList{QStringLiteral("Экран 1")});
    // The scripted screen has no picture of its own, so this one can only come from the signal
    // sent while the listing was held.
    EXPECT_EQ(
        f.thumbnail(0), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("s").toBase64()));

    // The current tab again lists nothing anew; an unknown tab is ignored.
    f.capturer.hold = false;
    picker.setTab(QStringLiteral("screens"));
    picker.setTab(QStringLiteral("everything"));
    // The three are the screens on opening, the windows, and the screens again.
    EXPECT_EQ(f.capturer.calls.size(), 3);
}

TEST(ShareSourcePicker, PickingSharesIntoTheRunningCallOrStaysOpenSayingWhy)
{
    struct Case
    {
        const char *name;
        bool connect;
        // Queued as the room's answer to the publish; empty lets it through.
        QString refusal;
        bool shared;
        const char *error; // what the open picker says
    };
    // The error text depends on the refusal: a NotFoundError means the source has gone, an
    // unaccepted track is put down to the call server, and another reason such as NotReadableError
    // gets the general message.
    const Case cases[] = {
        {"no call room", false, {}, false, "Дождитесь соединения"},
        {"the room client refuses", true, QStringLiteral("NotReadableError: busy"), false,
            "Не удалось начать демонстрацию экрана"},
        {"the window went", true, QStringLiteral("NotFoundError: Requested device not found"), false,
            "Не удалось начать демонстрацию: источник больше недоступен"},
        {"the room service took no track", true, QStringLiteral("the room service did not accept the track"), false,
            "Не удалось начать демонстрацию: сервер звонков не принял трансляцию"},
        {"shared", true, {}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PickerFixture f;
        if (c.connect)
            f.call.connect();
        if (!c.refusal.isEmpty())
            f.call.local().screenFailures << c.refusal;
        f.capturer.answers[CaptureKind::Screen] = {{screen(0)}};
        ShareSourcePickerModel &picker = f.open();
        EXPECT_EQ(wait(picker.pickSource(picker.sources().at(0))), c.shared);
        // The close callback runs on success alone; a refused picker stays open to show its error.
        EXPECT_EQ(f.closes, c.shared ? 1 : 0);
        EXPECT_EQ(picker.error().toStdString(), c.error);
        if (!c.connect)
            continue;
        // Refused attempts are recorded too, so the options below are checked for failures as well
        // as for the success.
        ASSERT_EQ(f.call.local().screenPublishes.size(), 1);
        const auto &publish = f.call.local().screenPublishes[0];
        EXPECT_EQ(publish.sourceId, QStringLiteral("screen:0"));
        EXPECT_EQ(publish.options.width, 1920);
        EXPECT_EQ(publish.options.height, 1080);
        EXPECT_EQ(publish.options.fps, 15);
        EXPECT_EQ(publish.options.maxBitrate, 2'500'000);
        EXPECT_EQ(publish.options.captureFps, 30);
        EXPECT_FALSE(publish.options.audio);
    }
}

TEST(ShareSourcePicker, AListingFailureShowsNothingFound)
{
    PickerFixture f;
    f.capturer.failure = QStringLiteral("cannot open display :0");
    ShareSourcePickerModel &picker = f.open();
    // Three retries after the ask made on opening: a failed listing is retried like an empty one.
    for (int i = 0; i < 3; ++i)
        f.clock.advance(ShareSourcePickerModel::kRetryMs);
    EXPECT_EQ(f.capturer.calls.size(), 4);
    EXPECT_FALSE(picker.loading());
    EXPECT_EQ(picker.rowCount(), 0);
}

TEST(CallSharing, ThePickerOpensOnlyOverAConnectedCallAndClosesOnce)
{
    PickerFixture f;
    f.capturer.answers[CaptureKind::Screen] = {{screen(0)}};
    // CallSharing makes its own picker, so the fixture's picker stays null here and its row
    // helpers must not be used.
    calls::CallSharing sharing(f.call.session, f.capturer, f.clock);

    sharing.openSharePicker();
    EXPECT_FALSE(sharing.sharePickerOpen());
    EXPECT_EQ(sharing.notice(), QStringLiteral("Дождитесь соединения"));
    f.clock.advance(calls::CallSharing::kNoticeMs);
    EXPECT_TRUE(sharing.notice().isEmpty());
    EXPECT_TRUE(f.capturer.calls.isEmpty());

    f.call.connect();
    QSignalSpy toggled(&sharing, &calls::CallSharing::sharePickerOpenChanged);
    sharing.openSharePicker();
    sharing.openSharePicker(); // already open: the same picker
    ASSERT_TRUE(sharing.sharePickerOpen());
    EXPECT_EQ(toggled.size(), 1);
    EXPECT_EQ(f.capturer.calls.size(), 1);
    // A guarded pointer, because the model outlives the closing for a moment and is then deleted.
    QPointer<ShareSourcePickerModel> picker = sharing.pickerModel();

    // Closed, the picker it showed shares nothing more.
    sharing.closeSharePicker();
    EXPECT_FALSE(sharing.sharePickerOpen());
    EXPECT_EQ(toggled.size(), 2);
    ASSERT_FALSE(picker.isNull());
    // A click may still reach the closed model before the event loop deletes it, and it must not
    // start a share.
    picker->pick(0);
    EXPECT_TRUE(f.call.local().screenPublishes.isEmpty());
    spinUntil([&] { return picker.isNull(); }, 1000);
    EXPECT_TRUE(picker.isNull());

    // Open again, and a successful pick closes it.
    sharing.openSharePicker();
    ASSERT_TRUE(sharing.sharePickerOpen());
    EXPECT_TRUE(wait(sharing.pickerModel()->pickSource(sharing.pickerModel()->sources().at(0))));
    // The picker is already closed when the awaited pick returns, with no further events needed.
    EXPECT_FALSE(sharing.sharePickerOpen());
}

} // namespace
