import QtQuick
import Zelmor.Widgets

// Thumbnails of every page along the bottom; the current one stands in the centre.
Rectangle {
    id: strip
    property bool shown: true
    property var items
    property int current: 0
    // The thumbnails decode once this turns true.
    property bool pictures: true
    signal picked(int index)
    height: 86
    color: Qt.rgba(0, 0, 0, 0.6)
    opacity: shown ? 1 : 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: 180 } }
    ListView {
        id: list
        objectName: "viewerFilmstrip"
        anchors.fill: parent
        orientation: ListView.Horizontal
        model: strip.items
        leftMargin: Math.max(0, (width - 56) / 2)
        rightMargin: leftMargin
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: strip.current
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: (width - 56) / 2
        preferredHighlightEnd: (width + 56) / 2
        highlightMoveDuration: 0
        delegate: Item {
            id: thumb
            required property int index
            required property url source
            required property url posterSource
            required property bool isVideo
            width: 56
            height: 86
            Rectangle {
                anchors.centerIn: parent
                width: 46; height: 46; radius: 9
                color: "#222228"
                clip: true
                opacity: thumb.index === strip.current ? 1 : 0.5
                border.width: thumb.index === strip.current ? 2 : 1
                border.color: thumb.index === strip.current ? "white" : "#444"
                Image {
                    anchors.fill: parent; anchors.margins: parent.border.width
                    source: !strip.pictures ? "" : thumb.isVideo ? thumb.posterSource : thumb.source
                    sourceSize.width: Math.round(46 * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Text { visible: thumb.isVideo; anchors.centerIn: parent; text: "▶"; color: "white"; font.pixelSize: 14 }
            }
            ControlArea { accessibleRole: Accessible.ListItem; accessibleName: ViewEnv.tr("Фото", ViewEnv.localeRev) + " " + (thumb.index + 1); anchors.fill: parent; onClicked: strip.picked(thumb.index) }
        }
    }
}
