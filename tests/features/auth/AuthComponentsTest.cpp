// The drawn parts of the sign-in screens: the avatar picker's look, the spinner arc, the wavy underline, the
// animations, the icon font, and the external-link filter of the auth screens.
#include "features/auth/AuthText.h"
#include "features/auth/IconFont.h"
#include "features/auth/LottieItem.h"
#include "features/auth/SignInSession.h"
#include "features/auth/SpinArc.h"
#include "features/auth/WavyUnderline.h"

#include <QFontDatabase>
#include <QRawFont>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace auth;

TEST(AuthComponents, AvatarGradientAndInitialTable)
{
    // h = h × 31 + c over the UTF-16 code units, mod 2^31, then mod 10.
    struct Case
    {
        QString name;
        int entry;
        QString initial;
    };
    const Case cases[] = {
        {QString(), 0, QStringLiteral("?")},
        {QStringLiteral("A"), 5, QStringLiteral("A")},
        {QStringLiteral("anna"), int(((((97LL * 31 + 110) * 31 + 110) * 31 + 97) % 2147483648LL) % 10),
            QStringLiteral("A")},
        {QStringLiteral("ёж"), int(((0x451LL * 31 + 0x436) % 2147483648LL) % 10), QStringLiteral("Ё")},
        {QStringLiteral("😀x"), int(((((0xD83DLL * 31) + 0xDE00) * 31 + 'x') % 2147483648LL) % 10), QStringLiteral("😀")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(avatarGradientIndex(c.name), c.entry) << c.name.toStdString();
        EXPECT_EQ(avatarInitial(c.name), c.initial) << c.name.toStdString();
    }
    // A long name runs past 2^31 and stays in range; the same name always gets the same entry.
    const QString longName(500, u'я');
    EXPECT_EQ(avatarGradientIndex(longName), avatarGradientIndex(QString(500, u'я')));
    // 31 ≡ 1 (mod 10): before the sum passes 2^31 the entry is the sum of the code units mod 10, so short
    // names with the same letters in another order share their gradient.
    EXPECT_EQ(avatarGradientIndex(QStringLiteral("Ivan")), avatarGradientIndex(QStringLiteral("Inva")));
    EXPECT_NE(avatarGradientIndex(QStringLiteral("Ivan")), avatarGradientIndex(QStringLiteral("Ivam")));
    EXPECT_EQ(avatarGradient(0), std::make_pair(QStringLiteral("#7C5CFF"), QStringLiteral("#5B3BE8")));
    EXPECT_EQ(avatarGradient(9), std::make_pair(QStringLiteral("#30D5C8"), QStringLiteral("#16A085")));
    EXPECT_EQ(
        SignInSession::avatarColors(QString()), (QStringList{QStringLiteral("#7C5CFF"), QStringLiteral("#5B3BE8")}));
}

TEST(AuthComponents, SpinArcWrapsAndRepaintsOnlyOnChange)
{
    EXPECT_DOUBLE_EQ(SpinArc::startAngle(0), SpinArc::startAngle(1));
    EXPECT_NEAR(SpinArc::startAngle(0.25), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(SpinArc::startAngle(1.25), std::numbers::pi / 2, 1e-9);

    SpinArc arc;
    arc.setProgress(0.5);
    arc.setProgress(0.5);
    arc.setColor(Qt::white); // the default
    EXPECT_EQ(arc.paints(), 1);
    arc.setColor(QColor(0xCC, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(arc.paints(), 2);
}

TEST(AuthComponents, WaveGrowsFromFifteenPercentToTheFullWidth)
{
    const double w = 200, h = 30;
    const QList<QPointF> start = WavyUnderline::wave(w, h, 0);
    const QList<QPointF> end = WavyUnderline::wave(w, h, 1);
    ASSERT_FALSE(start.isEmpty());
    EXPECT_EQ(start.size(), 31); // x = 0 … 30 (0.15 × 200)
    EXPECT_EQ(end.size(), 201);
    EXPECT_DOUBLE_EQ(start.first().y(), h + 4);
    EXPECT_NEAR(end.first().y(), h + 4 + 3.5 * std::sin(std::numbers::pi), 1e-9); // the phase drifted half a wave
    EXPECT_NEAR(end[50].y(), h + 4 + 3.5 * std::sin(1.8 * std::numbers::pi * 50 / w + std::numbers::pi), 1e-9);
    EXPECT_DOUBLE_EQ(WavyUnderline::easeInOut(0.5), 0.5);
    EXPECT_TRUE(WavyUnderline::wave(0, h, 0.5).isEmpty());
}

TEST(AuthComponents, AnimationsLoadAndDraw)
{
    for (const char *name : {"lottie/newmail.json", "lottie/register.json", "lottie/password.json"}) {
        LottieItem item;
        item.setSource(QLatin1String(name));
        ASSERT_TRUE(item.loaded()) << name;
        EXPECT_GT(item.frameCount(), 30) << name;
        const QImage frame = item.renderFrame(10, QSize(90, 90));
        ASSERT_FALSE(frame.isNull());
        int drawn = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                drawn += qAlpha(frame.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 90 * 90 / 10) << name;
    }
    LottieItem missing;
    missing.setSource(QStringLiteral("lottie/none.json"));
    EXPECT_FALSE(missing.loaded());
    EXPECT_TRUE(missing.renderFrame(0, QSize(10, 10)).isNull());
}

TEST(AuthComponents, IconFontHasTheNamedCodePoints)
{
    if (!loadIconFont())
        GTEST_SKIP() << "icon font not in this build (scripts/setup.sh installs it)";
    QFont font(QString::fromLatin1(kIconFontFamily));
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QString::fromLatin1(kIconFontFamily));
    for (const char32_t cp : {0xE04E, 0xE064, 0xE06C, 0xE06E, 0xE09E, 0xE0B9, 0xE0BA, 0xE0BB, 0xE10B, 0xE10F, 0xE145,
             0xE19F, 0xE1B2, 0xE1F9})
        EXPECT_TRUE(raw.supportsCharacter(cp)) << std::hex << quint32(cp);
}

TEST(AuthComponents, ExternalLinksPassTheFilterOnly)
{
    SignInSession session(nullptr);
    QList<QUrl> opened;
    session.setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(session.openExternal(QStringLiteral("https://policies.google.com/privacy")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("not a url")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://policies.google.com/privacy"))});
}
