// Suggested posts through the real window and the local service: the channel's owner opens "Предложка" from the
// entry at the composer's right edge, the review dialog comes up over the window with what the service holds, and
// its close button takes it away. The labels sit inside their buttons with room on both sides.
#include "LocalAppHarness.h"

#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/stickers/StickerSends.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The room the drawn label leaves at the left and at the right inside `item`: the first and last columns with a
// pixel away from the button's own fill (read just inside its top edge, above the label).
std::pair<int, int> labelRoom(LocalApp &app, QQuickItem *item)
{
    const QImage shot = app.window()->grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect px(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr), qRound(r.height() * dpr));
    const QColor fill = shot.pixelColor(px.center().x(), px.top() + 3);
    int first = -1;
    int last = -1;
    for (int x = px.left() + 3; x < px.right() - 3; ++x)
        for (int y = px.top() + 4; y < px.bottom() - 4; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue())
                > 90) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    if (first < 0)
        return {-1, -1};
    return {int((first - px.left()) / dpr), int((px.right() - last) / dpr)};
}

} // namespace

TEST(SuggestionsLocal, TheOwnerOpensTheReviewFromTheEntryAndClosesIt)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kChannelChat));

    QQuickItem *entry = anna.find(QStringLiteral("suggestionEntry"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->isVisible(); }, 5000)) << "no entry for the owner";
    // At the composer's right edge, its label in the middle of it.
    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    ASSERT_TRUE(composer);
    const QRectF entryRect = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
    const QRectF composerRect = composer->mapRectToScene(QRectF(0, 0, composer->width(), composer->height()));
    EXPECT_NEAR(entryRect.right(), composerRect.right(), 1.5);
    EXPECT_LT(entryRect.bottom(), composerRect.top());
    QTest::qWait(200);
    const auto [left, right] = labelRoom(anna, entry);
    EXPECT_GE(left, 8) << "the label is drawn at the button's edge";
    EXPECT_NEAR(left, right, 4) << "the label is not centred";

    // A reader's suggestion waits in the review, with its two buttons.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(
        QCoro::waitFor(boris->client->chats().suggestPost(kChannelChat, QStringLiteral("Пост о встрече"))).ok());
    anna.click(entry);
    ASSERT_TRUE(anna.find(QStringLiteral("suggestionReview")));
    EXPECT_EQ(anna.appState().stickerSends()->suggestionDialog(), QStringLiteral("review"));
    QQuickItem *approve = anna.find(QStringLiteral("suggestionApprove"), 5000);
    QQuickItem *reject = anna.find(QStringLiteral("suggestionReject"), 0);
    ASSERT_TRUE(approve && reject);
    QTest::qWait(200);
    for (QQuickItem *button : {approve, reject}) {
        const auto [l, r] = labelRoom(anna, button);
        EXPECT_GE(l, 10) << button->objectName().toStdString() << ": no room before the label";
        EXPECT_NEAR(l, r, 4) << button->objectName().toStdString() << ": the label is not centred";
    }
    // Rejected, the list the service answers with is empty.
    anna.click(reject);
    QQuickItem *note = anna.find(QStringLiteral("suggestionReviewNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return note->property("text").toString() == QStringLiteral("Нет предложенных постов"); }, 5000));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("suggestionClose")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("suggestionReview"), 0); }, 3000));
    EXPECT_TRUE(anna.appState().stickerSends()->suggestionDialog().isEmpty());
}
