import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The information page: avatar, name, kind and size, public link, description, the rows of the pages the
// user may open, and the leave row.
Column {
    id: root
    property var app: AppEnv.appState
    property var info: null
    readonly property var t: ViewEnv.tokens
    topPadding: 12
    bottomPadding: 14
    spacing: 8

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        spacing: 6
        HoverButton {
            objectName: "editInfoButton"
            accessibleName: ViewEnv.tr("Изменить", ViewEnv.localeRev)
            visible: root.info !== null && root.info.canEditInfo
            width: 30
            height: 30
            radius: 15
            hoverColor: root.t.hover
            onTapped: root.app.admin.chatInfoView = "editInfo"
            SvgIcon { path: "M4 20h4L19 9l-4-4L4 16v4Z"; size: 15; color: root.t.dim }
        }
        HoverButton {
            objectName: "closeChatInfo"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            width: 30
            height: 30
            radius: 15
            hoverColor: root.t.hover
            onTapped: root.app.nav.closeModal()
            SvgIcon { path: "M6 6l12 12M18 6 6 18"; size: 14; color: root.t.dim }
        }
    }
    GradAvatar {
        anchors.horizontalCenter: parent.horizontalCenter
        diameter: 84
        gradient: root.info ? root.info.gradient : ""
        initials: root.info ? root.info.initials : ""
        photo: root.info ? root.info.avatarUrl : ""
        ControlArea {
            anchors.fill: parent
            accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
            enabled: root.info !== null && root.info.avatarUrl !== ""
            onClicked: root.app.viewer.openImageViewer(root.info.avatarUrl, root.info.name)
        }
    }
    NameCluster {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.info ? root.info.name : ""
        font: Style.ts(19, 700)
        verified: root.info !== null && root.info.verified
        community: root.info !== null && root.info.group
    }
    Text {
        objectName: "chatInfoSubtitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.info ? root.info.subtitle : ""
        textFormat: Text.PlainText
        color: root.t.dim
        font: Style.ts(12.5)
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.info !== null && root.info.handle !== ""
        text: root.info ? root.info.handle : ""
        textFormat: Text.PlainText
        color: root.t.accentText
        font: Style.ts(13)
        // The handle is the chat's link: a press copies it.
        ControlArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            accessibleRole: Accessible.Link
            onClicked: root.info.copyLink()
        }
    }
    Text {
        x: 20
        width: parent.width - 40
        visible: text !== ""
        text: root.info ? root.info.description : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: root.t.dim
        font: Style.ts(13)
    }
    Repeater {
        model: root.info ? root.info.rows : []
        delegate: HoverButton {
            id: infoRow
            required property var modelData
            objectName: "infoRow_" + modelData.key
            x: 12
            width: root.width - 24
            height: 50
            radius: 12
            hoverColor: root.t.hover
            onTapped: root.info.openRow(modelData.key)
            Item {
                width: root.width - 24
                height: 50
                Rectangle {
                    id: tile
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    radius: 10
                    color: root.t.accentSoft
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        size: 18
                        strokeWidth: 1.8
                        color: root.t.accentText
                        path: infoRow.modelData.icon
                    }
                }
                Text {
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: infoRow.modelData.title
                    textFormat: Text.PlainText
                    color: root.t.text
                    font: Style.ts(14)
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: infoRow.modelData.trailing
                    textFormat: Text.PlainText
                    color: root.t.dim
                    font: Style.ts(13)
                }
            }
        }
    }
    HoverButton {
        objectName: "leaveRow"
        x: 12
        width: root.width - 24
        height: 50
        radius: 12
        hoverColor: "#1FFF5A6E"
        padding: 0
        onTapped: root.info.leave()
        Item {
            width: root.width - 24
            height: 50
            Rectangle {
                id: leaveTile
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                radius: 10
                color: "#24FF5A6E"
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    size: 18
                    strokeWidth: 1.8
                    color: "#FF5A6E"
                    // A bin for a deletion, a door for leaving.
                    path: root.info !== null && root.info.leaveDeletes ? "M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14M10 11v6M14 11v6"
                                                                        : "M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4M16 17l5-5-5-5M21 12H9"
                }
            }
            Text {
                anchors.left: leaveTile.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.info ? root.info.leaveLabel : ""
                textFormat: Text.PlainText
                color: "#FF5A6E"
                font: Style.ts(14, 600)
            }
        }
    }
}
