import QtQuick
import Zelmor.Widgets

// The round check mark of verified users and official communities, in the accent colour. An interactive badge
// names itself in a tip while hovered and opens its information popover on a tap.
Rectangle {
    id: root
    property real size: 16
    property bool community: false
    property bool interactive: false
    property Item tip: null
    readonly property string title: community ? ViewEnv.tr("Официальное сообщество", ViewEnv.localeRev)
                                              : ViewEnv.tr("Верифицированный пользователь", ViewEnv.localeRev)
    readonly property string body: community
        ? ViewEnv.tr("Это официальное сообщество. Подлинность подтверждена командой Zelmor Chat.", ViewEnv.localeRev)
        : ViewEnv.tr("Этот пользователь верифицирован. Подлинность подтверждена командой Zelmor Chat.", ViewEnv.localeRev)
    width: size
    height: size
    radius: size / 2
    color: ViewEnv.tokens.accent

    function dropTip() { RootLayer.remove(root.tip); root.tip = null }
    function showTip() {
        const top = root.mapToItem(null, root.width / 2, 0)
        root.tip = RootLayer.make(root, Qt.resolvedUrl("HoverTip.qml"), { text: root.title, anchorX: top.x, anchorY: top.y })
    }

    SvgIcon {
        anchors.centerIn: parent
        path: "M20 6 9 17l-5-5"
        size: 0.62 * root.size
        width: size
        height: size
        color: "white"
        strokeWidth: 3
    }
    // The whole square takes the hover and the tap, before a row or a header button under it.
    ControlArea {
        objectName: "verifiedBadgeTap"
        accessibleName: root.title
        enabled: root.interactive
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: containsMouse && !root.tip ? root.showTip() : root.dropTip()
        // The tip goes first: it lies over the window's layers and would stay drawn over the popover's scrim.
        onClicked: { root.dropTip(); RootLayer.openOnly(root, Qt.resolvedUrl("VerifiedPopover.qml"), { community: root.community }) }
    }
    onVisibleChanged: if (!visible) dropTip()
    Component.onDestruction: dropTip()
}
