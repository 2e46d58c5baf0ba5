// A channel post's comment thread in the wide window against the local service: Boris opens the seeded post's
// comments from its bar, the list shows the post and its comments only (not the rest of the discussion group),
// with "Начало обсуждения" under the post and the post quoted above each comment, and his comment goes to the service
// as one of the thread; the header's way back takes him to the channel.
#include "LocalAppHarness.h"

#include "localservice/Seed.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/messages/DiscussionState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

const QString kDiscussion = QString::fromLatin1(localservice::seedchats::kDiscussion);

QRectF sceneBox(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Pixels in `box` far from the colour drawn at `groundAt` (the pill's own ground).
int inkIn(LocalApp &app, const QRectF &box, QPointF groundAt)
{
    const QImage shot = app.window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const QColor ground = shot.pixelColor((groundAt * ratio).toPoint());
    const QRect area = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & shot.rect();
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            inked += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue())
                > 60;
        }
    return inked;
}

} // namespace

TEST(CommentThreadsLocal, ThePostsThreadShowsOnlyItsCommentsUnderItsStartAndTakesANewOne)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    QString postId;
    for (const model::Message &m : borisClient->history(kChannelChat, 0, 5).messages)
        if (m.text.value_or(QString()).endsWith(QStringLiteral("(#%1)").arg(localservice::seedchats::kCommentedPost)))
            postId = *m.id;
    ASSERT_FALSE(postId.isEmpty()) << "the seed's commented post is gone";

    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kChannelChat));
    QQuickItem *post = boris.find(QStringLiteral("messageRow_") + postId);
    ASSERT_TRUE(post);
    QQuickItem *bar = findItem(post, QStringLiteral("commentsBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->property("label").toString(), QStringLiteral("3 комментария"));
    boris.click(bar);

    ASSERT_TRUE(QTest::qWaitFor([&] { return boris.appState().nav()->active() == kDiscussion; }, 10000));
    const QString rootId = boris.appState().discussion()->openThreadRootId();
    ASSERT_FALSE(rootId.isEmpty());
    QQuickItem *list = boris.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    // The post's copy and the three comments: the group's word of welcome stays out of the thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 4; }, 10000))
        << "the list shows " << list->property("count").toInt() << " rows";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return shownCaption(boris, QStringLiteral("Отличная новость!"))
                && shownCaption(boris, QStringLiteral("Уже готовим, следите за каналом"));
        },
        5000));
    EXPECT_FALSE(shownCaption(boris, QStringLiteral("Здесь обсуждаем посты канала")));

    // The header is the thread's: its name and count, no chat buttons.
    QQuickItem *threadTitle = boris.find(QStringLiteral("headerThreadTitle"));
    ASSERT_TRUE(threadTitle);
    EXPECT_EQ(threadTitle->property("text").toString(), QStringLiteral("Обсуждение"));
    QQuickItem *threadCount = boris.find(QStringLiteral("headerThreadCount"));
    ASSERT_TRUE(threadCount);
    EXPECT_EQ(threadCount->property("text").toString(), QStringLiteral("3 комментария"));
    EXPECT_FALSE(boris.find(QStringLiteral("headerSearch"), 0));

    // The start of the discussion sits under the post, above the first comment, and is drawn.
    QQuickItem *start = boris.find(QStringLiteral("startOfDiscussion"));
    ASSERT_TRUE(start);
    QQuickItem *startText = findItem(start, QStringLiteral("startOfDiscussionText"));
    ASSERT_TRUE(startText);
    EXPECT_EQ(startText->property("text").toString(), QStringLiteral("Начало обсуждения"));
    QQuickItem *rootRow = boris.find(QStringLiteral("messageRow_") + rootId);
    ASSERT_TRUE(rootRow);
    QQuickItem *rootBubble = findItem(rootRow, QStringLiteral("bubble"));
    ASSERT_TRUE(rootBubble);
    // Once the rows have risen into place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sceneBox(start).top() >= sceneBox(rootBubble).bottom() - 0.5; }, 3000))
        << "the start overlaps the post";
    const auto rows = boris.appState().history()->model()->messages();
    QString firstComment;
    for (const auto &m : rows)
        if (m->threadRootId() == rootId && m->id && firstComment.isEmpty())
            firstComment = *m->id;
    QQuickItem *commentRow = boris.find(QStringLiteral("messageRow_") + firstComment);
    ASSERT_TRUE(commentRow);
    QQuickItem *commentBubble = findItem(commentRow, QStringLiteral("bubble"));
    ASSERT_TRUE(commentBubble);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sceneBox(start).bottom() <= sceneBox(commentBubble).top() + 0.5; }, 3000))
        << "the start is not above the first comment";
    // A comment shows the post it belongs to as its quote, drawn, as one typed here carries it.
    QQuickItem *quote = findItem(commentRow, QStringLiteral("replyQuote"));
    ASSERT_TRUE(quote) << "a comment of the thread shows no quote of its post";
    QQuickItem *quoteText = findItem(quote, QStringLiteral("replyQuoteText"));
    ASSERT_TRUE(quoteText);
    QString postText;
    for (const auto &m : rows)
        if (m->id == rootId)
            postText = m->text.value_or(QString());
    EXPECT_TRUE(postText.startsWith(quoteText->property("text").toString().left(12)))
        << quoteText->property("text").toString().toStdString();
    EXPECT_FALSE(quote->property("name").toString().isEmpty());
    EXPECT_GT(inkIn(boris, sceneBox(quoteText), sceneBox(quote).topLeft() + QPointF(6, 3)), 30);

    const QRectF textBox = sceneBox(startText);
    EXPECT_GT(inkIn(boris, textBox, QPointF(textBox.left() - 6, textBox.center().y())), 30)
        << "the pill's words are not drawn";

    // A comment typed in the thread goes to the service as one of it and shows as its fifth row.
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("composerField")));
    boris.type(QStringLiteral("Спасибо за новости"));
    QTest::keyClick(boris.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto thread = QCoro::waitFor(borisClient->client->chats().getThread(kDiscussion, rootId));
            return thread.ok()
                && std::any_of(thread.value->messages.begin(), thread.value->messages.end(), [&](const auto &m) {
                       return m.text == QStringLiteral("Спасибо за новости") && m.threadRootId() == rootId;
                   });
        },
        10000))
        << "the service did not get the comment in the thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 5; }, 5000));
    EXPECT_TRUE(shownCaption(boris, QStringLiteral("Спасибо за новости")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return threadCount->property("text").toString() == QStringLiteral("4 комментария"); }, 5000));

    // Back to the channel: its posts again, the chat's own header.
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("headerThreadBack")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boris.appState().nav()->active() == kChannelChat; }, 5000));
    EXPECT_TRUE(boris.appState().discussion()->openThreadRootId().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() > 4; }, 5000));
    QQuickItem *name = boris.find(QStringLiteral("headerName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Новости Zelmor"));
    EXPECT_FALSE(boris.find(QStringLiteral("headerThreadTitle"), 0));
}
