/*
 * Checks that a proxy which follows its source row by row ends with the same rows as one filled
 * from nothing. Seeded random numbers make small chat lists, and a chain of four proxies filters
 * and sorts them. The first two tests change the source model and compare the long-lived chain
 * with one just built over the same source. The others cover what readers see while the source
 * resets and what is left once it is destroyed. A chain holds the source model by plain pointer,
 * so the model has to be created first and outlive it.
 */
#include "state/chatlist/ChatRowsProxy.h"
#include "state/stores/ChatListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>
#include <random>

namespace {

using Role = state::ChatListModel::Role;

// The chat list's chain in small: the listed rows (not archived, not placed elsewhere) → pins first, then
// newest → those whose name matches, and the archive beside them.
struct Chain
{
    // The roles given to each proxy are those its rule reads, here the archived flag and the
    // placement. Members are destroyed in reverse order, so a proxy goes before the one it reads
    // from.
    state::ChatRowsProxy listed{{Role::ArchivedRole, Role::PlacementRole}};
    state::ChatRowsProxy ordered{{Role::PinRole, Role::PinRankRole, Role::TimeUnixRole}};
    state::ChatRowsProxy named{{Role::NameRole}};
    state::ChatRowsProxy archived{{Role::ArchivedRole}};

    explicit Chain(state::ChatListModel *root)
    {
        listed.setAccept([root](const model::Chat &c) {
            return !c.archived && root->placement(c.id) == state::ChatListModel::Placement::List;
        });
        listed.setSource(root);
        // Pins come first, two pins compare by rank, and equal ranks or two unpinned chats compare
        // by time, newest first. For equal times the result is false both ways, which leaves the
        // tie to the source's order.
        ordered.setOrder([root](const model::Chat &a, const model::Chat &b) {
            if (a.pin != b.pin)
                return a.pin;
            if (a.pin && root->pinRank(a.id) != root->pinRank(b.id))
                return root->pinRank(a.id) < root->pinRank(b.id);
            return a.timeUnix > b.timeUnix;
        });
        ordered.setSource(&listed);
        // Names run from n0 to n29, so this keeps n1, n10 to n19 and n21, 12 of the 30.
        named.setAccept([](const model::Chat &c) { return c.name.contains(QLatin1Char('1')); });
        named.setSource(&ordered);
        archived.setAccept([](const model::Chat &c) { return c.archived; });
        // Reads from root because the rule of listed has already dropped the archived rows.
        archived.setSource(root);
    }

    std::vector<state::ChatRowsProxy *> all() { return {&listed, &ordered, &named, &archived}; }
};

QStringList ids(const state::ChatRows &rows)
{
    QStringList out;
    for (int i = 0; i < rows.count(); ++i)
        out << rows.chatAt(i).id;
    return out;
}

model::Chat chat(int n, std::mt19937 &rng)
{
    model::Chat c;
    c.id = QStringLiteral("c%1").arg(n);
    c.name = QStringLiteral("n%1").arg(rng() % 30);
    // Few distinct times, so ties (broken by the source's order) are common.
    c.timeUnix = qint64(rng() % 6);
    c.pin = rng() % 7 == 0;
    c.archived = rng() % 9 == 0;
    return c;
}

// Random row changes of every kind on the source; after each, every proxy of the chain must hold exactly the
// rows, in exactly the order, of a chain built from scratch over the same source, and find each by id.
TEST(ChatRowsProxy, RowByRowUpdatesMatchAFullRebuild)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        state::ChatListModel root;
        // Goes up with every chat made, so an inserted chat never reuses an id, not even that of a
        // removed one.
        int next = 0;
        std::vector<model::Chat> start;
        for (; next < 40; ++next)
            start.push_back(chat(next, rng));
        root.setChats(start);
        Chain chain(&root);
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        for (auto *proxy : chain.all())
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                proxy, QAbstractItemModelTester::FailureReportingMode::Fatal));
        QSignalSpy resets(&chain.ordered, &QAbstractItemModel::modelReset);

        for (int step = 0; step < 400; ++step) {
            const int n = root.count();
            // The test of n avoids a remainder by zero; an empty list gives an empty id instead.
            const QString some = n ? root.chatAt(int(rng() % unsigned(n))).id : QString();
            QString what;
            switch (rng() % 11) {
            case 0:
                what = QStringLiteral("time");
                root.modifyChat(some, [&](model::Chat &c) { c.timeUnix = qint64(rng() % 6); });
                break;
            case 1:
                what = QStringLiteral("new message");
                // Later than any time so far: random times end at 5, and step 0 already gives 6.
                // The new time and the move to the front are two separate changes for the proxies
                // to follow.
                root.modifyChat(some, [&](model::Chat &c) { c.timeUnix = 6 + step; });
                root.moveToFront(some);
                break;
            case 2:
                what = QStringLiteral("pin");
                root.modifyChat(some, [](model::Chat &c) { c.pin = !c.pin; });
                break;
            case 3:
                what = QStringLiteral("name");
                root.modifyChat(some, [&](model::Chat &c) { c.name = QStringLiteral("n%1").arg(rng() % 30); });
                break;
            case 4:
                what = QStringLiteral("archive");
                root.modifyChat(some, [](model::Chat &c) { c.archived = !c.archived; });
                break;
            case 5:
                what = QStringLiteral("unread, no key");
                // No rule in the chain reads unread, so no row may appear, vanish or move.
                root.modifyChat(some, [](model::Chat &c) { ++c.unread; });
                break;
            case 6:
                what = QStringLiteral("move to front");
                // Changes no value, only the source's order, so ordered may still have to move the
                // row among chats of equal rank and time.
                root.moveToFront(some);
                break;
            case 7:
                what = QStringLiteral("insert");
                root.insertFront(chat(next++, rng));
                break;
            case 8:
                what = QStringLiteral("remove");
                root.removeChat(some);
                break;
            case 9: {
                what = QStringLiteral("pin order");
                QStringList order;
                // About half of the pins are put in the order and the rest stay pinned without a
                // place in it, so both kinds meet in ordered.
                for (int i = 0; i < n; ++i)
                    if (root.chatAt(i).pin && rng() % 2)
                        order << root.chatAt(i).id;
                std::shuffle(order.begin(), order.end(), rng);
                root.setPinOrder(order);
                break;
            }
            default: {
                what = QStringLiteral("placement");
                QSet<QString> archived, deleted;
                for (int i = 0; i < n; ++i) {
                    if (rng() % 12 == 0)
                        archived.insert(root.chatAt(i).id);
                    else if (rng() % 15 == 0)
                        deleted.insert(root.chatAt(i).id);
                }
                root.setPlacement(archived, deleted);
                break;
            }
            }
            SCOPED_TRACE(QStringLiteral("step %1: %2 %3").arg(step).arg(what, some).toStdString());
            Chain fresh(&root);
            const auto built = fresh.all();
            const auto kept = chain.all();
            for (size_t p = 0; p < kept.size(); ++p) {
                ASSERT_EQ(ids(*kept[p]), ids(*built[p])) << "proxy " << p;
                // rowOf() has to undo chatAt() on every row, which an id lookup left behind by a
                // move would not.
                for (int row = 0; row < kept[p]->count(); ++row)
                    ASSERT_EQ(kept[p]->rowOf(kept[p]->chatAt(row).id), row) << "proxy " << p;
            }
            ASSERT_EQ(chain.ordered.rowOf(QStringLiteral("none")), -1);
        }
        EXPECT_EQ(resets.count(), 0);
    }
}

// The rule changes and a new source list: the full walk, still as row operations, to the same rows.
TEST(ChatRowsProxy, RuleChangesAndNewListsEndInTheRebuiltRows)
{
    std::mt19937 rng(9);
    state::ChatListModel root;
    std::vector<model::Chat> start;
    for (int i = 0; i < 60; ++i)
        start.push_back(chat(i, rng));
    root.setChats(start);
    Chain chain(&root);
    QAbstractItemModelTester tester(&chain.named, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&chain.named, &QAbstractItemModel::modelReset);

    for (int round = 0; round < 20; ++round) {
        const int digit = int(rng() % 10);
        // digit is captured by value because the proxy keeps the rule after this round's variables
        // are gone.
        const auto accept = [digit](const model::Chat &c) { return c.name.contains(QString::number(digit)); };
        chain.named.setAccept(accept);
        std::vector<model::Chat> next;
        for (int i = 0; i < 60; ++i)
            if (rng() % 4)
                next.push_back(chat(int(rng() % 90), rng));
        // About 45 ids drawn from 90 can repeat, and unique() drops only neighbours, so the list
        // is sorted by id first. The shuffle afterwards gives back a random order, on which ties
        // depend.
        std::sort(next.begin(), next.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        next.erase(std::unique(next.begin(), next.end(), [](const auto &a, const auto &b) { return a.id == b.id; }),
            next.end());
        std::shuffle(next.begin(), next.end(), rng);
        root.setChats(next);

        Chain fresh(&root);
        fresh.named.setAccept(accept);
        ASSERT_EQ(ids(chain.named), ids(fresh.named));
        ASSERT_EQ(ids(chain.ordered), ids(fresh.ordered));
    }
    // Counted before clear(), so whatever that does to the proxies stays out of the count.
    EXPECT_EQ(resets.count(), 0);

    root.clear();
    EXPECT_EQ(chain.named.count(), 0);
    EXPECT_EQ(chain.archived.count(), 0);
}

} // namespace

// Whoever hears the source's reset before the proxies do (a view reading one proxy on a signal of another)
// finds rows that are either already rebuilt or empty, never old row numbers into the emptied source.
TEST(ChatRowsProxy, ReadersDuringASourceResetNeverSeeOldRows)
{
    state::ChatListModel root;
    std::mt19937 rng(11);
    std::vector<model::Chat> start;
    for (int n = 0; n < 30; ++n)
        start.push_back(chat(n, rng));
    root.setChats(start);
    bool stale = false;
    std::unique_ptr<Chain> chain;
    const auto readAll = [&] {
        // Once the source is empty, any row still read from a proxy has an id the source no longer
        // finds, and one such row is enough to set the flag for good.
        for (state::ChatRowsProxy *rows : chain->all())
            for (int i = 0; i < rows->count(); ++i)
                stale = stale || root.rowOf(rows->chatAt(i).id) < 0;
    };
    // Qt calls slots in the order they were connected, so this reader must be connected before the
    // chain exists to hear the reset ahead of the proxies. chain is still null here, so the source
    // must not reset until it is built.
    QObject::connect(&root, &QAbstractItemModel::modelReset, readAll);
    chain = std::make_unique<Chain>(&root);
    // And one heard after the first proxy's reset, before the ones behind it.
    QObject::connect(&chain->listed, &QAbstractItemModel::modelReset, readAll);
    // Without rows at this point the check would pass with nothing to read.
    ASSERT_GT(chain->named.count(), 0);
    root.clear();
    EXPECT_FALSE(stale);
    for (state::ChatRowsProxy *rows : chain->all())
        EXPECT_EQ(rows->count(), 0);
    root.setChats(start);
    EXPECT_GT(chain->named.count(), 0);
}

// A source that goes away first (the state of a session that ended under a kept view) empties the proxy in one
// reset instead of leaving rows that point into it.
TEST(ChatRowsProxy, ASourceDestroyedFirstLeavesItEmpty)
{
    auto root = std::make_unique<state::ChatListModel>();
    std::mt19937 rng(7);
    std::vector<model::Chat> start;
    for (int n = 0; n < 5; ++n)
        start.push_back(chat(n, rng));
    root->setChats(start);
    state::ChatRowsProxy rows{{Role::NameRole}};
    rows.setSource(root.get());
    ASSERT_GT(rows.count(), 0);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    root.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count(), 0);
    // The id lookup has to be emptied along with the rows, and a read of row 0 must give an
    // invalid value instead of reaching into the destroyed source.
    EXPECT_EQ(rows.rowOf(QStringLiteral("c0")), -1);
    EXPECT_FALSE(rows.data(rows.index(0), Role::NameRole).isValid());
}
