// The floor of a start-up: a bare Qt Quick window of the main window's size with one line of text and
// nothing else, started the way the app is (scripts/bench-start.sh compares the two).
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 1180
    height: 760
    visible: true
    color: "#0B0A12"
    Text {
        anchors.centerIn: parent
        text: "Zelmor Chat"
        color: "#F4F1FF"
        font.pixelSize: 26
    }
}
)",
        QUrl(QStringLiteral("bare.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    return application.exec();
}
