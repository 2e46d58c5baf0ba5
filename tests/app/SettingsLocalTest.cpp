// Settings in real windows against the local service: the accent and the text size chosen in the settings
// screen reach a later window of the same account through the service, and a settings backup restores what
// was changed after it.
#include "LocalAppHarness.h"
#include "support/QmlHarness.h"

#include "state/AppState.h"
#include "state/settings/SettingsState.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

const QColor kBlue(QStringLiteral("#0A84FF"));
const QColor kOrange(QStringLiteral("#FF9F40"));

class SettingsLocal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    static void openAppearance(LocalApp &app)
    {
        app.appState().settings()->setReduceMotion(true);
        app.appState().settings()->openSettings();
        app.appState().settings()->setSettingsSection(QStringLiteral("appearance"));
    }
    LocalService service;
};

} // namespace

TEST_F(SettingsLocal, AccentAndTextSizeFollowTheAccountToAnotherWindow)
{
    {
        LocalApp first(service);
        ASSERT_TRUE(first.signInDirect(kAnna));
        openAppearance(first);
        QQuickItem *swatch = first.find(QStringLiteral("swatch_2"));
        ASSERT_TRUE(swatch);
        first.click(swatch);
        EXPECT_EQ(first.appState().settings()->accent(), kBlue);
        QQuickItem *slider = first.find(QStringLiteral("fontSlider"));
        ASSERT_TRUE(slider);
        const QPoint right = slider->mapToScene(QPointF(slider->width() - 1, 12)).toPoint();
        QTest::mouseClick(first.window(), Qt::LeftButton, {}, right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.appState().settings()->fontScale() > 1.25; }, 3000));
        // The push goes out in the background; give it time to land before the window closes.
        QTest::qWait(1500);
        EXPECT_TRUE(first.warnings().isEmpty()) << first.warnings().join(u'\n').toStdString();
    }
    LocalApp second(service);
    ASSERT_TRUE(second.signInDirect(kAnna));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.appState().settings()->accent() == kBlue; }, 10000));
    EXPECT_GT(second.appState().settings()->fontScale(), 1.25);
}

TEST_F(SettingsLocal, BackupRestoresWhatChangedAfterIt)
{
    LocalApp app(service);
    ASSERT_TRUE(app.signInDirect(kAnna));
    openAppearance(app);
    app.click(app.find(QStringLiteral("swatch_2")));
    ASSERT_EQ(app.appState().settings()->accent(), kBlue);
    QTemporaryDir dir;
    const QString file = dir.filePath(state::SettingsState::kBackupName);
    const int variant = app.appState().settings()->variant();
    const int otherVariant = variant == 2 ? 0 : 2;
    app.appState().settings()->exportSettingsBackup(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 3000));

    app.click(app.find(QStringLiteral("swatch_7")));
    app.click(app.find(QStringLiteral("variant_%1").arg(otherVariant)));
    ASSERT_EQ(app.appState().settings()->accent(), kOrange);
    ASSERT_EQ(app.appState().settings()->variant(), otherVariant);

    app.appState().settings()->importSettingsBackup(QUrl::fromLocalFile(file).toString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.appState().settings()->accent() == kBlue; }, 3000));
    EXPECT_EQ(app.appState().settings()->variant(), variant);
    EXPECT_EQ(app.appState().toast(), QStringLiteral("Настройки импортированы"));
    // The appearance section shows the restored choice.
    EXPECT_EQ(app.find(QStringLiteral("swatch_2"))->property("selected").toBool(), true);
}

// The local service has no release manifest: the manual check ends with its failure, never with "up to date".
TEST_F(SettingsLocal, AFailedUpdateCheckSaysSo)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->openSettings();
    anna.appState().settings()->setSettingsSection(QStringLiteral("help"));
    QQuickItem *version = anna.find(QStringLiteral("helpVersion"), 8000);
    ASSERT_TRUE(version);
    anna.click(version);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *shown
                = findText(anna.window()->contentItem(), QStringLiteral("Не удалось проверить обновления"));
            return shown && shown->isVisible();
        },
        15000));
    EXPECT_NE(
        anna.appState().toast(), QStringLiteral("У вас последняя версия (%1)").arg(state::SettingsState::appVersion()));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
