// The media viewer's pages, the jump to a page's message, the picture-in-picture hand-overs and their window
// protocol, and the measured sizes of videos.
#include "ListsFixture.h"
#include "state/media/VideoPipProtocol.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <deque>

using namespace state;
using std::chrono::milliseconds;

namespace {

// An empty address leaves url unset, which gives a file with nothing to show unless the test adds
// bytes or a path.
model::MediaFile media(const QString &kind, const QString &url = QStringLiteral("/media/x"))
{
    model::MediaFile f;
    f.kind = kind;
    f.name = kind + QStringLiteral(".bin");
    f.isImage = kind == QLatin1String("photo");
    if (!url.isEmpty())
        f.url = url;
    return f;
}

// Windows made in this process: each create waits until the test lets it through.
class FakePipHost : public PipWindowHost
{
public:
    QStringList created; // argument texts
    QList<quint64> closed;
    // Looked at when a create begins: one that already waits keeps waiting for its own gate even
    // if this is turned off later.
    bool hold = false;
    bool failClose = false;
    std::deque<std::shared_ptr<bool>> gates; // each held open until released
    // The handle is taken when a create finishes, so windows are numbered 1, 2, 3 in the order
    // they came up, not in the order they were asked for.
    quint64 next = 1;

    QCoro::Task<std::optional<quint64>> createWindow(QString args) override
    {
        if (hold) {
            // Shared between the waiting coroutine and the queue, because release() takes the gate
            // off the queue before the coroutine wakes and reads it.
            auto gate = std::make_shared<bool>(false);
            gates.push_back(gate);
            // Looks at the gate again after each millisecond on a real timer, so after release()
            // the test must let the event loop run for a while.
            while (!*gate)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        // Recorded after the wait, so an empty list means that no window has come up yet, even
        // when one was asked for.
        created << args;
        co_return next++;
    }
    bool closeWindow(quint64 handle, QString *error) override
    {
        // Noted before the outcome is decided, so a close that fails is still seen as tried.
        closed << handle;
        if (failClose && error)
            *error = QStringLiteral("gone");
        return !failClose;
    }
    // Lets the create that has waited longest go on. At least one must be waiting, since front()
    // needs a gate in the queue.
    void release()
    {
        auto gate = gates.front();
        gates.pop_front();
        *gate = true;
    }
};

class FakeAddresses : public MediaAddresses
{
public:
    QString absoluteUploadUrl(const QString &p) const override
    {
        return p.startsWith(QLatin1String("http")) ? p : QStringLiteral("https://host") + p;
    }
    QCoro::Task<QString> playableMediaUrl(QString p) const override
    {
        co_return absoluteUploadUrl(p) + QStringLiteral("?e=9&s=fresh");
    }
    QCoro::Task<QString> resignedMediaUrl(QString p) const override
    {
        co_return absoluteUploadUrl(p) + QStringLiteral("?e=9&s=again");
    }
};

} // namespace

class ViewerStateTest : public ListsTest
{
protected:
    FakePipHost host;
    FakeAddresses addresses;
    ViewerState *viewer = nullptr;

    void SetUp() override
    {
        ListsTest::SetUp();
        loadChats({timed("a", 10), timed("b", 5)});
        viewer = app->viewer();
        // The viewer is given plain pointers to the fixture's own host and addresses, so a test
        // can steer and read the same objects the viewer uses.
        viewer->pipWindow()->setHost(&host);
        viewer->setAddresses(&addresses);
    }

    MessagePtr withMedia(const QString &id, qint64 seq, QList<model::MediaFile> files)
    {
        auto m = std::make_shared<model::Message>(message(id, seq, QString()));
        m->media = std::move(files);
        return m;
    }
    // a: m1 three photos, m2 a document and a video, m3 text only, m4 a photo with nothing to show.
    MessageList seedActive()
    {
        // The returned list shares its message objects with the chat's history. Tests depend on
        // that: they open files by these pointers and read back sizes the viewer stamps on them.
        MessageList list{
            withMedia("m1", 1, {media("photo", "/media/1"), media("photo", "/media/2"), media("photo", "/media/3")}),
            withMedia("m2", 2, {media("file"), media("video", "/media/v")}),
            std::make_shared<model::Message>(message("m3", 3, "text")),
            withMedia("m4", 4, {media("photo", QString())}),
        };
        app->history()->setList("a", list);
        open("a");
        return list;
    }
    QStringList pageNames() const
    {
        QStringList out;
        // A closed viewer has no items and gives an empty list. Each page reads as id/file index,
        // so the second photo of m1 is m1/1, and a message without an id shows as a dash.
        for (const ViewerItem &item : viewer->viewerItems().value_or(std::vector<ViewerItem>()))
            out << QStringLiteral("%1/%2").arg(item.message->id.value_or("-")).arg(item.fileIndex);
        return out;
    }
};

TEST_F(ViewerStateTest, PagesFollowMessageAndMediaOrderAndForeignFilesOpenAlone)
{
    const MessageList list = seedActive();
    // Checks the model's row and index rules on each change from here on and ends the run at the
    // first breach.
    QAbstractItemModelTester tester(viewer->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    viewer->openMediaViewer(list[1], 1, QRectF(1, 2, 30, 40));
    // m2 starts at file 1 because its file 0 is a document, m3 has no media and m4's photo has no
    // address. The three photos of m1 come before the video, which puts it at index 3.
    EXPECT_EQ(pageNames(), QStringList({"m1/0", "m1/1", "m1/2", "m2/1"}));
    EXPECT_EQ(viewer->index(), 3);
    EXPECT_EQ(viewer->fromRect(), QRectF(1, 2, 30, 40));
    EXPECT_EQ(viewer->items()->rowCount(), 4);
    EXPECT_TRUE(viewer->items()->data(viewer->items()->index(3), ViewerItemsModel::IsVideoRole).toBool());

    // An equal copy is not the same file: it opens as its own single page.
    auto copy = std::make_shared<model::Message>(*list[0]);
    viewer->openMediaViewer(copy, 2);
    EXPECT_EQ(pageNames(), QStringList({"m1/2"}));
    EXPECT_NE(viewer->viewerItems()->front().message.get(), list[0].get());

    // A plain document opens too, alone; a message of another chat likewise.
    viewer->openMediaViewer(list[1], 0);
    EXPECT_EQ(pageNames(), QStringList({"m2/0"}));

    // Only the given messages, and nothing when the file is not a page among them.
    viewer->closeMediaViewer();
    // File 0 of m2 is the document, which is not a page. Closing the viewer first makes a closed
    // viewer proof that the call opened nothing, not a leftover state.
    viewer->openMediaViewerIn({list[1]}, list[1], 0);
    EXPECT_FALSE(viewer->isOpen());
    viewer->openMediaViewerIn({list[0], list[1]}, list[0], 1);
    EXPECT_EQ(pageNames(), QStringList({"m1/0", "m1/1", "m1/2", "m2/1"}));
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_FALSE(viewer->hasFrom());

    // The four pages are those of the open before, so the refused call must also leave what is
    // shown untouched.
    viewer->openImageViewer(QString(), "x");
    EXPECT_EQ(viewer->count(), 4) << "an empty address opens nothing";
    viewer->openImageViewer("/media/avatar", "avatar.jpg");
    ASSERT_EQ(viewer->count(), 1);
    const ViewerItem page = viewer->viewerItems()->front();
    // The image belongs to no chat message, so the viewer wraps it in one of its own, without an
    // id and marked as outgoing.
    EXPECT_FALSE(page.message->id);
    EXPECT_TRUE(page.message->out);
    EXPECT_EQ(page.file().kind, "photo");
    EXPECT_EQ(page.file().url, "/media/avatar");

    viewer->openCoverViewer(QByteArray("png"), "cover.jpg");
    ASSERT_EQ(viewer->count(), 1);
    EXPECT_EQ(viewer->viewerItems()->front().file().bytes, QByteArray("png"));

    // Escape closes it; the index stays, the resume goes.
    viewer->openMediaViewer(list[1], 1, std::nullopt, VideoResume{milliseconds(5000), false});
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(viewer->isOpen());
    EXPECT_EQ(viewer->index(), 3);
    EXPECT_FALSE(viewer->takeViewerResume());
}

TEST_F(ViewerStateTest, ExtendingLoadsOlderPagesOnceAndKeepsTheShownFile)
{
    std::vector<model::Message> all;
    for (int i = 1; i <= 90; ++i) {
        model::Message m = message(QStringLiteral("h%1").arg(i), i, QString());
        m.media = {media("photo", QStringLiteral("/media/%1").arg(i))};
        all.push_back(m);
    }
    backend.history["a"] = all;
    open("a");
    // The chat opens with the newest 60 of the 90 messages, h31 to h90, so the message at index 2
    // is h33.
    ASSERT_EQ(rowCountOf("a"), 60);
    const MessagePtr shown = (*app->history()->list("a"))[2];
    viewer->openMediaViewer(shown, 0);
    ASSERT_EQ(viewer->count(), 60);
    ASSERT_EQ(viewer->index(), 2);

    // Forgets the fetch made by opening the chat, so that the count below covers just the two
    // extend calls.
    backend.calls.clear();
    auto first = viewer->extendViewerIfNeeded();
    // Asked for before any events run, so the first call is still under way and this one must not
    // fetch a second page.
    auto second = viewer->extendViewerIfNeeded(); // single flight
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith("fetchHistory").size(), 1);
    EXPECT_EQ(viewer->count(), 90);
    EXPECT_EQ(viewer->viewerItems()->at(size_t(viewer->index())).message.get(), shown.get());
    // The 30 older messages go in front, which moves the shown photo from 2 to 32. Keeping the old
    // index would turn the viewer to another picture.
    EXPECT_EQ(viewer->index(), 32);
    EXPECT_FALSE(viewer->extending());

    // Nothing older: the pages stay as they are.
    QSignalSpy changed(viewer->items(), &QAbstractItemModel::modelReset);
    auto none = viewer->extendViewerIfNeeded();
    QCoreApplication::processEvents();
    // A reset would make views rebuild their pages for nothing, so an extend that finds no older
    // messages must not cause one.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(viewer->count(), 90);
}

TEST_F(ViewerStateTest, ClosingDuringAnExtendRebuildsNothing)
{
    std::vector<model::Message> all;
    // Ten messages more than the 60 of the first page, so the extend really has something to
    // fetch.
    for (int i = 1; i <= 70; ++i) {
        model::Message m = message(QStringLiteral("h%1").arg(i), i, QString());
        m.media = {media("photo")};
        all.push_back(m);
    }
    backend.history["a"] = all;
    open("a");
    viewer->openMediaViewer((*app->history()->list("a"))[0], 0);
    auto task = viewer->extendViewerIfNeeded();
    // Closed while the older page is still on its way. Its result arrives with the events below
    // and must neither reopen the viewer nor leave the extending flag set.
    viewer->closeMediaViewer();
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewer->isOpen());
    EXPECT_FALSE(viewer->extending());
}

TEST_F(ViewerStateTest, GoingToAPageMessageJumpsByIdOrPositionAndClearsOnlyItsOwnHighlight)
{
    MessageList list = seedActive();
    auto local = withMedia("x", 9, {media("photo")});
    local->id.reset();
    // Added behind the four seeded messages, so its place is 4 and the target reads idx:4.
    list.push_back(local);
    app->history()->setList("a", list);

    viewer->openMediaViewer(local, 0);
    viewer->goToViewerMessage();
    EXPECT_FALSE(viewer->isOpen());
    EXPECT_EQ(app->jumps()->jumpTarget(), "idx:4");
    EXPECT_EQ(app->jumps()->highlightId(), "idx:4");

    clock.advance(1000);
    viewer->openMediaViewer(list[0], 1);
    viewer->goToViewerMessage();
    EXPECT_EQ(app->jumps()->highlightId(), "m1");
    // The first jump was at 0 and the second at 1000. At 2000 the first timer has run out but the
    // second highlight is just 1000 ms old and stays; at 3000 it has ended too.
    clock.advance(1000);
    EXPECT_EQ(app->jumps()->highlightId(), "m1") << "the first jump's timer leaves the later highlight";
    clock.advance(1000);
    EXPECT_FALSE(app->jumps()->highlightId());
    EXPECT_FALSE(app->jumps()->jumpTarget());

    // A message that is not in the list and has no id: the viewer closes, nothing jumps.
    auto stray = withMedia("s", 1, {media("photo")});
    stray->id.reset();
    viewer->openMediaViewer(stray, 0);
    viewer->goToViewerMessage();
    EXPECT_FALSE(viewer->isOpen());
    EXPECT_FALSE(app->jumps()->jumpTarget());
}

TEST_F(ViewerStateTest, APipWindowReportUpdatesOnlyWhatItCarriesClamped)
{
    struct Case
    {
        const char *json;
        double rate, volume;
        bool muted;
    };
    // The reports go to one viewer in this order, so each row also expects what the earlier ones
    // left. A rate of 3 is held at 2.0 and stays there until 0.1 is raised to 0.5; a position
    // changes no setting, and the two texts that are not objects change nothing.
    const Case cases[] = {
        {R"({"rate":3})", 2.0, 1.0, false},
        {R"({"volume":-1})", 2.0, 0.0, false},
        {R"({"muted":true,"volume":0.4})", 2.0, 0.4, true},
        {R"({"rate":0.1,"pos":12})", 0.5, 0.4, true},
        {"not json", 0.5, 0.4, true},
        {"[1,2]", 0.5, 0.4, true},
    };
    for (const Case &c : cases) {
        viewer->applyPipReport(PipSnapshot::fromJsonString(QString::fromUtf8(c.json)));
        EXPECT_DOUBLE_EQ(viewer->rate(), c.rate) << c.json;
        EXPECT_DOUBLE_EQ(viewer->volume(), c.volume) << c.json;
        EXPECT_EQ(viewer->muted(), c.muted) << c.json;
    }
}

TEST_F(ViewerStateTest, PipProtocolTextsKeepTheirKeysAndReadBackDefaults)
{
    // Compared as whole texts, so the order of the keys and the decimal point in 0.0 and 1.0 count
    // as part of the protocol.
    EXPECT_EQ(encodePipArgs("https://h/v.mp4", 1080, 1920, 83000, false, 1.5, 0),
        R"({"w":"pip","src":"https://h/v.mp4","vw":1080,"vh":1920,"pos":83000,"playing":false,"rate":1.5,"volume":0.0})");
    EXPECT_EQ(encodePipPayload(1200, true, 1.0, 1.0, true),
        R"({"pos":1200,"playing":true,"rate":1.0,"volume":1.0,"muted":true})");

    struct Case
    {
        std::optional<QString> text;
        qint64 pos;
        bool playing;
        bool hasRate;
    };
    // Whatever is missing, unreadable or of the wrong type falls back to position 0 and playing,
    // with no rate. The text "12" is not taken as a number, and 1234.9 is cut to 1234, not
    // rounded.
    const Case cases[] = {
        {std::nullopt, 0, true, false},
        {QStringLiteral("{}"), 0, true, false},
        {QStringLiteral("garbage"), 0, true, false},
        {QStringLiteral(R"({"pos":1234.9,"playing":false,"rate":1.2})"), 1234, false, true},
        {QStringLiteral(R"({"pos":"12","playing":"no"})"), 0, true, false},
        {QString(300, QLatin1Char('[')), 0, true, false},
        // Beyond any integer: held at the edge instead of an undefined conversion (found by the fuzz target).
        {QStringLiteral(R"({"pos":1e300})"), qint64(9.0e15), true, false},
        {QStringLiteral(R"({"pos":-1e300})"), -qint64(9.0e15), true, false},
    };
    for (const Case &c : cases) {
        const PipSnapshot s = PipSnapshot::fromJsonString(c.text);
        EXPECT_EQ(s.position.count(), c.pos) << c.text.value_or("none").left(20).toStdString();
        EXPECT_EQ(s.playing, c.playing);
        EXPECT_EQ(s.rate.has_value(), c.hasRate);
    }
    const PipArgs args = PipArgs::fromJsonString(encodePipArgs("/tmp/v.mp4", 0, 0, 5, true, 2.0, 0.7));
    EXPECT_EQ(args.src, "/tmp/v.mp4");
    EXPECT_EQ(args.posMs, 5);
    EXPECT_DOUBLE_EQ(args.volume, 0.7);
    // Sizes are held at the same edges as the position. 1e19 is already beyond a 64-bit integer,
    // while 9.0e15 lies below 2^53 and is therefore exact as a double too.
    const PipArgs huge = PipArgs::fromJsonString(QStringLiteral(R"({"w":"pip","vw":1e300,"vh":-1e300,"pos":1e19})"));
    EXPECT_EQ(huge.vw, qint64(9.0e15));
    EXPECT_EQ(huge.vh, -qint64(9.0e15));
    EXPECT_EQ(huge.posMs, qint64(9.0e15));
}

TEST_F(ViewerStateTest, AVideoWithoutAddressOrPathStaysInTheWindowAndExpandsBack)
{
    const MessageList list = seedActive();
    auto memoryOnly = withMedia("mem", 5, {media("video", QString())});
    // The video exists as bytes in memory and has no address to hand to another window, so
    // picture-in-picture has to stay inside the app and the host is never asked.
    memoryOnly->media[0].bytes = QByteArray("mp4");
    MessageList more = list;
    more.push_back(memoryOnly);
    app->history()->setList("a", more);

    // Two resumes are in play: 700 waits for the viewer and 83000 goes along with the small
    // window. They must not overwrite each other until the window expands, when 90000 takes the
    // place of the waiting one.
    viewer->openMediaViewer(memoryOnly, 0, std::nullopt, VideoResume{milliseconds(700), true});
    viewer->openVideoPip(*viewer->current(), {milliseconds(83000), false});
    EXPECT_FALSE(viewer->isOpen());
    ASSERT_TRUE(viewer->pipOpen());
    EXPECT_EQ(viewer->pipData()->resume, (VideoResume{milliseconds(83000), false}));
    EXPECT_EQ(viewer->viewerResume(), (VideoResume{milliseconds(700), true})) << "the waiting resume stays";
    EXPECT_TRUE(host.created.isEmpty());
    EXPECT_TRUE(viewer->hideInlineVideo() == false);

    viewer->expandVideoPip({milliseconds(90000), true});
    EXPECT_FALSE(viewer->pipOpen());
    ASSERT_TRUE(viewer->isOpen());
    EXPECT_EQ(viewer->current()->message.get(), memoryOnly.get());
    EXPECT_EQ(viewer->takeViewerResume(), (VideoResume{milliseconds(90000), true}));
    EXPECT_FALSE(viewer->takeViewerResume()) << "taken once";
    // The small window is gone already, so closing or expanding it again must do nothing.
    viewer->closeVideoPip();
    viewer->expandVideoPip({});
    EXPECT_FALSE(viewer->pipOpen());
}

TEST_F(ViewerStateTest, TheSeparateWindowGetsAFreshAddressAndItsReportsComeBack)
{
    const MessageList list = seedActive();
    bool focused = false;
    viewer->setFocusWindow([&] { focused = true; });
    viewer->setMuted(true);
    viewer->setVolume(0.7);
    viewer->setRate(1.5);
    viewer->openMediaViewer(list[1], 1);
    viewer->openCurrentInPip(83000, true);
    // Runs both waiting steps, the fresh address and the window's creation, so the arguments can
    // be read right after.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewer->isOpen());
    EXPECT_FALSE(viewer->pipOpen());
    ASSERT_EQ(host.created.size(), 1);
    const PipArgs args = PipArgs::fromJsonString(host.created[0]);
    EXPECT_EQ(args.src, "https://host/media/v?e=9&s=fresh");
    EXPECT_EQ(args.posMs, 83000);
    // The arguments have no key for muted, so the mute travels as volume 0 while the viewer keeps
    // its own 0.7.
    EXPECT_DOUBLE_EQ(args.volume, 0.0) << "muted at 0.7 opens at 0";
    EXPECT_DOUBLE_EQ(args.rate, 1.5);

    // "closed": settings only; the window is told to close and forgotten.
    viewer->pipWindow()->handleMessage("closed", encodePipPayload(91000, true, 1.0, 1.0, true));
    EXPECT_EQ(host.closed, QList<quint64>({1}));
    EXPECT_FALSE(viewer->isOpen());
    // The volume, the mute and the rate come from the report, while its position of 91000 is not
    // used because the video does not return to the viewer.
    EXPECT_DOUBLE_EQ(viewer->volume(), 1.0);
    EXPECT_TRUE(viewer->muted());
    EXPECT_DOUBLE_EQ(viewer->rate(), 1.0);
    EXPECT_FALSE(focused);

    // Other methods do nothing.
    viewer->openMediaViewer(list[1], 1);
    viewer->openCurrentInPip(1000, true);
    QCoreApplication::processEvents();
    viewer->pipWindow()->handleMessage("resize", QStringLiteral("{}"));
    // The second open made window 2, and an unknown method leaves it the current one.
    EXPECT_EQ(viewer->pipWindow()->current(), std::optional<quint64>(2));

    // "expand" with "{}": back into the viewer on the same video, at 0 and playing.
    viewer->pipWindow()->handleMessage("expand", QStringLiteral("{}"));
    EXPECT_EQ(host.closed, QList<quint64>({1, 2}));
    ASSERT_TRUE(viewer->isOpen());
    EXPECT_EQ(viewer->current()->message.get(), list[1].get());
    EXPECT_EQ(viewer->current()->fileIndex, 1);
    // The start at 1000 is not remembered: an empty report reads as the protocol's defaults,
    // position 0 and playing.
    EXPECT_EQ(viewer->takeViewerResume(), (VideoResume{milliseconds(0), true}));
    EXPECT_FALSE(viewer->pipOpen());
    // Still false after "closed": the main window is brought forward when a video expands back
    // into it, not when it ends elsewhere.
    EXPECT_TRUE(focused);
}

TEST_F(ViewerStateTest, OpensRunOneAfterAnotherAndReplaceTheOlderWindow)
{
    const MessageList list = seedActive();
    host.hold = true;
    VideoPipWindow *pip = viewer->pipWindow();
    pip->open("/a.mp4", 0, 0, milliseconds(0), true, 1, 1, {}, {});
    pip->open("/b.mp4", 0, 0, milliseconds(0), true, 1, 1, {}, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.created.isEmpty());
    // One gate for two opens means that the host has not even been asked for the second window
    // yet. Creating both at once could leave two windows up with just one of them tracked.
    ASSERT_EQ(host.gates.size(), 1u) << "the second waits for the first";
    host.release();
    // The fake looks at its gate on a real timer, so a single round of events might not be enough.
    QTest::qWaitFor([&] { return host.created.size() == 1; }, 1000);
    ASSERT_EQ(host.created.size(), 1);
    EXPECT_EQ(host.closed, QList<quint64>({1})) << "the first window closes before the second opens";
    ASSERT_EQ(host.gates.size(), 1u);
    host.release();
    QTest::qWaitFor([&] { return host.created.size() == 2; }, 1000);
    EXPECT_EQ(host.created.size(), 2);
    EXPECT_EQ(pip->current(), std::optional<quint64>(2));
    EXPECT_FALSE(pip->opening());

    // A window that already went: the close fails, is printed, and the next open still goes ahead.
    host.hold = false;
    // Window 2 now refuses to close with the error "gone". Its handle has to be given up all the
    // same, or a window that vanished by itself would block each later open.
    host.failClose = true;
    pip->open("/c.mp4", 0, 0, milliseconds(0), true, 1, 1, {}, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(pip->current(), std::optional<quint64>(3));
}

TEST_F(ViewerStateTest, MeasuredSizesFillOnlyMissingOnesOfTheFirstHolder)
{
    const MessageList list = seedActive();
    // Lives in chat b while a is open, so its row shows that a size already known is kept in a
    // chat that is not on screen too.
    auto sized = withMedia("sz", 7, {media("video")});
    sized->media[0].w = 640;
    sized->media[0].h = 360;
    app->history()->setList("b", {sized});

    struct Case
    {
        const model::Message *message;
        int index;
        qint64 w, h;
        qint64 wantW, wantH;
    };
    // The rows build on each other for the same video. A width of 0 stores neither side, 1280 by
    // 720 fills the empty size, and 1920 by 1080 then comes too late.
    const Case cases[] = {
        {list[1].get(), 1, 0, 720, 0, 0}, // no size
        {list[1].get(), 1, 1280, 720, 1280, 720},
        {list[1].get(), 1, 1920, 1080, 1280, 720}, // never overwritten
        {sized.get(), 0, 100, 100, 640, 360},
    };
    for (const Case &c : cases) {
        viewer->stampMediaSize(c.message, c.index, c.w, c.h);
        EXPECT_EQ(c.message->media[c.index].w, c.wantW);
        EXPECT_EQ(c.message->media[c.index].h, c.wantH);
    }
    // Files are matched by the message object itself, so stamping a copy with the same id must not
    // reach the original in the chat.
    auto copy = std::make_shared<model::Message>(*list[0]);
    viewer->stampMediaSize(copy.get(), 0, 10, 10);
    EXPECT_EQ(list[0]->media[0].w, 0) << "an equal record of no chat changes nothing";
}

TEST_F(ViewerStateTest, CaptionTimeLines)
{
    model::Message m;
    m.time = QStringLiteral("09:30");
    m.date = QStringLiteral("2024-12-31");
    // Today's date is passed in as text, so the expected lines do not depend on the day the test
    // runs.
    const QString today = QStringLiteral("2025-03-07");
    EXPECT_EQ(viewerWhen(m, today), "31.12.2024 в 09:30");
    m.date = today;
    EXPECT_EQ(viewerWhen(m, today), "сегодня в 09:30");
    m.date.clear();
    EXPECT_EQ(viewerWhen(m, today), "09:30");
    m.date = QStringLiteral("yesterday");
    // A date that cannot be read is shown as it stands, not dropped.
    EXPECT_EQ(viewerWhen(m, today), "yesterday в 09:30");
    m.time.clear();
    m.date = QStringLiteral("2025-03-01");
    // Without a time the date stands alone, and the joining word goes as well.
    EXPECT_EQ(viewerWhen(m, today), "01.03.2025");
}
