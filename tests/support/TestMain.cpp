// Test entry point: owns the Qt application so that tests can use timers, signals and QML.
#include <QEvent>
#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// What a test left queued on the loop (the resumption of a wait that already ended, a deleteLater)
// runs once it ends, so no coroutine frame stays suspended on an event nobody delivers.
class RunQueuedWork : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // never touch the user's own data folders
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses other numeric locales
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunQueuedWork);
    return RUN_ALL_TESTS();
}
