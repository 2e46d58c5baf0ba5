import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The own profile page: the banner with the avatar, the name and the handle, then the card with the username,
// the bio and the pinned track. The profile tab shows it bare; the slide-in page adds back and edit buttons.
Item {
    id: root
    property real bottomPadding: 0
    // The slide-in page's form: back and edit buttons on the banner.
    property bool backShown: false
    property real topInset: 8
    property real gestureRight: 0
    signal closeRequested()

    readonly property var app: AppEnv.appState
    readonly property var own: app ? app.ownProfile : null
    readonly property string handle: own ? Names.bareHandle(own.user) : ""

    Flickable {
        id: flick
        objectName: "profileScroll"
        anchors.fill: parent
        contentHeight: column.height + root.bottomPadding
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: flick.width
            spacing: 14
            MobileProfileBanner {
                width: parent.width
                own: root.own
                handle: root.handle
                backShown: root.backShown
                topInset: root.topInset
                gestureRight: root.gestureRight
                onBackTapped: root.closeRequested()
            }
            MobileProfileCard {
                x: 16
                width: parent.width - 32
                own: root.own
                handle: root.handle
            }
        }
    }
}
