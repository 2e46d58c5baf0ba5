// The full-page appearance editor: its choice tables and colour rules, and the page in a real window driven
// by mouse events, each choice reaching the settings state and the mock-up following it.
#include "features/common/AppEnv.h"
#include "features/settings/AppearanceChoices.h"
#include "features/settings/SettingsFormat.h"
#include "state/ListsFixture.h"
#include "support/QmlHarness.h"
#include "theme/ThemeTokens.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace state;

// Levels run from 0 to 2, and anything outside takes the nearer end: -1 gives the geometry of 0
// and 7 that of 2.
TEST(AppearanceChoices, PreviewGeometryByGlassLevelTakesTheNearestLevel)
{
    const struct
    {
        int variant;
        settings::PreviewGeometry geometry;
    } cases[] = {
        {0, {0, 9, 10}},
        {1, {8, 18, 20}},
        {2, {13, 24, 26}},
        {-1, {0, 9, 10}},
        {7, {13, 24, 26}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settings::previewGeometry(c.variant), c.geometry) << c.variant;
}

TEST(AppearanceChoices, SwatchesPlateAndRingColours)
{
    const auto &swatches = settings::accentSwatches();
    ASSERT_EQ(swatches.size(), 5u);
    // No accent counts as the first swatch; the "+" colour matches none of them.
    EXPECT_TRUE(settings::SettingsFormat::sameColor(swatches.front(), theme::ThemeTokens::kDefaultAccent));
    for (const QColor &swatch : swatches)
        EXPECT_FALSE(settings::SettingsFormat::sameColor(swatch, settings::kMoreAccent)) << swatch.name().toStdString();

    // Darkness runs from 0 for light to 1 for dark and is limited to that range, so -0.5 acts as 0
    // and 3.0 as 1. The ring has the swatch's own colour on the light plate and turns white on the
    // dark one.
    const struct
    {
        double darkness;
        QRgb plate;
        QRgb ring; // of the first swatch
    } cases[] = {
        {0.0, 0xFFFFFFFF, 0xFF7C5CFF},
        {1.0, 0xFF110C20, 0xFFFFFFFF},
        {-0.5, 0xFFFFFFFF, 0xFF7C5CFF},
        {3.0, 0xFF110C20, 0xFFFFFFFF},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(settings::glassPlateColor(c.darkness).rgba(), c.plate) << c.darkness;
        EXPECT_EQ(settings::swatchRingColor(swatches.front(), c.darkness).rgba(), c.ring) << c.darkness;
    }
    // Half way through the theme switch the plate lies between the two.
    const QColor mid = settings::glassPlateColor(0.5);
    // Only the bounds are checked, 0x11 being the red of the dark plate and 0xFF that of the light
    // one, so the exact blend may change without breaking this.
    EXPECT_GT(mid.red(), 0x11);
    EXPECT_LT(mid.red(), 0xFF);
}

// Loads the real page from the resources into a shown window, with the application state reached
// through AppEnv. Tests click items found by name, then read the settings state and item
// properties. QML warnings are gathered throughout and fail the test in TearDown().
class AppearancePageTest : public ListsTest
{
protected:
    // Declared first and so destroyed last, after the page and the warnings collector that depend
    // on it.
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        ListsTest::SetUp();
        // Created before the page is loaded, so that warnings raised during loading are caught as
        // well.
        warnings = std::make_unique<QmlWarnings>(engine);
        loadChats({timed("a", 10)});
        common::AppEnv::of(&engine)->setAppState(app.get());
        // settle() waits only about 30 ms, so the checks after a click need changes that do not
        // take a longer animation to arrive.
        settings()->setReduceMotion(true);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Settings/qml/AppearancePage.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
        window.resize(1280, 860);
        // This sets only the visual parent; the unique_ptr still owns the page and deletes it in
        // TearDown().
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 860));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void TearDown() override
    {
        // The page goes before the state is taken from AppEnv, so its bindings are not evaluated
        // against a null state. The warnings are read last and therefore include those raised
        // while the page was being destroyed.
        root.reset();
        QCoreApplication::processEvents();
        common::AppEnv::of(&engine)->setAppState(nullptr);
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // The passes above handle events already queued; this short wait lets timers and rendering
        // run too.
        QTest::qWait(30);
    }
    QQuickItem *item(const QString &name) const { return findItem(window.contentItem(), name); }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        // A failed assertion leaves only this helper, and the calling test carries on, so a
        // missing item can cause further failures below it.
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        // Mouse events take window coordinates, so the middle of the item is mapped to the scene
        // first.
        const QPoint p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, p);
        settle();
    }
    QColor ringOf(int swatch) const
    {
        QQuickItem *s = item(QStringLiteral("appearanceSwatch_%1").arg(swatch));
        return s ? s->property("ringColor").value<QColor>() : QColor();
    }
    int ringedSwatches() const
    {
        int n = 0;
        // A swatch counts as ringed as soon as its ring is not fully transparent.
        for (int i = 0; i < 5; ++i)
            n += ringOf(i).alpha() > 0 ? 1 : 0;
        return n;
    }
    // A point inside the text-size slider at a local x, rounded inwards to whole pixels.
    QPoint sliderPoint(double localX) const
    {
        QQuickItem *slider = item(QStringLiteral("appearanceFontSlider"));
        const QPointF p = slider->mapToScene(QPointF(localX, slider->height() / 2));
        const double left = slider->mapToScene(QPointF(0, 0)).x();
        const double right = slider->mapToScene(QPointF(slider->width(), 0)).x();
        // A click on the exact edge could land outside the slider. For one spanning 100.4 to
        // 300.6, the left end rounds to 100 and is raised to 101, and the right end rounds to 301
        // and is lowered to 299.
        return QPoint(int(std::clamp(std::round(p.x()), std::ceil(left), std::floor(right) - 1)), int(p.y()));
    }
    double knobX() const
    {
        return findItem(item(QStringLiteral("appearanceFontSlider")), QStringLiteral("sliderKnob"))->x();
    }
    SettingsState *settings() const { return app->settings(); }
};

TEST_F(AppearancePageTest, AccentSwatchesRingTheCurrentAccentAndThePreviewTakesIt)
{
    // No accent set: the default swatch is the ringed one.
    EXPECT_FALSE(settings()->hasAccent());
    EXPECT_GT(ringOf(0).alpha(), 0);
    EXPECT_EQ(ringedSwatches(), 1);

    click(QStringLiteral("appearanceSwatch_3"));
    EXPECT_EQ(settings()->accent().rgba(), 0xFFC05CFFu);
    EXPECT_EQ(ringedSwatches(), 1);
    EXPECT_GT(ringOf(3).alpha(), 0);
    // The outgoing sample bubble is drawn in the new accent at once.
    EXPECT_EQ(item(QStringLiteral("previewBubble_1"))->property("fill").value<QColor>().rgba(), 0xFFC05CFFu);

    // "+" sets its own colour, which no swatch shows.
    click(QStringLiteral("appearanceSwatchMore"));
    EXPECT_EQ(settings()->accent().rgba(), 0xFFA855F7u);
    EXPECT_EQ(ringedSwatches(), 0);
}

TEST_F(AppearancePageTest, ThemeAndGlassCardsSetTheirValuesAndTheMockUpFollowsTheLevel)
{
    click(QStringLiteral("appearanceTheme_light"));
    EXPECT_EQ(settings()->themeMode(), QStringLiteral("light"));
    EXPECT_TRUE(item(QStringLiteral("appearanceTheme_light"))->property("selected").toBool());
    EXPECT_FALSE(item(QStringLiteral("appearanceTheme_dark"))->property("selected").toBool());
    click(QStringLiteral("appearanceTheme_dark"));
    EXPECT_EQ(settings()->themeMode(), QStringLiteral("dark"));

    // The pointer is kept across the clicks below, so the page has to update this item in place
    // and not build a new one for each level.
    QQuickItem *mock = item(QStringLiteral("previewMock"));
    ASSERT_TRUE(mock);
    click(QStringLiteral("appearanceGlass_2"));
    EXPECT_EQ(settings()->variant(), 2);
    EXPECT_DOUBLE_EQ(mock->property("radius").toDouble(), 26);
    // At level 2 the inset is 13 above and below, which makes 446. It comes from the same
    // previewGeometry() row as the radius of 26.
    EXPECT_DOUBLE_EQ(mock->height(), 420 + 2 * 13);
    click(QStringLiteral("appearanceGlass_1"));
    EXPECT_EQ(settings()->variant(), 1);
    EXPECT_DOUBLE_EQ(mock->property("radius").toDouble(), 20);

    // A level outside 0..2 from elsewhere: drawn as the nearest level, no card selected.
    for (const auto &[level, radius] : {std::pair{5, 26.0}, {-3, 10.0}}) {
        // The setting keeps the level as given. The cards compare themselves with that raw value,
        // so none matches, while the mock-up's geometry goes to the nearest level.
        settings()->setVariant(level);
        settle();
        EXPECT_DOUBLE_EQ(mock->property("radius").toDouble(), radius) << level;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(item(QStringLiteral("appearanceGlass_%1").arg(i))->property("selected").toBool()) << level;
    }
}

TEST_F(AppearancePageTest, TextSizeSliderStoresTwentiethsAndKeepsItsKnobOnTheTrack)
{
    QQuickItem *slider = item(QStringLiteral("appearanceFontSlider"));
    ASSERT_TRUE(slider);
    const double w = slider->width();
    // The whole track covers 0.45 of scale, so at this width a pixel is worth less than 0.0045.
    // That is far below half a step, 0.025, so the inward rounding in sliderPoint() cannot change
    // the stored value.
    ASSERT_GT(w, 100);

    QTest::mouseClick(&window, Qt::LeftButton, {}, sliderPoint(0));
    settle();
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 0.85);
    EXPECT_DOUBLE_EQ(knobX(), 0);

    QTest::mouseClick(&window, Qt::LeftButton, {}, sliderPoint(w));
    settle();
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 1.3);
    // x is the knob's left edge, so at full scale it stops 16 short of the track's width.
    EXPECT_DOUBLE_EQ(knobX(), w - 16);

    // A drag stores each step quantised: 0.3 of the way is 0.985, stored as 1.0.
    QTest::mousePress(&window, Qt::LeftButton, {}, sliderPoint(0));
    QTest::mouseMove(&window, sliderPoint(w * 0.15));
    QTest::mouseMove(&window, sliderPoint(w * 0.3));
    // The scale is 0.85 + 0.3 * 0.45 = 0.985, and the nearest twentieth is 1.0. It is checked
    // before the button is released, because the value is stored during the drag and not only at
    // its end.
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 1.0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, sliderPoint(w * 0.3));
    settle();
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 1.0);

    // Stored factors outside the range put the knob at the track's ends.
    settings()->setFontScale(0.5);
    settle();
    EXPECT_DOUBLE_EQ(knobX(), 0);
    settings()->setFontScale(2.0);
    settle();
    EXPECT_DOUBLE_EQ(knobX(), w - 16);
}

TEST_F(AppearancePageTest, RemovePhotoShowsOnlyWithACustomBackgroundAndBackClearsTheFlag)
{
    QQuickItem *clear = item(QStringLiteral("appearanceClearBackground"));
    ASSERT_TRUE(clear);
    // The button exists from the start and is only hidden, so the pointer taken above stays usable
    // as it appears and disappears.
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(item(QStringLiteral("appearancePickBackground"))->isVisible());
    settings()->setChatBackground(dir.filePath(QStringLiteral("wall.jpg")));
    settle();
    EXPECT_TRUE(clear->isVisible());
    click(QStringLiteral("appearanceClearBackground"));
    EXPECT_EQ(settings()->wallImage(), QString());
    EXPECT_FALSE(clear->isVisible());

    // This test never opens the page through the settings state, so the flag alone would prove
    // little. The single signal shows that the click really reached it.
    QSignalSpy navigation(settings(), &SettingsState::navigationChanged);
    click(QStringLiteral("appearanceBack"));
    EXPECT_EQ(navigation.size(), 1);
    EXPECT_FALSE(settings()->appearanceOpen());
}
