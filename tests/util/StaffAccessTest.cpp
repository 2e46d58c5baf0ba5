/*
 * Checks the helpers that turn staff permission masks into presets, labels and a seniority
 * verdict, along with the default rights of chat admins. Masks are sums of single bits held in 64
 * bits, so several cases set bits above 32 that a narrowing to int would lose.
 */
#include "util/StaffAccess.h"
#include "util/ChatRights.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace util;

namespace {

TEST(StaffAccess, Presets)
{
    // 15 is the four lowest bits and 255 the eight lowest. Names are case-sensitive, and an
    // unknown one grants nothing.
    EXPECT_EQ(staffPresetMask(QStringLiteral("watch")), 1);
    EXPECT_EQ(staffPresetMask(QStringLiteral("duty")), 15);
    EXPECT_EQ(staffPresetMask(QStringLiteral("senior")), 255);
    EXPECT_EQ(staffPresetMask(QStringLiteral("Senior")), 0);
    EXPECT_EQ(staffPresetMask(QString()), 0);
    ASSERT_EQ(staffCaps().size(), 10);
    EXPECT_EQ(staffCaps().last().bit, 512);
}

TEST(StaffAccess, ChangeLabels)
{
    const qint64 high = qint64(1) << 40; // masks are 64-bit on the wire
    // Access counts as removed when any non-zero mask drops to 0, even one made of unknown bits;
    // cut to 32 bits, 1 << 32 would look like no change. Otherwise only known bits are named,
    // gains before losses: from 1 to 6, bits 2 and 4 are gained and 1 is lost.
    const std::tuple<qint64, qint64, QString> cases[] = {
        {high, 0, QStringLiteral("Доступ снят")},
        {qint64(1) << 32, 0, QStringLiteral("Доступ снят")},
        {0, high, QStringLiteral("Без изменений")},
        {high | 1, high | 2, QStringLiteral("+ Контекст  \u2212 Очередь")},
        {0, 0, QStringLiteral("Без изменений")},
        {3, 0, QStringLiteral("Доступ снят")},
        {1024, 0, QStringLiteral("Доступ снят")},
        {0, 1024, QStringLiteral("Без изменений")},
        {1, 6, QStringLiteral("+ Контекст, Скрыть  \u2212 Очередь")},
        {0, 512, QStringLiteral("+ Досье")},
        {255, 15, QStringLiteral("\u2212 Ограничение, Бан аккаунта, Чаты, Журнал")},
    };
    for (const auto &[before, after, label] : cases)
        EXPECT_EQ(staffChangeLabel(before, after), label) << before << " -> " << after;
}

TEST(StaffAccess, LabelsTimesAndSeniority)
{
    EXPECT_EQ(staffActionLabel(QStringLiteral("ban")), QStringLiteral("Блокировка"));
    // A code without a label is shown as it is.
    EXPECT_EQ(staffActionLabel(QStringLiteral("mute")), QStringLiteral("mute"));
    EXPECT_EQ(staffCategoryLabel(QStringLiteral("impersonation")), QStringLiteral("Чужой аккаунт"));
    EXPECT_EQ(staffCategoryLabel(QStringLiteral("x")), QStringLiteral("x"));

    EXPECT_EQ(formatGrantTime(0), QString());
    EXPECT_EQ(formatGrantTime(-5), QString());
    // Built and formatted in local time, so the result does not depend on the machine's time zone.
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 7));
    EXPECT_EQ(formatGrantTime(local.toMSecsSinceEpoch()), QStringLiteral("05.03 09:07"));
    formatGrantTime(std::numeric_limits<qint64>::max()); // far outside the calendar: no crash

    EXPECT_FALSE(staffIsSenior(false, 15));
    EXPECT_TRUE(staffIsSenior(false, 16));
    EXPECT_TRUE(staffIsSenior(false, 128));
    EXPECT_TRUE(staffIsSenior(true, 0));
    // Seniority depends on particular bits, not on the size of the number: 1 << 40 is far above 16
    // and still does not count.
    EXPECT_FALSE(staffIsSenior(false, qint64(1) << 40));
    EXPECT_TRUE(staffIsSenior(false, (qint64(1) << 40) | 16));
}

TEST(ChatRights, DefaultAdminRights)
{
    // 211 is 128 + 64 + 16 + 2 + 1, and 31 is the five lowest bits. An empty kind is treated like
    // a group.
    EXPECT_EQ(defaultAdminRights(QStringLiteral("channel")), 211);
    EXPECT_EQ(defaultAdminRights(QStringLiteral("group")), 31);
    EXPECT_EQ(defaultAdminRights(QString()), 31);
    EXPECT_EQ(defaultAdminRights(QStringLiteral("channel")) & int(ChannelAdminRight::AppointAdmins), 0);
}

} // namespace
