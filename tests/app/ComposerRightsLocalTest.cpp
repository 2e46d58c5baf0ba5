// Who may post, in the real window against the local service: a channel's reader gets the admins-only notice
// in place of the composer and suggests a post from it, and the service refuses his post all the same; a group
// member restricted while the chat is open sees the composer give way to the restriction's notice, and gets
// the field back once the restriction is lifted.
#include "LocalAppHarness.h"

#include "services/AdminOperations.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/stickers/StickerSends.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

const QString kGroup = QStringLiteral("g4"); // "Общий чат": Anna owns it, Boris and Vera are members

// Whether the composer's text field is shown anywhere in the window.
bool fieldShown(const LocalApp &app)
{
    return app.findWhere([](QQuickItem *item) {
        return item->objectName() == QLatin1String("composerField") && item->isVisible();
    }) != nullptr;
}

// The notice as the window draws it: its text, and ink in its box (pixels far from the card's ground).
struct DrawnNotice
{
    QString text;
    int inked = 0;
};

DrawnNotice drawnNotice(LocalApp &app)
{
    QQuickItem *card = app.find(QStringLiteral("postNotice"), 0);
    QQuickItem *text = app.find(QStringLiteral("postNoticeText"), 0);
    if (!card || !text)
        return {};
    const QImage shot = app.window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    const QRect area = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & shot.rect();
    // The card's ground as drawn, in its padding above the text.
    const QPointF groundAt = card->mapToScene(QPointF(card->width() / 2, 7)) * ratio;
    const QColor ground = shot.pixelColor(groundAt.toPoint());
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            inked += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue())
                > 60;
        }
    return {text->property("text").toString(), inked};
}

} // namespace

TEST(ComposerRightsLocal, AChannelReaderSuggestsAPostFromTheNoticeAndTheServiceRefusesHisPost)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kChannelChat));

    ASSERT_TRUE(QTest::qWaitFor([&] { return boris.find(QStringLiteral("postNotice"), 0); }, 5000))
        << "the reader got the composer";
    const DrawnNotice notice = drawnNotice(boris);
    EXPECT_EQ(notice.text, QStringLiteral("Только администраторы могут публиковать"));
    EXPECT_GT(notice.inked, 30) << "the notice is not drawn";
    EXPECT_FALSE(fieldShown(boris));
    EXPECT_FALSE(boris.find(QStringLiteral("suggestionEntry"), 0)) << "the review of suggestions is the admins'";

    // The suggestion goes from the notice's button through the dialog to the service.
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("suggestPostButton")));
    ASSERT_TRUE(boris.find(QStringLiteral("suggestPostDialog")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("suggestPostField")));
    const QString suggestion = QStringLiteral("Расскажите о новых темах подробнее");
    boris.type(suggestion);
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("suggestPostSend")));
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto listed = QCoro::waitFor(anna->client->chats().listSuggestions(kChannelChat));
            return listed.ok()
                && std::any_of(listed.value->begin(), listed.value->end(),
                    [&](const model::SuggestionPost &p) { return p.text == suggestion; });
        },
        10000))
        << "the service did not get the suggestion";

    // A post forged past the window is refused by the service and never reaches the channel.
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    const auto forged = QCoro::waitFor(borisClient->client->chats().sendText(kChannelChat, QStringLiteral("Мой пост")));
    EXPECT_EQ(forged.status, services::Status::PermissionDenied);
    const auto posts = anna->history(kChannelChat, 0, 5).messages;
    EXPECT_TRUE(std::none_of(
        posts.begin(), posts.end(), [](const model::Message &m) { return m.text == QStringLiteral("Мой пост"); }));
}

TEST(ComposerRightsLocal, ARestrictionTakesTheFieldAwayWithItsNoticeAndTheLiftBringsItBack)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kGroup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fieldShown(boris); }, 5000));
    EXPECT_FALSE(boris.find(QStringLiteral("postNotice"), 0));

    // Anna restricts him for a day while the chat is open.
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 86'400'000;
    ASSERT_TRUE(QCoro::waitFor(anna->client->admin().restrictMember(kGroup, QStringLiteral("u2"), 0, until)).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return boris.find(QStringLiteral("postNotice"), 0); }, 10000))
        << "the restriction did not reach the composer";
    const DrawnNotice notice = drawnNotice(boris);
    EXPECT_EQ(notice.text, QStringLiteral("Вы ограничены в этой группе"));
    EXPECT_GT(notice.inked, 30) << "the notice is not drawn";
    EXPECT_FALSE(fieldShown(boris));
    EXPECT_FALSE(boris.find(QStringLiteral("suggestPostButton"), 0)) << "suggesting is a channel's";

    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    const auto forged = QCoro::waitFor(borisClient->client->chats().sendText(kGroup, QStringLiteral("Можно?")));
    EXPECT_EQ(forged.status, services::Status::PermissionDenied) << "the service let a restricted member post";

    ASSERT_TRUE(QCoro::waitFor(anna->client->admin().restrictMember(kGroup, QStringLiteral("u2"), 0, 0, true)).ok());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fieldShown(boris) && !boris.find(QStringLiteral("postNotice"), 0); }, 10000))
        << "the lifted restriction left the notice";
}
