import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The microphone failure near the top: the text, "Включить" while the microphone is off, and "✕".
Rectangle {
    id: root
    property string text: ""
    property bool canEnable: false
    signal enable()
    signal dismiss()

    width: Math.min(460, parent ? parent.width - 24 : 460)
    height: row.implicitHeight + 16
    radius: 12
    color: "#2A1418"
    border.width: 1
    border.color: "#7A2A36"

    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: 16
            width: 16
            height: 16
            viewBox: "0 0 24 24"
            strokeWidth: 1.8
            color: "#FF7A8A"
            path: "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3M3 3l18 18"
        }
        Text {
            objectName: "mediaErrorText"
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - 24 - 16 - 10 - (enableBtn.visible ? enableBtn.width + 10 : 0) - closeBtn.width - 10
            wrapMode: Text.Wrap
            lineHeight: 1.3
            textFormat: Text.PlainText
            text: root.text
            color: "#F2D6DA"
            font.pixelSize: 13
        }
        BannerBtn {
            id: enableBtn
            objectName: "bannerEnable"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.canEnable
            filled: true
            label: ViewEnv.tr("Включить", ViewEnv.localeRev)
            onTapped: root.enable()
        }
        BannerBtn {
            id: closeBtn
            objectName: "bannerDismiss"
            anchors.verticalCenter: parent.verticalCenter
            label: "✕"
            onTapped: root.dismiss()
        }
    }
}
