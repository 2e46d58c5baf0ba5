import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// "Активные сессии": the account's sessions; any but this device's can be ended, or all the others at once.
Column {
    id: root
    width: parent ? parent.width : 0
    spacing: 0
    SessionsList {
        id: list
        app: AppEnv.appState
    }
    Text {
        objectName: "sessionsState"
        visible: !list.loaded || list.rows.length === 0
        topPadding: 8
        text: list.loaded ? ViewEnv.tr("Список пуст", ViewEnv.localeRev) : ViewEnv.tr("Загрузка…", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: ViewEnv.tokens.dim
    }
    // One Tab stop: arrows go along the sessions, Enter or Space ends the current one.
    Repeater {
        id: sessionRows
        property int currentRow: 0
        model: list.rows
        Item {
            id: row
            required property var modelData
            required property int index
            objectName: "session_" + modelData.id
            width: root.width
            height: lines.implicitHeight + 20
            Column {
                id: lines
                y: 10
                width: parent.width - 120
                spacing: 3
                Text {
                    width: parent.width
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Style.ts(14, 600)
                    color: ViewEnv.tokens.text
                }
                Text {
                    visible: row.modelData.place !== ""
                    text: row.modelData.place
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ViewEnv.tokens.dim
                }
                Text {
                    visible: row.modelData.created !== ""
                    text: row.modelData.created
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ViewEnv.tokens.dim
                }
                Text {
                    visible: row.modelData.seen !== ""
                    text: row.modelData.seen
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ViewEnv.tokens.dim
                }
            }
            Text {
                objectName: row.modelData.current ? "sessionCurrent" : "sessionRevoke_" + row.modelData.id
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.current ? ViewEnv.tr("Это устройство", ViewEnv.localeRev)
                                            : ViewEnv.tr("Завершить", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: row.modelData.current ? ViewEnv.tokens.accentText : "#E8657A"
                ControlArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    enabled: !row.modelData.current
                    activeFocusOnTab: false
                    cursorShape: Qt.PointingHandCursor
                    onClicked: list.revoke(row.modelData.id)
                }
            }
            ListRowArea {
                objectName: "sessionRow_" + row.modelData.id
                rows: sessionRows
                rowIndex: row.index
                onActivated: if (!row.modelData.current) list.revoke(row.modelData.id)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
        }
    }
    AccountExitRow {
        objectName: "sessionsRevokeAll"
        visible: list.loaded && list.hasOthers
        label: ViewEnv.tr("Завершить все другие сессии", ViewEnv.localeRev)
        color: "#E8657A"
        onTapped: list.revokeAll()
    }
}
