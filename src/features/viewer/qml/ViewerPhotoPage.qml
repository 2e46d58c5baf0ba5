import QtQuick

// A photo page: the picture fitted inside the page, zoomed by the viewer's matrix; a right click opens the menu.
Item {
    id: page
    property var item: ({})
    property matrix4x4 zoom
    signal menu(point pos)
    clip: true
    Image {
        id: picture
        objectName: "viewerPhoto"
        anchors.fill: parent
        source: page.item.source || ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        transform: Matrix4x4 { matrix: page.zoom }
    }
    Text {
        visible: picture.status === Image.Error
        anchors.centerIn: parent
        text: "🖼"; font.pixelSize: 40
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => page.menu(mapToItem(null, mouse.x, mouse.y))
    }
}
