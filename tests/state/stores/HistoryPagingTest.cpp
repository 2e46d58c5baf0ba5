// Older pages into the open chat: they go in front of the store's list without moving what is loaded, and the
// list model's row index stays right through pages in front, live messages, edits, removals and merges.
#include "AppStateFixture.h"

#include <QSignalSpy>

namespace {

using state::MessageList;
using state::MessageListModel;

class HistoryPaging : public AppStateTest
{
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        loadChats({chat("a")});
        open("a");
    }

    static MessageList page(int fromSeq, int count)
    {
        MessageList out;
        for (int seq = fromSeq; seq < fromSeq + count; ++seq)
            out.push_back(std::make_shared<model::Message>(message(QStringLiteral("m%1").arg(seq), seq)));
        return out;
    }

    // Every row's record is found at its row, and the rows are the store's list in order.
    void expectIndexRight(const char *step)
    {
        SCOPED_TRACE(step);
        MessageListModel *model = app->history()->model();
        const MessageList *list = app->history()->list("a");
        ASSERT_TRUE(list);
        ASSERT_EQ(model->count(), int(list->size()));
        for (int row = 0; row < model->count(); ++row) {
            ASSERT_EQ(model->messages()[size_t(row)], (*list)[size_t(row)]) << row;
            ASSERT_EQ(model->rowOf((*list)[size_t(row)].get()), row) << row;
        }
    }
};

TEST_F(HistoryPaging, OlderPagesGoInFrontInOrderWithoutMovingTheLoadedMessages)
{
    app->history()->setList("a", page(100, 50));
    const MessageList *list = app->history()->list("a");
    const state::MessagePtr *firstSlot = &list->front();
    const state::MessagePtr *lastSlot = &list->back();

    app->history()->takeOlderPage("a", page(60, 40), true);
    app->history()->takeOlderPage("a", page(20, 40), true);
    ASSERT_EQ(list->size(), 130u);
    EXPECT_EQ(&(*list)[80], firstSlot) << "the loaded messages stay where they were";
    EXPECT_EQ(&list->back(), lastSlot);
    for (size_t i = 0; i < list->size(); ++i)
        ASSERT_EQ((*list)[i]->seq, qint64(20 + i)) << i;
    expectIndexRight("two pages in front");

    // A page of what is loaded already adds nothing.
    QSignalSpy inserted(app->history()->model(), &QAbstractItemModel::rowsInserted);
    app->history()->takeOlderPage("a", page(20, 10), true);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(list->size(), 130u);
}

TEST_F(HistoryPaging, TheRowIndexFollowsPagesInFrontAmongOtherChanges)
{
    MessageListModel *model = app->history()->model();
    app->history()->setList("a", page(100, 5));
    expectIndexRight("first list");
    (void)model->rowOf(nullptr); // the index is built, as after the view's first use

    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a page in front", [&] { app->history()->takeOlderPage("a", page(90, 10), true); }},
        {"a live message", [&] { app->live()->ingestRemote("a", message("m105", 105)); }},
        {"another page in front", [&] { app->history()->takeOlderPage("a", page(80, 10), true); }},
        {"a removal in the middle", [&] { app->live()->onRemoteDelete("a", "m95"); }},
        {"a page in front after the removal", [&] { app->history()->takeOlderPage("a", page(70, 10), true); }},
        {"a first page merged", [&] { app->history()->takePage("a", page(100, 8)); }},
        {"a last page in front", [&] { app->history()->takeOlderPage("a", page(65, 5), false); }},
    };
    for (const Step &step : steps) {
        step.run();
        QCoreApplication::processEvents();
        expectIndexRight(step.name);
    }

    // An edit of a message loaded before all the pages redraws its row at its place now.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    app->live()->onRemoteEdit("a", "m100", "edited");
    const MessageList *list = app->history()->list("a");
    const int expected
        = int(std::find_if(list->begin(), list->end(), [](const auto &m) { return m->seq == 100; }) - list->begin());
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), expected);
    EXPECT_EQ(model->data(model->index(expected), MessageListModel::TextRole).toString(), "edited");
}

// A page that overlaps what a long history holds: each message stays once, in order, and the index knows
// exactly the messages that went in (not one turned away as a copy of a post already loaded).
TEST_F(HistoryPaging, AnOverlappingPageIntoALongHistoryKeepsOneOfEachInOrder)
{
    auto withPost = [](const QString &id, qint64 seq, const QString &post) {
        auto m = std::make_shared<model::Message>(message(id, seq));
        m->setPostChatId("ch");
        m->setPostId(post);
        return m;
    };
    MessageList held = page(1000, 5000);
    held.front() = withPost("m1000", 1000, "p1");
    app->history()->setList("a", held);
    ASSERT_TRUE(app->history()->containsId("a", "m3000")); // the index is built before the page comes
    app->history()->hideMsgLocally("a", "m996");

    MessageList older = page(995, 10); // m995..m1004: five of them are held
    older.push_front(withPost("m990", 990, "p1")); // the same post as m1000
    older.push_front(withPost("m989", 989, "p2"));
    // The merge alone: a list this long gives its newest rows back when a page comes through the history.
    app->history()->store().prependOlder("a", older);

    const MessageList *list = app->history()->list("a");
    QStringList front;
    for (size_t i = 0; i < 6; ++i)
        front << *(*list)[i]->id;
    EXPECT_EQ(front, (QStringList{"m989", "m995", "m997", "m998", "m999", "m1000"}));
    EXPECT_EQ(list->size(), 5005u);
    EXPECT_TRUE(app->history()->containsPost("a", "ch", "p2"));
    EXPECT_FALSE(app->history()->containsId("a", "m990")) << "turned away as a copy of p1";
    EXPECT_FALSE(app->history()->containsId("a", "m996")) << "hidden on this device";
    EXPECT_EQ(app->history()->findById("a", "m1000"), (*list)[5]) << "the held record stays the one found";
    expectIndexRight("an overlapping page");
}

} // namespace

namespace {

// A long history on the service and the open chat paged through it: its window, its tail and its gap.
class HistoryWindow : public AppStateTest
{
protected:
    static constexpr int kHistory = 3000;

    void SetUp() override
    {
        AppStateTest::SetUp();
        for (int seq = 1; seq <= kHistory; ++seq)
            backend.history["a"].push_back(message(QStringLiteral("m%1").arg(seq), seq));
        loadChats({chat("a")});
        open("a");
        drain();
    }

    void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void pageBackToTheStart()
    {
        for (int i = 0; i < 200 && app->history()->hasMoreHistory("a"); ++i) {
            auto task = app->history()->loadOlderMessages("a");
            drain();
        }
        ASSERT_FALSE(app->history()->hasMoreHistory("a"));
    }

    void pageForwardToTheEnd()
    {
        for (int i = 0; i < 200 && app->history()->hasNewerHistory("a"); ++i) {
            auto task = app->history()->loadNewerMessages("a");
            drain();
        }
        ASSERT_FALSE(app->history()->hasNewerHistory("a"));
    }

    // The shown rows: the list's first records, seqs rising, each message once.
    std::vector<qint64> shownSeqs()
    {
        const MessageList &rows = app->history()->model()->messages();
        const MessageList *list = app->history()->list("a");
        std::vector<qint64> seqs;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], (*list)[i]) << i;
            EXPECT_EQ(app->history()->model()->rowOf(rows[i].get()), int(i)) << i;
            seqs.push_back(rows[i]->seq);
        }
        return seqs;
    }

    static std::vector<qint64> range(qint64 from, qint64 to)
    {
        std::vector<qint64> out;
        for (qint64 s = from; s <= to; ++s)
            out.push_back(s);
        return out;
    }
};

TEST_F(HistoryWindow, PagedBackItKeepsAWindowAndTheNewestThenNewerPagesCloseTheGap)
{
    using state::HistoryState;
    pageBackToTheStart();
    const MessageList *list = app->history()->list("a");
    ASSERT_TRUE(app->history()->hasNewerHistory("a"));
    EXPECT_EQ(shownSeqs(), range(1, HistoryState::kWindowRows));
    // The newest page stays at the list's end, for the chat list's preview and the offline snapshot.
    ASSERT_EQ(list->size(), size_t(HistoryState::kWindowRows + HistoryState::kPageSize));
    EXPECT_EQ(list->back()->seq, kHistory);
    EXPECT_EQ((*list)[HistoryState::kWindowRows]->seq, kHistory - HistoryState::kPageSize + 1);
    EXPECT_TRUE(app->history()->containsId("a", QStringLiteral("m%1").arg(kHistory)));
    EXPECT_FALSE(app->history()->containsId("a", QStringLiteral("m1500"))) << "given back";
    app->history()->persistSnapshot("a");
    drain();
    ASSERT_EQ(snapshots.storedHistory["a"].size(), size_t(60));
    EXPECT_EQ(snapshots.storedHistory["a"].back().at("seq").get<qint64>(), kHistory);

    // Forward, some answers cut short by their size: every message once, in order, the tail joined, and the
    // window's oldest rows given back on the way.
    backend.answerCap = 25;
    pageForwardToTheEnd();
    EXPECT_EQ(shownSeqs(), range(kHistory - HistoryState::kWindowRows + 1, kHistory));
    EXPECT_EQ(list->size(), size_t(HistoryState::kWindowRows));
    EXPECT_TRUE(app->history()->containsId("a", QStringLiteral("m2500")));
    EXPECT_FALSE(app->history()->containsId("a", QStringLiteral("m1")));
    EXPECT_TRUE(app->history()->hasMoreHistory("a")) << "older pages bring them again";
    backend.answerCap = 0;
    pageBackToTheStart();
    EXPECT_EQ(shownSeqs(), range(1, HistoryState::kWindowRows));
}

TEST_F(HistoryWindow, NewerPagesStepOverDeletedRunsAndJoinTheTail)
{
    pageBackToTheStart();
    // Deleted on the service while the window stood away: runs longer than a page, one touching the tail.
    auto &all = backend.history["a"];
    std::erase_if(all,
        [](const model::Message &m) { return (m.seq > 1200 && m.seq <= 1400) || (m.seq > 2800 && m.seq <= 2940); });
    pageForwardToTheEnd();
    std::vector<qint64> want = range(1, 1200);
    for (qint64 s : range(1401, 2800))
        want.push_back(s);
    for (qint64 s : range(2941, kHistory))
        want.push_back(s);
    want.erase(want.begin(), want.end() - state::HistoryState::kWindowRows);
    EXPECT_EQ(shownSeqs(), want);
}

TEST_F(HistoryWindow, LiveMessagesGoToTheTailAndTheUsersOwnSendTakesTheListBackToTheNewest)
{
    pageBackToTheStart();
    const int shown = app->history()->model()->count();
    app->live()->ingestRemote("a", message(QStringLiteral("live"), kHistory + 1));
    drain();
    EXPECT_EQ(app->history()->model()->count(), shown) << "not shown in the window";
    EXPECT_EQ(app->history()->list("a")->back()->id, QStringLiteral("live"));
    EXPECT_TRUE(app->history()->hasNewerHistory("a"));

    backend.history["a"].push_back(message(QStringLiteral("live"), kHistory + 1));
    app->composer()->setDraft(QStringLiteral("hello"));
    app->composer()->send();
    drain();
    EXPECT_FALSE(app->history()->hasNewerHistory("a"));
    const std::vector<qint64> seqs = shownSeqs();
    ASSERT_FALSE(seqs.empty());
    EXPECT_EQ(app->history()->model()->messages().back()->text, QStringLiteral("hello"));
    EXPECT_EQ(seqs.front(), kHistory - 59) << "the window went for the newest page";
    EXPECT_LE(seqs.size(), 62u);
    EXPECT_TRUE(app->history()->hasMoreHistory("a"));
}

TEST_F(HistoryWindow, AJumpToAMessageOrADayPastTheWindowLooksFromTheNewest)
{
    pageBackToTheStart();
    // The newest message, in the tail: the window goes back to it.
    app->jumps()->jumpToReplyTarget(QStringLiteral("m%1").arg(kHistory));
    drain();
    EXPECT_FALSE(app->history()->hasNewerHistory("a"));
    EXPECT_GE(app->history()->model()->rowOf(app->history()->findById("a", QStringLiteral("m3000")).get()), 0);

    // A message in the middle: paged back to from the newest, with the window around it.
    pageBackToTheStart();
    app->jumps()->jumpToReplyTarget(QStringLiteral("m2000"));
    for (int i = 0; i < 100 && !app->history()->findById("a", QStringLiteral("m2000")); ++i)
        drain();
    const state::MessagePtr target = app->history()->findById("a", QStringLiteral("m2000"));
    ASSERT_TRUE(target);
    EXPECT_GE(app->history()->model()->rowOf(target.get()), 0);
    EXPECT_EQ(app->jumps()->jumpTarget(), QStringLiteral("m2000"));
}

} // namespace
