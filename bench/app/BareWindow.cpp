// The floor of a start-up: a bare Qt Quick window of the main window's size with one line of text and
// nothing else, started the way the app is (scripts/bench-start.sh compares the two). With --tick a 20 px
// square changes colour 10 times a second: the floor of a window kept drawing by one small animation at that rate.
#include "widgets/SceneDefaults.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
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
    Rectangle {
        id: square
        width: 20
        height: 20
        objectName: "square"
        visible: false
        color: "#7C5CFF"
    }
    Timer {
        interval: 100
        repeat: true
        running: square.visible
        onTriggered: square.color = Qt.rgba(Math.random(), 0.4, 1, 1)
    }
}
)",
        QUrl(QStringLiteral("bare.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    if (application.arguments().contains(QStringLiteral("--tick")))
        window->findChild<QObject *>(QStringLiteral("square"))->setProperty("visible", true);
    return application.exec();
}
