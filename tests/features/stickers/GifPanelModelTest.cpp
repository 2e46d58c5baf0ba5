// The panel's GIF pages over the real GIF state: the search held back until typing pauses, the page switch
// searching at once, paging near the end (never while a page loads, never for favourites), the favourite
// filter and the placeholders.
#include "features/stickers/GifPanelModel.h"
#include "state/AppStateFixture.h"
#include "state/composer/GifState.h"
#include "state/composer/MediaPorts.h"
#include "state/composer/MediaTopics.h"

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QTest>

#include <qcoro/qcorofuture.h>

using stickers::GifPanelModel;

namespace {

// Runs a GifPanelModel over the application's GIF state, with a scripted backend that logs page
// requests as text and can hold back its answers. A test changes the page, the query or the scroll
// position, moves the fixture's clock by hand to pass the typing pause, and then calls settle so
// that pending coroutines can finish. What the panel asked for is read from the log, and what it
// made of the answers from its rows and placeholder.
model::GifData gif(const QString &id, const QString &title = {}, const QString &label = {}, const QString &e = {})
{
    model::GifData g;
    g.id = id;
    // An empty id gives an empty url rather than an address without a name.
    g.url = id.isEmpty() ? QString() : QStringLiteral("https://gifs.test/") + id + QStringLiteral(".gif");
    g.title = title;
    g.label = label;
    g.e = e;
    return g;
}

// Answers GIF pages (each of 10 items, a next page while fewer than 3 were asked), or holds them.
class GifBackend : public state::MediaBackend
{
public:
    // Entries read "search cat 1" or "trending 2", the page last. Requests for favourites are not
    // logged.
    QStringList calls;
    bool hold = false;
    // A promise finishes only once, so each held request gets a new one. There is one slot, so
    // hold a single request at a time.
    std::optional<QPromise<void>> gate;
    std::vector<model::GifData> favourites;

    // The text is taken by value: the coroutine's frame then owns it across the co_await, where a
    // reference to the caller's temporary would dangle.
    QCoro::Task<services::Result<state::GifPage>> answer(QString call, int page)
    {
        // Logged before the wait, so a test can see a request that is still held.
        calls << call;
        if (hold) {
            gate.emplace();
            gate->start();
            co_await gate->future();
        }
        state::GifPage out;
        // The id takes the first two words of the call, then page and index: "search cat 1" gives
        // "search cat-1-0" to "search cat-1-9". The page number keeps ids distinct when a further
        // page is appended.
        for (int i = 0; i < 10; ++i)
            out.items.push_back(gif(QStringLiteral("%1-%2-%3").arg(call.section(' ', 0, 1)).arg(page).arg(i)));
        // Pages 1 and 2 report a next page, page 3 is the last.
        out.hasNext = page < 3;
        co_return services::Result<state::GifPage>::success(out);
    }
    // Clears hold first, so a request set off by the resumed one is answered at once. The gate is
    // empty if nothing was ever held, as when TearDown calls this after a test without a hold.
    void release()
    {
        hold = false;
        if (gate)
            gate->finish();
    }
    QCoro::Task<services::Result<state::GifPage>> searchGifs(QString q, int page) override
    {
        return answer(QStringLiteral("search %1 %2").arg(q).arg(page), page);
    }
    QCoro::Task<services::Result<state::GifPage>> trendingGifs(int page) override
    {
        return answer(QStringLiteral("trending %1").arg(page), page);
    }
    QCoro::Task<services::Result<std::vector<model::GifData>>> listFavoriteGifs() override
    {
        co_return services::Result<std::vector<model::GifData>>::success(favourites);
    }
    QCoro::Task<services::Result<bool>> toggleFavoriteGif(model::GifData) override
    {
        // Reports success but leaves the favourites list as the test set it.
        co_return services::Result<bool>::success(true);
    }
    // From here on the overrides only complete the interface, answering Offline or with an empty
    // result.
    QCoro::Task<services::Result<model::Message>> sendParts(QString, QString, state::SendPartsSpec) override
    {
        co_return services::Result<model::Message>::failure(services::Status::Offline, {});
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> votePoll(QString, QString, QStringList) override
    {
        co_return services::Result<std::optional<model::PollData>>::failure(services::Status::Offline, {});
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> addPollOption(QString, QString, QString) override
    {
        co_return services::Result<std::optional<model::PollData>>::failure(services::Status::Offline, {});
    }
    QCoro::Task<services::Result<std::optional<model::PollData>>> closePoll(QString, QString) override
    {
        co_return services::Result<std::optional<model::PollData>>::failure(services::Status::Offline, {});
    }
    QCoro::Task<services::Result<state::Translation>> translate(QString, QString) override
    {
        co_return services::Result<state::Translation>::failure(services::Status::Offline, {});
    }
    QCoro::Task<state::PreparedImage> compressImage(QByteArray) override { co_return state::PreparedImage{}; }
    QCoro::Task<state::PreparedVideo> prepareVideo(QByteArray, QString) override { co_return state::PreparedVideo{}; }
    QCoro::Task<services::Result<QString>> upload(
        QByteArray, std::shared_ptr<state::UploadCancel>, QString, std::function<void(double)>) override
    {
        co_return services::Result<QString>::failure(services::Status::Offline, {});
    }
};

} // namespace

class GifPanelTest : public AppStateTest
{
protected:
    GifBackend gifs;
    GifPanelModel panel;
    // Held by pointer so that it can be attached after the panel is set up and dropped before the
    // state under it is torn down.
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override
    {
        AppStateTest::SetUp();
        account.in = false;
        // The backend is in place before the panel gets the application, so no request can run
        // without it.
        app->media()->setBackend(&gifs);
        app->useAccount(QStringLiteral("u1"));
        panel.setApp(app.get());
        // Starting on the emoji page keeps the log empty until a test switches to the GIFs.
        panel.setPage(QStringLiteral("emoji"));
        // Fatal mode aborts at the first inconsistent row signal or index, so every test here also
        // checks the model's contract.
        tester
            = std::make_unique<QAbstractItemModelTester>(&panel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        gifs.release();
        tester.reset();
        // The state holds a plain pointer to a member of this fixture, so it is detached before
        // the base tears down.
        app->media()->setBackend(nullptr);
        AppStateTest::TearDown();
    }
    // Several passes, because handling one event can queue the next, as when a finished future
    // resumes a coroutine. The clock is not moved.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(GifPanelTest, TypingSearchesAfterThePauseAndTheGifPageSearchesAtOnce)
{
    panel.setQuery(QStringLiteral("cat")); // typed on the emoji page: no GIF search
    clock.advance(1000);
    EXPECT_TRUE(gifs.calls.isEmpty());

    // The clock stands still from here to the check, so the request cannot have come from the
    // typing delay.
    panel.setPage(QStringLiteral("gifs"));
    settle();
    EXPECT_EQ(gifs.calls, QStringList({"search cat 1"})) << "the switch searches with the typed text";
    EXPECT_EQ(panel.rowCount(), 10);

    panel.setQuery(QStringLiteral("do"));
    clock.advance(200);
    panel.setQuery(QStringLiteral("dog"));
    // This is 499 ms after "do" but 299 ms after "dog": a delay that did not restart with each
    // change would have fired already.
    clock.advance(299);
    settle();
    EXPECT_EQ(gifs.calls.size(), 1) << "no search before a 300 ms pause";
    clock.advance(1);
    settle();
    EXPECT_EQ(gifs.calls.last(), QStringLiteral("search dog 1"));

    panel.setQuery(QString());
    clock.advance(300);
    settle();
    EXPECT_EQ(gifs.calls.last(), QStringLiteral("trending 1")) << "clearing goes back to the trending GIFs";
}

TEST_F(GifPanelTest, PagingAsksOnceWithin240PxOfTheEnd)
{
    panel.setPage(QStringLiteral("gifs"));
    settle();
    ASSERT_EQ(panel.rowCount(), 10);
    // The arguments are position, content height and visible height: 1000 - 400 - 100 leaves 500.
    panel.scrolled(100, 1000, 400); // 500 px from the end
    settle();
    EXPECT_EQ(gifs.calls.size(), 1);

    gifs.hold = true;
    panel.scrolled(361, 1000, 400); // 239 px from the end
    settle();
    // This is the very end, 0 px left, while page 2 is still held: the position alone would ask
    // again.
    panel.scrolled(600, 1000, 400);
    settle();
    EXPECT_EQ(gifs.calls, QStringList({"trending 1", "trending 2"})) << "nothing more while the page loads";
    gifs.release();
    settle();
    EXPECT_EQ(panel.rowCount(), 20) << "the next page is appended";
}

TEST_F(GifPanelTest, PlaceholdersAndTheFavouriteFilter)
{
    // Without a backend the request yields no GIFs.
    app->media()->setBackend(nullptr);
    panel.setPage(QStringLiteral("gifs"));
    settle();
    EXPECT_EQ(panel.placeholder(), QStringLiteral("noKey")) << "a request that gave nothing";
    app->media()->setBackend(&gifs);
    gifs.hold = true;
    panel.setQuery(QStringLiteral("cat"));
    clock.advance(300);
    settle();
    EXPECT_EQ(panel.placeholder(), QStringLiteral("loading")) << "blank while the first request runs";
    gifs.release();
    settle();
    EXPECT_EQ(panel.placeholder(), QString());

    app->media()->setBackend(nullptr);
    panel.setPage(QStringLiteral("favorites"));
    panel.setQuery(QStringLiteral("zz"));
    EXPECT_EQ(panel.placeholder(), QStringLiteral("emptyFavorites")) << "with no favourites, whatever the text";

    app->media()->setBackend(&gifs);
    gifs.favourites = {gif(QStringLiteral("f1"), QStringLiteral("Happy Cat")),
        gif(QStringLiteral("f2"), {}, QStringLiteral("Party")), gif(QStringLiteral("f3"), {}, {}, QStringLiteral("🔥"))};
    bool done = false;
    // The lambda captures nothing because it is a temporary that is gone while its coroutine may
    // still be suspended; parameters live in the coroutine's frame. The flag is passed by
    // reference, so it has to outlive the wait below.
    [](state::GifState *g, bool &d) -> QCoro::Task<> {
        co_await g->loadFavoriteGifs();
        d = true;
    }(app->media()->gifs(), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    // The query is still "zz": three favourites are loaded now and none matches.
    EXPECT_EQ(panel.placeholder(), QStringLiteral("noResults"));
    struct Case
    {
        const char *query;
        int rows;
    };
    // One query for each searched field: the title "Happy Cat", the label "Party", then e; case is
    // ignored, and an empty query keeps all three.
    for (const Case c : {Case{"cat", 1}, Case{"PART", 1}, Case{"🔥", 1}, Case{"", 3}}) {
        // The rows are read without moving the clock: filtering favourites does not wait for the
        // typing pause.
        panel.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(panel.rowCount(), c.rows) << c.query;
    }
    // Far past the end, where the GIF page would ask for more.
    panel.scrolled(1000, 1000, 400);
    settle();
    EXPECT_TRUE(gifs.calls.filter(QStringLiteral(" 2")).isEmpty()) << "favourites never page";
    EXPECT_TRUE(panel.data(panel.index(0), GifPanelModel::FavoriteRole).toBool());
}
