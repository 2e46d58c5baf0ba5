// Suggested posts through the real window and the local service: the channel's owner opens "Предложка" from the
// entry above the composer, the review dialog comes up over the window with what the service holds (nothing
// in the seed), and its close button takes it away.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/stickers/StickerSends.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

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
    anna.click(entry);
    ASSERT_TRUE(anna.find(QStringLiteral("suggestionReview")));
    EXPECT_EQ(anna.appState().stickerSends()->suggestionDialog(), QStringLiteral("review"));
    // The list the service answered with: empty in the seed.
    QQuickItem *note = anna.find(QStringLiteral("suggestionReviewNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return note->property("text").toString() == QStringLiteral("Нет предложенных постов"); }, 5000));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("suggestionClose")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("suggestionReview"), 0); }, 3000));
    EXPECT_TRUE(anna.appState().stickerSends()->suggestionDialog().isEmpty());
}
