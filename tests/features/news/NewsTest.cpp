// The news: both date forms, where the card menu opens, how the article grows out of its card, and the
// loading states of a feed.
#include "features/news/NewsFeed.h"
#include "features/news/NewsService.h"
#include "support/Wait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>
#include <qcoro/qcorofuture.h>

using news::NewsFeed;
using news::NewsList;
using news::NewsService;

TEST(NewsDates, ShortAndLongForms)
{
    const struct
    {
        const char *date, *shortForm, *longForm;
    } cases[] = {
        {"2026-09-26", "26 сен", "26 сентября 2026"},
        {"2026-01-01", "1 янв", "1 января 2026"},
        {"2025-05-09", "9 мая", "9 мая 2025"},
        {"2024-12-31", "31 дек", "31 декабря 2024"},
        {"2026-09-26T23:10:00", "26 сен", "26 сентября 2026"},
        // Not ISO: shown unchanged in both forms.
        {"вчера", "вчера", "вчера"},
        {"26.09.2026", "26.09.2026", "26.09.2026"},
        {"2026-13-01", "2026-13-01", "2026-13-01"},
        {"2026-02-30", "2026-02-30", "2026-02-30"},
        {"2026-9-6", "2026-9-6", "2026-9-6"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NewsService::shortDate(QString::fromUtf8(c.date)), QString::fromUtf8(c.shortForm)) << c.date;
        EXPECT_EQ(NewsService::longDate(QString::fromUtf8(c.date)), QString::fromUtf8(c.longForm)) << c.date;
    }
}

TEST(NewsMenu, PlacementOnTheScreen)
{
    const QSizeF screen(1000, 700);
    const struct
    {
        QPointF pointer;
        int entries;
        QPointF expected;
    } cases[] = {
        {{100, 100}, 3, {100, 100}}, // room on both sides: at the pointer
        {{900, 100}, 3, {680, 100}}, // near the right edge: to the left of the pointer
        {{100, 600}, 3, {100, 452}}, // near the bottom (h = 148): above the pointer
        {{990, 690}, 3, {770, 542}}, // both
        {{780, 100}, 3, {776, 100}}, // exactly fits: x + 220 = 1000 stays, then the 4-px inset clamps
        {{150, 100}, 3, {150, 100}},
        {{0, 0}, 3, {4, 4}}, // the top-left inset
        {{100, 50}, 3, {100, 50}},
        {{200, 100}, 15, {200, 4}}, // a menu taller than the room above the pointer
        {{100, 100}, 1, {100, 100}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NewsService::menuPosition(c.pointer, screen, c.entries), c.expected)
            << c.pointer.x() << "," << c.pointer.y() << " n=" << c.entries;
    // A screen smaller than the menu keeps the inset instead of an inverted clamp.
    EXPECT_EQ(NewsService::menuPosition({50, 50}, QSizeF(200, 100), 3), QPointF(4, 4));
}

TEST(NewsArticle, TargetAndMorph)
{
    const struct
    {
        double width, height, expectedWidth;
    } widths[] = {{1000, 700, 750}, {1200, 760, 900}, {1600, 900, 900}, {600, 500, 500}, {960, 620, 720}};
    for (const auto &c : widths) {
        const QRectF r = NewsService::articleRect(QSizeF(c.width, c.height));
        EXPECT_DOUBLE_EQ(r.width(), c.expectedWidth) << c.width;
        EXPECT_DOUBLE_EQ(r.height(), 0.85 * c.height);
        EXPECT_DOUBLE_EQ(r.center().x(), c.width / 2);
        EXPECT_DOUBLE_EQ(r.center().y(), c.height / 2);
    }
    const QRectF card(800, 100, 280, 120);
    const QRectF target = NewsService::articleRect(QSizeF(1200, 800));
    EXPECT_EQ(NewsService::morphRect(card, target, 0), card);
    EXPECT_EQ(NewsService::morphRect(card, target, 1), target);
    const QRectF half = NewsService::morphRect(card, target, 0.5);
    EXPECT_DOUBLE_EQ(half.left(), (card.left() + target.left()) / 2);
    EXPECT_DOUBLE_EQ(half.right(), (card.right() + target.right()) / 2);
    EXPECT_DOUBLE_EQ(half.top(), (card.top() + target.top()) / 2);
    EXPECT_DOUBLE_EQ(half.bottom(), (card.bottom() + target.bottom()) / 2);
    // A card with no box grows from the top-left corner.
    EXPECT_EQ(NewsService::morphRect(QRectF(), target, 0), QRectF(0, 0, 0, 0));

    EXPECT_DOUBLE_EQ(NewsService::morphCurve(0.5, true), 0.875);
    EXPECT_DOUBLE_EQ(NewsService::morphCurve(0.5, false), 0.125);
    EXPECT_DOUBLE_EQ(NewsService::morphCurve(2, true), 1);
    EXPECT_DOUBLE_EQ(NewsService::morphCurve(-1, false), 0);
}

TEST(NewsService, BuiltInList)
{
    const NewsList &first = NewsService::builtInNews();
    const NewsList fetched = wait(NewsService::fetchNews());
    EXPECT_EQ(fetched, first);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].id, QStringLiteral("whats-new"));
    EXPECT_EQ(first[1].id, QStringLiteral("profile"));
    EXPECT_TRUE(first[0].body.contains(QStringLiteral("\n\n"))); // two paragraphs
}

namespace {

// A source that hands out lists only when the test says so, in the order they were asked for.
struct ControlledSource
{
    std::vector<std::shared_ptr<QPromise<NewsList>>> pending;
    int delivered = 0;

    static QCoro::Task<NewsList> fetch(ControlledSource *self)
    {
        auto promise = std::make_shared<QPromise<NewsList>>();
        promise->start();
        self->pending.push_back(promise);
        QFuture<NewsList> future = promise->future();
        NewsList list = co_await future;
        ++self->delivered;
        co_return list;
    }
    NewsFeed::Source source()
    {
        return [this] { return fetch(this); };
    }
    // Hands out the oldest pending request and waits until the feed has it.
    void release(const NewsList &list)
    {
        ASSERT_FALSE(pending.empty());
        const int before = delivered;
        auto promise = pending.front();
        pending.erase(pending.begin());
        promise->addResult(list);
        promise->finish();
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered > before; }, 5000));
    }
};

} // namespace

TEST(NewsFeedLoad, PanelKeepsItsCardsWhileReloading)
{
    ControlledSource src;
    NewsFeed feed;
    QAbstractItemModelTester tester(feed.items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    feed.setSource(src.source());
    EXPECT_TRUE(feed.panelOpen());
    EXPECT_FALSE(feed.loaded());
    feed.load();
    EXPECT_TRUE(feed.loading());
    src.release(NewsService::builtInNews());
    EXPECT_FALSE(feed.loading());
    EXPECT_TRUE(feed.hasNews());
    EXPECT_EQ(feed.items()->rowCount(), 2);
    EXPECT_EQ(feed.items()->data(feed.items()->index(0), news::NewsListModel::ShortDate), QStringLiteral("26 сен"));

    feed.load(); // refresh: the spinner shows, the cards stay
    EXPECT_TRUE(feed.loading());
    EXPECT_TRUE(feed.hasNews());
    EXPECT_EQ(feed.items()->rowCount(), 2);
    src.release({});
    // An empty list: no panel and no shift of the card.
    EXPECT_FALSE(feed.hasNews());
    EXPECT_TRUE(feed.empty());
}

TEST(NewsFeedLoad, ScreenShowsLoadingAgainOnRetryAndArticleBack)
{
    ControlledSource src;
    NewsFeed feed;
    feed.setClearOnLoad(true);
    feed.setSource(src.source());
    feed.load();
    src.release({});
    EXPECT_TRUE(feed.empty());
    feed.load(); // retry
    EXPECT_FALSE(feed.loaded());
    EXPECT_FALSE(feed.empty());
    src.release(NewsService::builtInNews());
    EXPECT_TRUE(feed.hasNews());

    feed.openArticle(1);
    EXPECT_EQ(feed.articleTitle(), QStringLiteral("Профиль"));
    EXPECT_EQ(feed.articleDate(), QStringLiteral("20 сентября 2026"));
    feed.openArticle(7); // no such row
    EXPECT_EQ(feed.article(), 1);
    EXPECT_TRUE(feed.back());
    EXPECT_EQ(feed.article(), -1);
    EXPECT_FALSE(feed.back()); // the screen closes next
}

TEST(NewsFeedLoad, LateResultOfAClosedViewIsDropped)
{
    ControlledSource src;
    auto feed = std::make_unique<NewsFeed>();
    feed->setSource(src.source());
    feed->load();
    feed.reset();
    src.release(NewsService::builtInNews()); // must not touch the gone feed
    SUCCEED();
}

TEST(NewsFeedLoad, OnlyTheNewestLoadCounts)
{
    ControlledSource first;
    ControlledSource second;
    NewsFeed feed;
    feed.setSource(first.source());
    feed.load();
    feed.setSource(second.source());
    feed.load();
    second.release(NewsService::builtInNews());
    first.release({});
    EXPECT_TRUE(feed.hasNews());
}
