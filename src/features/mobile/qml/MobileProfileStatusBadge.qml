import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Mobile

// The own emoji status after the name: its glyph or picture, a placeholder when there is none.
Item {
    id: root
    property string status: ""
    readonly property string picture: MobilePagesLook.statusPicture(status)
    signal tapped()

    objectName: "profileStatus"
    width: 22
    height: 22
    Text {
        anchors.centerIn: parent
        visible: root.picture === ""
        text: MobilePagesLook.statusGlyph(root.status)
        textFormat: Text.PlainText
        font.pixelSize: 18
        color: "white"
    }
    Image {
        anchors.fill: parent
        visible: root.picture !== ""
        source: root.picture === "" ? "" : AvatarLook.photoSource(root.picture, 0, Screen.devicePixelRatio, 22,
                                                                  AvatarLook.generation)
        fillMode: Image.PreserveAspectFit
    }
    ControlArea {
        anchors.fill: parent
        accessibleName: ViewEnv.tr("Эмодзи-статус", ViewEnv.localeRev)
        onClicked: root.tapped()
    }
}
