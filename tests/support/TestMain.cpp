// Test entry point: owns the Qt application so that tests can use timers, signals and QML.
#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
