import QtQuick
import Zelmor.Widgets

// A profile's pinned track: the play button and the title; on the own editable profile also pinning and
// removal. Absent (no space) when there is no track and it cannot be edited.
Item {
    id: root
    property var app: null // the application state
    property bool editable: false
    property string url: ""
    property string title: ""
    readonly property string shownTitle: title.trim() === "" ? ViewEnv.tr("Музыка", ViewEnv.localeRev) : title.trim()
    readonly property bool pinned: url !== ""

    visible: pinned || editable
    width: parent ? parent.width : 0
    implicitHeight: visible ? 44 : 0

    HoverButton {
        id: play
        objectName: "musicPlay"
        accessibleName: ViewEnv.tr("Воспроизвести", ViewEnv.localeRev)
        visible: root.pinned
        width: 36
        height: 36
        radius: 18
        anchors.verticalCenter: parent.verticalCenter
        onTapped: if (root.app) root.app.ownProfile.playProfileMusic(root.shownTitle, root.url)
        Rectangle {
            width: 36
            height: 36
            radius: 18
            color: ViewEnv.tokens.accentSoft
            SvgIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                path: "M6 4l14 8-14 8Z"
                color: ViewEnv.tokens.accentText
                filled: true
            }
        }
    }
    Text {
        objectName: "musicLabel"
        x: root.pinned ? 48 : 0
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - x - (action.visible ? action.width + 12 : 0)
        text: root.pinned ? root.shownTitle : ViewEnv.tr("Закрепить трек", ViewEnv.localeRev)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 14
        color: root.pinned ? ViewEnv.tokens.text : ViewEnv.tokens.dim
    }
    Text {
        id: action
        objectName: "musicAction"
        visible: root.editable
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.pinned ? ViewEnv.tr("Убрать", ViewEnv.localeRev) : ViewEnv.tr("Добавить", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: ViewEnv.tokens.accentText
        ControlArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!root.app)
                    return
                if (root.pinned)
                    root.app.ownProfile.clearProfileMusic()
                else
                    musicDialog.open()
            }
        }
    }
    PickerDialog {
        id: musicDialog
        currentFolder: PickerFolder.folder
        title: ViewEnv.tr("Выберите трек", ViewEnv.localeRev)
        fileMode: PickerDialog.OpenFile
        nameFilters: [ViewEnv.tr("Аудио", ViewEnv.localeRev)
            + " (*.mp3 *.m4a *.aac *.flac *.ogg *.oga *.opus *.wav *.wma *.aiff *.alac)"]
        onAccepted: { PickerFolder.remember(selectedFile); if (root.app) root.app.ownProfile.pickProfileMusic(selectedFile.toString()) }
    }
}
