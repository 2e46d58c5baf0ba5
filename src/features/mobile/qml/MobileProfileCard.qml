import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile
import Zelmor.Features.Mobile

// The profile page's card: the username with the further handles, the bio and the pinned track.
Rectangle {
    id: root
    property var own: null
    property string handle: ""
    readonly property var app: AppEnv.appState

    height: body.height + 32
    radius: 16
    color: MobileTokens.mCardBg(ViewEnv.tokens)
    border.width: 1
    border.color: ViewEnv.tokens.border

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        Text {
            text: ViewEnv.tr("Имя пользователя", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(12)
            color: ViewEnv.tokens.dim
        }
        Item {
            objectName: "profileUsernames"
            visible: root.handle !== ""
            width: parent.width
            height: handles.height
            UsernameList {
                id: handles
                width: parent.width
                userName: root.handle
                others: MobilePagesLook.handlesOf(root.own ? root.own.extraHandles : "")
                mainColor: ViewEnv.tokens.text
                secondaryColor: ViewEnv.tokens.accentText
                mainFont: Style.mts(15.5, 600)
                secondaryFont: Style.mts(13.5, 500)
            }
            // The handles are the profile's link: a press copies it.
            ControlArea {
                anchors.fill: parent
                accessibleRole: Accessible.Link
                onClicked: root.app.profile.copyProfileLink(root.handle)
            }
        }
        Text {
            objectName: "profileNoHandle"
            visible: root.handle === ""
            text: ViewEnv.tr("Не указано", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(15.5, 600)
            color: ViewEnv.tokens.dim
        }
        Item { width: 1; height: 12 }
        Rectangle { width: parent.width; height: 1; color: ViewEnv.tokens.border }
        Item { width: 1; height: 12 }
        Text {
            text: ViewEnv.tr("био", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(12)
            color: ViewEnv.tokens.dim
        }
        Text {
            objectName: "profileBio"
            width: parent.width
            readonly property bool empty: root.own === null || root.own.bio.length === 0
            text: empty ? ViewEnv.tr("Не указано", ViewEnv.localeRev) : root.own.bio
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Style.mts(15)
            color: empty ? ViewEnv.tokens.dim : ViewEnv.tokens.text
        }
        ProfileMusicBar {
            objectName: "profileMusic"
            width: parent.width
            app: root.app
            editable: true
            url: root.own ? root.own.musicUrl : ""
            title: root.own ? root.own.musicTitle : ""
        }
    }
}
