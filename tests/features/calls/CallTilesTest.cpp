// The tile list of a call, the grid geometry that lays any number of tiles into a box, and the tile model
// that follows the room.
#include "CallRoomFixture.h"
#include "features/calls/CallTileModel.h"
#include "features/calls/CallTileSpec.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using calls::CallTileModel;
using calls::GridDims;

namespace {

TEST(CallGridGeometry, TilesKeepTheirAspectAtTheLargestSize)
{
    struct Case
    {
        int count;
        double width, height;
        // Columns first, then rows: five tiles in {3, 2} fill three columns over two rows and
        // leave one cell empty.
        GridDims dims;
        double tileWidth, tileHeight;
    };
    const Case cases[] = {
        // the gap-less search finds (2,1) and (1,2) equal and keeps more columns
        {2, 1600, 900, {2, 1}, 795, 447.1875},
        {2, 900, 1600, {2, 1}, 445, 791.111},
        // with the gap the height limits
        {3, 1600, 900, {2, 2}, 791.111, 445},
        {5, 1600, 900, {3, 2}, 526.667, 296.25},
        // a square box takes 9:16 tiles
        {2, 1000, 1000, {2, 1}, 495, 880},
        // one tile (or none) is the whole box, with no aspect
        {1, 1600, 900, {1, 1}, 1600, 900},
        {0, 700, 300, {1, 1}, 700, 300},
        // a box without room: ceil(sqrt(n)) columns and sides never below 0
        {5, 0, 900, {3, 2}, 0, 0},
        {4, 1600, 0, {2, 2}, 0, 0},
        {1, 0, 0, {1, 1}, 0, 0},
    };
    for (const Case &c : cases) {
        // Names the failing row of the table, since the expectations below share the same source
        // lines for each case.
        const auto label = ::testing::Message() << c.count << " in " << c.width << "x" << c.height;
        EXPECT_EQ(calls::gridDims(c.count, c.width, c.height), c.dims) << label;
        const QSizeF size = calls::tileSizeFor(c.count, c.width, c.height);
        EXPECT_NEAR(size.width(), c.tileWidth, 0.001) << label;
        EXPECT_NEAR(size.height(), c.tileHeight, 0.001) << label;
    }
}

// The expected positions come from the 791.111 by 445 tile of the case above. The first row is 2 *
// 791.111 + 10 = 1592.222 wide, so about 3.9 pixels stay free on each side. The rows take 2 * 445
// + 10 = 900, the full height, so the block starts at 0 and ends at 900.
TEST(CallGridGeometry, RowsAndTheBlockAreCentred)
{
    // three tiles in 1600×900: two on the first row, the last one centred below
    const QRectF first = calls::tileRect(0, 3, 1600, 900);
    const QRectF second = calls::tileRect(1, 3, 1600, 900);
    const QRectF last = calls::tileRect(2, 3, 1600, 900);
    // Within a pixel of the exact layout, each on whole pixels.
    EXPECT_NEAR(first.left(), (1600 - 2 * 791.111 - 10) / 2, 1);
    // QRectF::right() is x plus width, unlike QRect::right(), so this difference is the bare gap.
    EXPECT_NEAR(second.left() - first.right(), 10, 1);
    // A lone tile in the last row is centred on the box, not put under the first column: 1600 / 2
    // = 800.
    EXPECT_NEAR(last.center().x(), 800, 1);
    EXPECT_NEAR(last.top() - first.bottom(), 10, 1);
    EXPECT_NEAR(first.top(), 0, 1);
    EXPECT_NEAR(last.bottom(), 900, 1);
    // Going through toRect() rounds to integers, so a rectangle equals its own round trip only
    // when it already lies on whole pixels.
    for (const QRectF &r : {first, second, last})
        EXPECT_EQ(r, QRectF(r.toRect())) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // Indexes run from 0 to 2 for three tiles, and an index equal to the count gives a null
    // rectangle.
    EXPECT_TRUE(calls::tileRect(3, 3, 1600, 900).isNull()) << "past the end";
}

// A connected room for each test. The local participant is in it from the start, which is why a
// fresh model already has the tile cam:self.
struct CallTiles : ::testing::Test
{
    CallRoom call;
    void SetUp() override { call.connect(); }
    // Reads the keys in row order, so one comparison checks both which tiles are there and how
    // they are sorted.
    QStringList keysOf(const CallTileModel &model)
    {
        QStringList keys;
        for (int i = 0; i < model.rowCount(); ++i)
            keys << model.keyAt(i);
        return keys;
    }
};

// Boris starts his share before the local participant does, yet screen:self is expected ahead of
// screen:boris. Shares follow the order of the people, not the time they were started.
TEST_F(CallTiles, CamerasComeFirstInJoinOrderThenScreenShares)
{
    auto *boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
    auto *vera = call.join(QStringLiteral("vera"), QString(""));
    call.share(*boris);
    call.share(call.local());

    QStringList keys;
    for (const calls::CallTileSpec &tile : calls::buildTileSpecs(*call.room))
        keys << tile.key();
    EXPECT_EQ(keys,
        (QStringList{QStringLiteral("cam:self"), QStringLiteral("cam:boris"), QStringLiteral("cam:vera"),
            QStringLiteral("screen:self"), QStringLiteral("screen:boris")}));
    // The local participant is labelled with a fixed word in place of a name.
    EXPECT_EQ(calls::tileName(*call.room, &call.local()), QStringLiteral("Вы"));
    EXPECT_EQ(calls::tileName(*call.room, boris), QStringLiteral("Борис"));
    EXPECT_EQ(calls::tileName(*call.room, vera), QStringLiteral("vera")) << "an empty name shows the identity";
}

// Changes the room step by step and wants the model to answer with row changes alone.
TEST_F(CallTiles, TheModelFollowsJoinsSharesAndMarksWithoutResets)
{
    CallTileModel model(*call.room);
    // Checks the model's own signals and indexes at each change and aborts the run on the first
    // inconsistency, so a wrong row insert or removal fails even where no expectation looks.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    ASSERT_EQ(keysOf(model), QStringList{QStringLiteral("cam:self")});

    auto *boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
    auto *vera = call.join(QStringLiteral("vera"), QStringLiteral("Вера"));
    auto *share = call.share(*boris);
    EXPECT_EQ(keysOf(model),
        (QStringList{QStringLiteral("cam:self"), QStringLiteral("cam:boris"), QStringLiteral("cam:vera"),
            QStringLiteral("screen:boris")}));
    // Rows by now: 0 is cam:self, 1 is cam:boris, 2 is cam:vera and 3 is screen:boris.
    const auto role = [&](int row, CallTileModel::Role r) { return model.data(model.index(row), r); };
    EXPECT_TRUE(role(1, CallTileModel::SharingRole).toBool()) << "the sharer's camera tile carries the chip";
    EXPECT_TRUE(role(3, CallTileModel::ScreenRole).toBool());
    EXPECT_TRUE(role(3, CallTileModel::HasVideoRole).toBool());
    EXPECT_FALSE(role(3, CallTileModel::MicOffRole).toBool()) << "a screen tile has no microphone mark";

    // speaking changes one row with exactly that role
    changes.clear();
    // The spy was cleared just before, so signals from the joins and the share are not counted
    // here.
    call.speak(*vera, true);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 2);
    // Argument 2 of dataChanged is the list of changed roles. An empty list would mean that all
    // roles changed, so the exact list matters.
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{CallTileModel::SpeakingRole});

    // muting someone for oneself marks both of their tiles
    wait(call.room->toggleParticipantMuted(boris));
    EXPECT_TRUE(role(1, CallTileModel::MutedForMeRole).toBool());
    EXPECT_TRUE(role(3, CallTileModel::MutedForMeRole).toBool());

    // the share ends, then Boris leaves: rows go, the rest stay in order
    call.stop(share);
    call.fake().removeRemote(QStringLiteral("boris"));
    call.notify();
    EXPECT_EQ(keysOf(model), (QStringList{QStringLiteral("cam:self"), QStringLiteral("cam:vera")}));
    // Covers the whole test, as the spy has been listening since before the first join.
    EXPECT_EQ(resets.size(), 0);
}

// Filters add up and stay set until changed: each step below keeps the ones before it.
TEST_F(CallTiles, AHiddenVideoShowsTheAvatarAndFiltersLeaveTilesOut)
{
    auto *boris = call.join(QStringLiteral("boris"));
    call.camera(*boris);
    call.camera(call.local());
    call.share(call.local());
    CallTileModel model(*call.room);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Looks the value up anew at each call, so it can be asked before and after a change.
    const auto hasVideo = [&](int row) { return model.data(model.index(row), CallTileModel::HasVideoRole).toBool(); };
    ASSERT_EQ(model.keyAt(1), QStringLiteral("cam:boris"));
    EXPECT_TRUE(hasVideo(1));
    wait(call.room->setVideoHidden(boris, true));
    EXPECT_FALSE(hasVideo(1)) << "the camera is on, but hidden for oneself";
    EXPECT_TRUE(model.data(model.index(1), CallTileModel::InitialsRole).toString().size() > 0);

    model.setHideSelf(true);
    EXPECT_EQ(keysOf(model), (QStringList{QStringLiteral("cam:boris"), QStringLiteral("screen:self")}))
        << "the own camera goes, the own share stays";
    model.setExcludeKey(QStringLiteral("screen:self"));
    EXPECT_EQ(keysOf(model), QStringList{QStringLiteral("cam:boris")});
    // Showing only one key does not override the exclusion: a tile has to pass both filters, so
    // nothing is left.
    model.setOnlyKey(QStringLiteral("screen:self"));
    EXPECT_EQ(keysOf(model), QStringList{}) << "the only key is also the excluded one";
    // Clearing the exclusion brings the share back at once, while the only-key filter and the
    // hidden own camera still apply.
    model.setExcludeKey({});
    EXPECT_EQ(keysOf(model), QStringList{QStringLiteral("screen:self")});
}

} // namespace
