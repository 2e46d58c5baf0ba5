import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// One person's profile card over the window: banner, avatar, name, presence, actions, the info rows, the
// activity and the shared media; the QR card, the item menu and the selection bar above it.
Item {
    id: root
    objectName: "profileModal"
    property var app: AppEnv.appState
    property bool qrOpen: false
    property var menuAnchor: null
    property Component activityCard: null
    property string menuKey: ""
    readonly property var t: ViewEnv.tokens
    readonly property bool selecting: app.profile.selecting

    function openMenu(pos, key) { menuAnchor = pos; menuKey = key }
    function closeMenu() { menuAnchor = null; menuKey = "" }

    ProfileCard {
        id: profileCard
        app: root.app
    }
    // The emoji status after the name: the own one opens the picker, another person's only shows.
    Component {
        id: statusBadge
        EmojiStatusBadge {
            objectName: "profileStatus"
            app: root.app
            own: profileCard.own
            status: profileCard.emojiStatus
            size: 22
            animate: true
            tappable: profileCard.own
            onTapped: root.app.stickers.openEmojiStatusPicker()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.t.scrim
        InputSink {
            screen: root
            onClicked: root.app.nav.closeModal()
        }
    }
    SystemAwareHorizontalDrag {
        objectName: "swipeClose"
        anchors.fill: parent
        edgeWidth: 40
        direction: SystemAwareHorizontalDrag.Right
        onEnded: velocity => { if (velocity > 250) root.app.nav.closeModal() }
    }
    GlassPanel {
        id: panel
        objectName: "profilePanel"
        // Centred on whole pixels, so what it holds falls on the same pixels under both renderers.
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(420, root.width - 24)
        height: Math.round(Math.min(root.height * 0.9, column.implicitHeight))
        fill: root.t.panelStrong
        borderColor: root.t.borderHi
        radius: 24
        clip: true
        MouseArea { anchors.fill: parent }
        Flickable {
            id: scroller
            objectName: "profileScroll"
            anchors.fill: parent
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: column
                width: panel.width
                ProfileHeader {
                    objectName: "profileHeader"
                    width: parent.width
                    topRadius: panel.radius
                    card: profileCard
                    app: root.app
                }
                Item { width: 1; height: 10 }
                NameCluster {
                    objectName: "profileName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: Math.ceil(implicitHeight)
                    name: profileCard.name
                    font: Style.ts(20, 700)
                    verified: profileCard.verified
                    badgeSize: 16
                    trailing: profileCard.emojiStatus !== "" ? statusBadge : null
                }
                // A collectible handle without further usernames (those show in the handle row instead).
                CollectibleBadge {
                    objectName: "profileCollectible"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: profileCard.collectible && profileCard.usernames.length === 0
                    userName: profileCard.handle
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "presence"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: profileCard.online ? ViewEnv.tr("в сети", ViewEnv.localeRev) : profileCard.presence
                    color: profileCard.online ? root.t.online : root.t.dim
                    font: Style.ts(12.5)
                    height: Math.ceil(implicitHeight)
                    visible: text !== ""
                }
                Item { width: 1; height: 16 }
                ProfileActions {
                    x: 16
                    width: parent.width - 32
                    visible: !profileCard.own
                    app: root.app
                    card: profileCard
                }
                ProfileInfoRows {
                    x: 16
                    width: parent.width - 32
                    app: root.app
                    card: profileCard
                    onQrRequested: root.qrOpen = true
                }
                Loader {
                    id: activitySlot
                    objectName: "activitySlot"
                    x: 16
                    width: parent.width - 32
                    active: root.activityCard !== null && profileCard.activity.kind !== undefined
                    visible: active
                    sourceComponent: root.activityCard
                    onLoaded: item.activity = Qt.binding(() => profileCard.activity)
                }
                Item { width: 1; height: activitySlot.active ? 12 : 0 }
                SharedMedia {
                    objectName: "sharedMedia"
                    viewTop: scroller.contentY - y
                    viewHeight: scroller.height
                    x: 16
                    width: parent.width - 32
                    app: root.app
                    heading: profileCard.mediaHeading
                    onMenuRequested: (pos, key) => root.openMenu(pos, key)
                }
                Item { width: 1; height: root.selecting ? 60 : 8 }
            }
        }
    }
    ProfileSelectionBar {
        objectName: "selectionBar"
        visible: root.selecting
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        app: root.app
    }
    Loader {
        anchors.fill: parent
        active: root.menuAnchor !== null && root.menuKey !== ""
        sourceComponent: ProfileItemMenu {
            app: root.app
            anchor: root.menuAnchor
            itemKey: root.menuKey
            mayDelete: root.app.profile.mayDeleteItem(root.menuKey)
            onCloseRequested: root.closeMenu()
        }
    }
    Loader {
        anchors.fill: parent
        active: root.qrOpen && profileCard.userId !== ""
        sourceComponent: ProfileQrCard {
            app: root.app
            name: profileCard.name
            handle: profileCard.handle
            avatarUrl: profileCard.avatarUrl
            gradient: profileCard.gradient
            initials: profileCard.initials
            userId: profileCard.userId
            onCloseRequested: root.qrOpen = false
        }
    }
}
