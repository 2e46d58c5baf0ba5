import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Guilds
import Zelmor.Features.Common
import Zelmor.Features.Drawer
import Zelmor.Features.Viewer
import Zelmor.Features.Settings
import Zelmor.Features.Moderation
import Zelmor.Features.Admin
import Zelmor.Features.Profile
import Zelmor.Features.Calls
import Zelmor.Features.Stickers
import Zelmor.Features.Composer

// What a signed-in user sees: the desktop layout with its overlay stack, or the narrow layout. Escape closes
// the topmost overlay, else the drawer; with neither open the key goes on to whoever else wants it. In the
// narrow layout Escape, Alt+Left and the mouse's back button are the system back, which never leaves the app.
FocusScope {
    id: root
    focus: true
    readonly property var narrow: ShellLayout.desktop ? null : narrowLayer.item
    Keys.onEscapePressed: event => event.accepted = root.narrow ? root.narrow.handleBack() || true
                                                                : AppEnv.appState !== null && (AppEnv.appState.overlays.closeTopOverlay() || AppEnv.appState.nav.closeDrawer() || AppEnv.appState.stickers.closePanel())
    Keys.onPressed: event => { if (root.narrow && event.key === Qt.Key_Left && (event.modifiers & Qt.AltModifier)) event.accepted = root.narrow.handleBack() || true }

    Binding {
        target: ShellLayout
        property: "windowSize"
        value: Qt.size(root.width, root.height)
    }
    // Each layout is made on its first use and kept: a width switch only shows one and hides the other, which
    // then takes no input, draws nothing and keeps the size it last had (it would lay itself out again at every
    // resize for nothing, and at the other layout's width on the way). Neither is made before the window's width
    // is known, when every window would count as narrow.
    Loader {
        id: desktopLayer
        property bool made: false
        active: ShellLayout.sized && ShellLayout.desktop || made
        visible: ShellLayout.desktop
        enabled: visible
        onLoaded: made = true
        sourceComponent: DesktopLayout {}
        width: ShellLayout.desktopSize.width
        height: ShellLayout.desktopSize.height
    }
    // The narrow shell keeps a chat that was open on the desktop in front (its draft lives in the state); shown
    // again, it starts over as a new shell would. Loaded by its file, so a window that stays wide never compiles
    // the narrow screens; the bindings go in as it is made, as written on a declared shell.
    // A narrow window keeps the window's own controls above the narrow layout: the window has no system frame.
    TitleBar {
        id: narrowBar
        objectName: "narrowTitleBar"
        visible: !ShellLayout.desktop && narrowLayer.made
        width: ShellLayout.narrowSize.width
    }
    Loader {
        id: narrowLayer
        objectName: "narrowShell"
        property bool made: false
        active: ShellLayout.sized && !ShellLayout.desktop || made
        visible: !ShellLayout.desktop
        enabled: visible
        focus: visible
        onLoaded: made = true
        y: narrowBar.height
        width: ShellLayout.narrowSize.width
        height: Math.max(0, ShellLayout.narrowSize.height - narrowBar.height)
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Mobile/qml/MobileShell.qml", {
            shown: Qt.binding(() => !ShellLayout.desktop),
            startInChat: Qt.binding(() => ShellLayout.wasDesktop && AppEnv.appState !== null && AppEnv.appState.nav.active !== ""),
            reportOpen: Qt.binding(() => ModerationSession.reportSheet.open),
            myNoticesOpen: Qt.binding(() => ModerationSession.myNoticesOpen),
            myReportsOpen: Qt.binding(() => ModerationSession.myReportsOpen),
            staffQueueOpen: Qt.binding(() => ModerationSession.staffQueueOpen),
            staffDeskOpen: Qt.binding(() => ModerationSession.staffDeskOpen),
            staffAdminOpen: Qt.binding(() => ModerationSession.staffAdminAddress !== "")
        })
        Connections {
            target: narrowLayer.item
            function onCloseLayerRequested(method) { method === "closeStaffQueue" ? moderationLayers.staffQueueBack() : ModerationSession[method]() }
        }
    }
    AppDrawer {
        anchors.fill: parent
        available: ShellLayout.desktop
    }
    // Moderation: what the drawer offers, where its entries lead, and the layers they open.
    Binding { target: DrawerModel; property: "canOpenStaffQueue"; value: ModerationSession.canOpenStaffQueue }
    Binding { target: DrawerModel; property: "isStaffAdmin"; value: ModerationSession.isStaffAdmin }
    Binding { target: DrawerModel; property: "hasMyReports"; value: ModerationSession.hasMyReports }
    Binding { target: DrawerModel; property: "hasMyNotices"; value: ModerationSession.hasMyNotices }
    Connections {
        target: DrawerModel
        function onRequested(key) { ModerationSession.openByKey(key) }
    }
    // Below the title bar, whose buttons stay in reach while a desk or list is open.
    ModerationLayers {
        id: moderationLayers
        anchors.fill: parent
        anchors.topMargin: 34
        appointScreen: Component {
            StaffAppointScreen {
                state: ModerationSession.appoint
                onCloseRequested: ModerationSession.closeStaffDesk()
            }
        }
        adminScreen: Component {
            StaffAdminScreen {
                address: ModerationSession.staffAdminAddress
                onCloseRequested: ModerationSession.closeStaffAdmin()
            }
        }
    }
    E2eeUnlockOverlay {}
    StickerOverlays {
        anchors.fill: parent
    }
    SuggestionOverlays {
        anchors.fill: parent
    }
    MediaOverlays {
        anchors.fill: parent
    }
    SettingsLayers {
        anchors.fill: parent
    }
    // The full-page appearance editor stays mounted and hidden with the desktop layout, once made, at its size:
    // no road opens it, the settings section and the narrow page offer the same choices.
    Item {
        width: ShellLayout.desktopSize.width
        height: ShellLayout.desktopSize.height
        RevealOverlay {
            objectName: "appearanceLayer"
            open: false
            keepMounted: desktopLayer.made && AppEnv.appState !== null
            child: Component { AppearancePage {} }
        }
    }
    // Guilds: the drawer's "Создать сервер" and the guild layers over the window.
    Connections {
        target: DrawerModel
        function onRequested(key) { if (key === "createGuild" && AppEnv.appState) AppEnv.appState.guilds.openCreate(false) }
    }
    GuildOverlay {
        anchors.fill: parent
        anchors.topMargin: 34
    }
    // A person's profile and a chat's info over the shell.
    ProfileLayer {
        anchors.fill: parent
        activityCard: Component { ActivityCard {} }
    }
    ChatInfoLayer {
        anchors.fill: parent
        adminPages: Component { ChatAdminPages {} }
    }
    // "Пожаловаться" from the profile or the chat info opens above them.
    ReportLayer {
        anchors.fill: parent
        anchors.topMargin: 34
    }
    // The emoji status picker and the custom emoji dialog, above the profile and the settings that open them.
    EmojiStatusLayers {
        anchors.fill: parent
    }
    // The in-window mini chat, only while one is set.
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.profile.miniChatId !== ""
        source: "qrc:/Zelmor/Features/Profile/qml/MiniWindow.qml"
    }
    // The narrow layout's player capsule (the wide one is the conversation panel's), the floating round note
    // over the conversation, the media viewer over everything, and the in-window video frame above the viewer.
    // The layers made only on demand load by their files: the screens behind them compile on first use.
    Loader {
        x: 12
        y: narrowBar.height + 64
        width: root.width - 24
        active: AppEnv.appState !== null && !ShellLayout.desktop
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Viewer/qml/PlayerCapsule.qml",
                                         { app: Qt.binding(() => AppEnv.appState), compact: true })
    }
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null
        sourceComponent: PipCircle { app: AppEnv.appState; topInset: 120; bottomInset: 90 }
    }
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.viewer.open
        focus: active
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Viewer/qml/MediaViewer.qml",
                                         { app: Qt.binding(() => AppEnv.appState) })
    }
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.viewer.pipOpen
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Viewer/qml/VideoPipOverlay.qml",
                                         { app: Qt.binding(() => AppEnv.appState) })
    }
    // A ringing call's banner on top of everything while its own window is not up.
    CallPalette {
        id: shellPalette
        brand: ViewEnv.tokens.accent
    }
    Loader {
        width: parent.width
        active: AppEnv.appState !== null && AppEnv.appState.calls.showIncomingOverlay
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Calls/qml/IncomingCallOverlay.qml", {
            calls: Qt.binding(() => AppEnv.appState.calls),
            callPalette: Qt.binding(() => shellPalette)
        })
    }
    // Adding people to the running call, over the whole window.
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.calls.callInviteOpen
        Component.onCompleted: setSource("qrc:/Zelmor/Features/Calls/qml/CallInvitePicker.qml",
                                         { app: Qt.binding(() => AppEnv.appState) })
    }
    // The source picker of a screen share into the guild voice room.
    CallShareLayer {
        anchors.fill: parent
        sharing: ShellSharing.sharing
        callPalette: shellPalette
    }
    // The chat screens' glyphs, cached while the chat list is the first thing up.
    GlyphWarmup {}
}
