// The profile dialog's rules: item menu placement, QR code drawing and payloads, chat info page routing,
// the heading and the track line.
#include "features/profile/ChatInfoModel.h"
#include "features/profile/MiniWindowView.h"
#include "features/profile/ProfileCard.h"
#include "features/profile/ProfileQrItem.h"
#include "state/profiles/ProfileState.h"

#include <QColor>
#include <gtest/gtest.h>

using profile::ChatInfoModel;
using profile::ProfileCard;
using profile::ProfileQrItem;

TEST(ProfileItemMenu, PlacementAndSize)
{
    const struct
    {
        double x, y;
        int entries;
        QPointF at;
    } cases[] = {
        {100, 100, 3, {100, 100}}, {900, 100, 4, {670, 100}}, // 100 from the right edge: opens to the left
        {100, 750, 3, {100, 750 - 126}}, // 50 above the bottom: opens above (126 high with 3 entries)
        {100, 750, 4, {100, 750 - 164}}, // 164 with 4
        {2, 2, 3, {8, 8}}, // kept 8 inside
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProfileCard::menuPosition(c.x, c.y, 1000, 800, c.entries), c.at) << c.x << "," << c.y;
    // Too small a window: the menu starts 8 from the top-left corner, its first entries reachable.
    EXPECT_EQ(ProfileCard::menuPosition(100, 50, 200, 100, 4), QPointF(8, 8));
}

TEST(ProfileQr, PayloadsAndDrawing)
{
    const QString web = state::ProfileState::profileLink(QStringLiteral("@alice"), QStringLiteral("u1"));
    EXPECT_TRUE(web.startsWith(QLatin1String("https://")) && web.endsWith(QLatin1String("/alice")))
        << web.toStdString();
    EXPECT_EQ(state::ProfileState::profileLink(QStringLiteral("alice"), QStringLiteral("u1")), web);
    EXPECT_EQ(state::ProfileState::profileLink(QString(), QStringLiteral("u7")), QStringLiteral("talvik://user/u7"));

    int width = 0;
    const std::vector<bool> dark = ProfileQrItem::encode(web, &width);
    ASSERT_GT(width, 20);
    EXPECT_TRUE(dark[0]); // no quiet zone: the first module is a finder pattern's corner
    const QColor from(0xFB, 0x71, 0x85), to(0xF4, 0x3F, 0x5E);
    const QImage image = ProfileQrItem::render(web, 216, from, to);
    ASSERT_EQ(image.size(), QSize(216, 216));
    const double m = 216.0 / width;
    // The eyes are rings: the ring is drawn, the gap inside it is clear, the centre is drawn.
    EXPECT_GT(qAlpha(image.pixel(int(3.5 * m), int(0.5 * m))), 200);
    EXPECT_EQ(qAlpha(image.pixel(int(3.5 * m), int(1.6 * m))), 0);
    EXPECT_GT(qAlpha(image.pixel(int(3.5 * m), int(3.5 * m))), 200);
    // Drawn modules take the gradient: pink near the top-left eye.
    const QColor eye = QColor::fromRgba(image.pixel(int(3.5 * m), int(3.5 * m)));
    EXPECT_NEAR(eye.red(), from.red(), 12);
    EXPECT_NEAR(eye.green(), from.green(), 16);
    EXPECT_EQ(ProfileQrItem::encode(QString(), &width).size(), 0u);
}

TEST(ChatInfoRouting, PagesByName)
{
    const struct
    {
        const char *name;
        const char *page;
    } cases[] = {{"members", "members"}, {"admins", "members"}, {"adminEdit", "adminEdit"}, {"editInfo", "editInfo"},
        {"addMembers", "addMembers"}, {"invites", "invites"}, {"chatSettings", "chatSettings"},
        {"permissions", "permissions"}, {"restrict", "restrict"}, {"banned", "banned"}, {"recent", "recent"},
        {"info", "info"}, {"Members", "info"}, {"", "info"}, {"nonsense", "info"}};
    for (const auto &c : cases)
        EXPECT_EQ(ChatInfoModel::pageFor(QString::fromLatin1(c.name)), QString::fromLatin1(c.page)) << c.name;
}

TEST(ProfileCardRules, HeadingAndTrack)
{
    EXPECT_EQ(ProfileCard::headingFor(true, QStringLiteral("Anna")), QStringLiteral("Мои материалы"));
    EXPECT_EQ(ProfileCard::headingFor(false, QStringLiteral("Boris Petrov")), QStringLiteral("Общее с Boris"));
    EXPECT_EQ(ProfileCard::headingFor(false, QString()), QStringLiteral("Общее с "));
    const auto [url, title] = ProfileCard::splitTrack(QStringLiteral("https://x/a.mp3\nSong\nmore"));
    EXPECT_EQ(url, QStringLiteral("https://x/a.mp3"));
    EXPECT_EQ(title, QStringLiteral("Song\nmore"));
    EXPECT_EQ(ProfileCard::splitTrack(QStringLiteral("https://x/b.mp3")).second, QString());
}

TEST(MiniWindowPanel, BubbleTexts)
{
    const auto text = [](std::optional<QString> t, bool photo, bool voice) {
        model::Message m;
        m.text = std::move(t);
        m.photo = photo;
        if (voice)
            m.voice = model::VoiceData{};
        return profile::miniBubbleText(m);
    };
    EXPECT_EQ(text(QStringLiteral("вид"), true, false), QStringLiteral("📷 вид"));
    EXPECT_EQ(text(std::nullopt, true, false), QStringLiteral("📷 Фото"));
    EXPECT_EQ(text(std::nullopt, true, true), QStringLiteral("🎤 Голосовое сообщение")) << "the voice note first";
    EXPECT_EQ(text(QStringLiteral("привет"), false, false), QStringLiteral("привет"));
    EXPECT_EQ(text(std::nullopt, false, false), QString()) << "no bubble";
}
