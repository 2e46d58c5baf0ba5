import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// The full-window viewer of a chat's photos and videos: three recycled page slots around the current page, the
// chrome, the filmstrip and the menu. Everything it decides lives in ViewerController.
FocusScope {
    id: root
    required property AppState app
    readonly property ViewerState viewer: app.viewer
    property real openT: 0
    focus: true

    ViewerController {
        id: ctl
        appState: root.app
        window: root.Window.window
    }

    // A modal screen: Tab stays within the viewer, and the keys go back where they were when it closes.
    Component.onCompleted: {
        Access.keysTaken(root, root.Window.activeFocusItem)
        Access.holdTab(root, true)
        openAnim.start()
        forceActiveFocus()
    }
    Component.onDestruction: {
        const back = Access.keysBack(root)
        if (back)
            back.forceActiveFocus()
    }
    NumberAnimation on openT {
        id: openAnim; running: false; from: 0; to: 1; duration: 320; easing.type: Easing.OutCubic
        onFinished: ctl.openFinished()
    }
    NumberAnimation {
        id: closeAnim
        target: root; property: "openT"; to: 0; duration: 320; easing.type: Easing.OutCubic
        onFinished: ctl.closeFinished()
    }
    Connections {
        target: ctl
        function onChromeChanged() { if (ctl.closing && !closeAnim.running && root.openT > 0) closeAnim.start() }
        function onSaveDialogRequested(title, folder, suggested) {
            saveDialog.title = title
            saveDialog.currentFolder = folder
            saveDialog.selectedFile = suggested
            saveDialog.open()
        }
    }
    // "Сохранить как…": the user picks the place; the controller writes the bytes it holds.
    FileDialog {
        id: saveDialog
        objectName: "viewerSaveDialog"
        fileMode: FileDialog.SaveFile
        onAccepted: ctl.saveDialogAnswered(selectedFile)
        onRejected: ctl.saveDialogAnswered("")
    }

    Keys.onPressed: event => { event.accepted = ctl.key(event.key, event.isAutoRepeat) }

    Rectangle { anchors.fill: parent; color: "#0A0A0C"; opacity: 0.95 * root.openT }

    readonly property bool settled: ctl.opened && !ctl.closing
    // The current page's picture is decoded: the pages beside it decode after it, and the filmstrip's thumbnails
    // wait for the first one (the image thread takes the newest request first).
    property bool currentSettled: false
    property bool firstSettled: false
    onCurrentSettledChanged: if (currentSettled) firstSettled = true
    Item {
        id: pages
        anchors.fill: parent
        opacity: ctl.heroActive ? 0 : root.settled ? 1 : root.openT
        scale: ctl.heroActive || root.settled ? 1 : 0.94 + 0.06 * root.openT
        // Dragged sideways to turn the page, up or down to close; let go short of the mark, it springs back.
        transform: Translate { id: drag; x: swipeArea.dragX; y: swipeArea.dragY }
        Repeater {
            model: ctl.count >= 2 ? 3 : 1
            delegate: Loader {
                id: slot
                required property int index
                // Each slot keeps its page while the pager moves (slot k holds the page ≡ k mod 3): a step takes a
                // new page into one slot only, and the others keep their decoded pictures.
                readonly property int offset: ctl.count >= 2 ? (((index - ctl.page + 1) % 3) + 3) % 3 - 1 : 0
                readonly property int row: ctl.count > 0 ? (((ctl.current + offset) % ctl.count) + ctl.count) % ctl.count : 0
                readonly property var entry: root.viewer.items.get(row)
                readonly property bool isCurrent: offset === 0
                // The page's picture is decoded (a video page has none to wait for).
                readonly property bool settled: status === Loader.Ready && slot.item.settled !== false
                // The opened item's page picture, for the flying picture to take over while it flies.
                readonly property Item sharp: isCurrent && row === ctl.openIndex && status === Loader.Ready
                                              ? (slot.item.screenPicture || null) : null
                onSettledChanged: if (isCurrent) root.currentSettled = settled
                onIsCurrentChanged: if (isCurrent) { root.currentSettled = settled; root.heroSharp = sharp }
                onSharpChanged: if (isCurrent) root.heroSharp = sharp
                Component.onCompleted: if (isCurrent) { root.currentSettled = settled; root.heroSharp = sharp }
                x: offset * pages.width
                width: pages.width
                height: pages.height
                visible: isCurrent
                // The page number keys the video page: each virtual page gets a player of its own.
                readonly property string pageKey: (entry.isVideo ? "vid " : "pic ") + (ctl.page + offset)
                sourceComponent: entry.isVideo && isCurrent ? videoPage : photoPage
                onPageKeyChanged: if (entry.isVideo && isCurrent) { active = false; active = true }
                Component {
                    id: photoPage
                    ViewerPhotoPage {
                        item: slot.entry
                        zoom: slot.isCurrent ? ctl.zoom : Qt.matrix4x4()
                        zoomed: slot.isCurrent && ctl.zoomed
                        hold: !slot.isCurrent && !root.currentSettled
                        onMenu: pos => ctl.openMenu(pos.x, pos.y, false, root.width, root.height)
                    }
                }
                Component {
                    id: videoPage
                    ViewerVideoPage {
                        item: slot.entry
                        viewer: root.viewer
                        controller: ctl
                        chromeVisible: !ctl.chromeHidden && !ctl.closing
                        bottomInset: ctl.count < 2 || ctl.fullScreen ? 12 : 86
                    }
                }
            }
        }
    }

    // The picture of the item the viewer was opened on, flying between its tile and its place.
    readonly property var openItem: root.viewer.items.get(ctl.openIndex)
    property Item heroSharp: null
    Item {
        id: hero
        objectName: "viewerHero"
        // It shows the page's own picture, decoded at the page's size, instead of its small decode.
        readonly property bool sharp: root.heroSharp !== null
        readonly property var frame: ctl.heroActive ? ctl.heroFrame(root.openT, root.width, root.height) : ({})
        visible: ctl.heroActive && frame.width !== undefined
        x: frame.x || 0
        y: frame.y || 0
        width: frame.width || 0
        height: frame.height || 0
        // A small decode: it flies at once, and the page's own picture takes over once decoded.
        Image {
            id: heroFill
            anchors.fill: parent
            source: (root.openItem.isVideo ? root.openItem.posterSource : root.openItem.source) || ""
            sourceSize.width: 480
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: false
            onStatusChanged: ctl.heroPicture = status === Image.Ready
        }
        RoundedPicture {
            anchors.fill: parent
            source: root.heroSharp || heroFill
            radius: hero.frame.radius || 0
        }
    }

    MouseArea {
        id: swipeArea
        objectName: "viewerSwipe"
        anchors.fill: parent
        z: -1
        enabled: !ctl.closing && !ctl.zoomed
        property point start
        property real dragX: 0
        property real dragY: 0
        property bool vertical: false
        // Recent pointer positions with their times: the speed at the release is measured over at least 50 ms,
        // so moves delivered together after a stalled frame do not pass for a flick.
        property var samples: []
        onPressed: mouse => {
            start = Qt.point(mouse.x, mouse.y)
            samples = [{ x: mouse.x, y: mouse.y, t: Date.now() }]
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            const dx = mouse.x - start.x, dy = mouse.y - start.y
            if (dragX === 0 && dragY === 0)
                vertical = Math.abs(dy) > Math.abs(dx)
            dragX = vertical || ctl.count < 2 ? 0 : dx
            dragY = vertical ? dy : 0
            const now = Date.now()
            samples.push({ x: mouse.x, y: mouse.y, t: now })
            while (samples.length > 2 && now - samples[1].t >= 50)
                samples.shift()
        }
        onReleased: mouse => {
            if (Math.abs(dragX) + Math.abs(dragY) > 0) {
                const now = Date.now()
                const from = samples.length > 0 ? samples[0] : { x: mouse.x, y: mouse.y, t: now }
                const dt = Math.max(50, now - from.t) / 1000
                const vx = (mouse.x - from.x) / dt, vy = (mouse.y - from.y) / dt
                ctl.swipe(dragX, dragY, vertical ? 0 : vx, vertical ? vy : 0, root.width, root.height)
            }
            dragX = 0; dragY = 0; samples = []
        }
        onCanceled: { dragX = 0; dragY = 0 }
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        cursorShape: ctl.chromeHidden ? Qt.BlankCursor : Qt.ArrowCursor
        onPositionChanged: ctl.pokeChrome()
        onWheel: wheel => { ctl.wheel(wheel.angleDelta.y > 0 ? -1 : 1, root.width, root.height); wheel.accepted = true }
    }

    readonly property bool chromeShown: !ctl.chromeHidden && !ctl.closing && !ctl.fullScreen && !ctl.heroActive
    ViewerTopBar {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        shown: root.chromeShown
        index: ctl.current
        count: ctl.count
        onDownload: ctl.download()
        onClose: ctl.requestClose()
    }
    ViewerRoundButton {
        visible: ctl.count > 1
        opacity: root.chromeShown ? 1 : 0
        enabled: root.chromeShown
        x: 14; anchors.verticalCenter: parent.verticalCenter
        icon: "M15 6l-6 6 6 6"; label: "Назад"
        onTapped: ctl.go(-1)
    }
    ViewerRoundButton {
        visible: ctl.count > 1
        opacity: root.chromeShown ? 1 : 0
        enabled: root.chromeShown
        x: parent.width - width - 14; anchors.verticalCenter: parent.verticalCenter
        icon: "M9 6l6 6-6 6"; label: "Вперёд"
        onTapped: ctl.go(1)
    }
    ViewerCaption {
        anchors { left: parent.left; right: parent.right }
        y: parent.height - height - (ctl.count < 2 ? 0 : 86)
        shown: root.chromeShown
        item: root.viewer.items.get(ctl.current)
    }
    ViewerFilmstrip {
        visible: ctl.count > 1
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        shown: root.chromeShown
        items: root.viewer.items
        current: ctl.current
        pictures: root.firstSettled
        onPicked: i => ctl.jumpToItem(i)
    }
    ViewerMenu {
        anchors.fill: parent
        visible: ctl.menuOpen
        controller: ctl
    }
}
