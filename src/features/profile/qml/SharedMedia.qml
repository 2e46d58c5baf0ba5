import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The profile chat's shared media: heading, search, tab chips, and the items of the chosen tab.
Column {
    id: root
    property var app: AppEnv.appState
    property string heading: ""
    readonly property var t: ViewEnv.tokens
    readonly property string tab: app.lookup.profileTab
    readonly property var items: app.profile.items
    readonly property var tabs: [
        { key: "media", label: "Медиа", hint: "Поиск медиа" },
        { key: "files", label: "Файлы", hint: "Поиск файлов" },
        { key: "music", label: "Музыка", hint: "Поиск музыки" },
        { key: "voice", label: "Голосовые", hint: "Поиск голосовых" },
        { key: "circles", label: "Кружки", hint: "Поиск кружков" }
    ]
    readonly property int tabIndex: Math.max(0, ["media", "files", "music", "voice", "circles"].indexOf(tab))
    // What the dialog's scroller shows, in this column's coordinates; a height below 0 shows all of it.
    property real viewTop: 0
    property real viewHeight: -1
    readonly property int rowHeight: 52
    signal menuRequested(point pos, string key)
    spacing: 10

    // The height of a list's window over its box, and where that window stands in the box.
    function shownHeight(box) {
        return viewHeight < 0 ? box.height : Math.min(box.height, viewHeight)
    }
    function shownTop(box, shown) {
        return Math.max(0, Math.min(viewTop - box.y, box.height - shown))
    }

    Text {
        textFormat: Text.PlainText
        text: root.heading
        color: root.t.text
        font: Style.ts(15, 700)
    }
    Rectangle {
        width: root.width
        height: 38
        radius: 19
        color: root.t.search
        border.color: root.t.border
        SvgIcon {
            id: lens
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            path: "M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14Zm5 12 4 4"
            size: 15
            color: root.t.dim
        }
        TextInput {
            id: field
            objectName: "mediaSearch"
            anchors.left: lens.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: root.t.text
            selectionColor: root.t.accent
            font: Style.ts(13.5)
            clip: true
            // Takes the query in force first, then reports every change.
            Component.onCompleted: {
                text = root.app.profile.mediaQuery
                textEdited.connect(() => root.app.profile.searchProfileMedia(text))
            }
            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                visible: field.text === ""
                text: ViewEnv.tr(root.tabs[root.tabIndex].hint, ViewEnv.localeRev)
                color: root.t.faint
                font: field.font
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    // The labels at their widest (bold): the chips' inner room shrinks from 28 so that all five fit the panel;
    // a narrower panel still scrolls the strip.
    Row {
        id: labelWidths
        visible: false
        Repeater {
            model: root.tabs
            Text {
                required property var modelData
                text: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13, 700)
            }
        }
    }
    ListView {
        id: strip
        objectName: "mediaTabs"
        readonly property real chipRoom: Math.max(16, Math.min(28, (width - spacing * (root.tabs.length - 1)
                                                                      - labelWidths.implicitWidth) / root.tabs.length))
        width: root.width
        height: 34
        orientation: ListView.Horizontal
        spacing: 8
        model: root.tabs
        delegate: Rectangle {
            required property var modelData
            readonly property bool selected: modelData.key === root.tab
            objectName: "tab_" + modelData.key
            width: chipText.implicitWidth + strip.chipRoom
            height: 34
            radius: 17
            color: selected ? Qt.rgba(root.t.accent.r, root.t.accent.g, root.t.accent.b, ViewEnv.dark ? 0.2 : 0.14)
                            : root.t.cardBg
            border.color: selected ? root.t.accentBord : root.t.border
            Text {
                textFormat: Text.PlainText
                id: chipText
                anchors.centerIn: parent
                text: ViewEnv.tr(parent.modelData.label, ViewEnv.localeRev)
                color: parent.selected ? root.t.accentText : root.t.dim
                font: Style.ts(13, parent.selected ? 700 : 500)
            }
            ControlArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                accessibleRole: Accessible.PageTab
                selected: parent.selected
                onClicked: root.app.lookup.profileTab = parent.modelData.key
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "mediaEmpty"
        visible: root.items.count === 0
        width: root.width
        topPadding: 32
        bottomPadding: 32
        horizontalAlignment: Text.AlignHCenter
        text: root.app.profile.mediaQuery.trim() !== "" ? ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
                                                        : ViewEnv.tr("Здесь пока пусто", ViewEnv.localeRev)
        color: root.t.dim
        font: Style.ts(13)
    }
    // The grid and the lists make delegates only for what the dialog's scroller shows (and a margin around
    // it): each stands in a box of its full height and slides within it along with the view, keeping its own
    // content at the place the box gives it.
    Item {
        id: gridBox
        visible: root.tab === "media" && root.items.count > 0
        width: root.width
        height: visible ? Math.ceil(root.items.count / 3) * grid.cellHeight : 0
        GridView {
            id: grid
            objectName: "mediaGrid"
            // Three cells of a third of the width and the 4 px gap each: the last gap stands past the edge.
            width: parent.width + 4
            height: root.shownHeight(gridBox)
            y: root.shownTop(gridBox, height)
            cellWidth: (root.width + 4) / 3
            cellHeight: cellWidth
            cacheBuffer: Math.max(cellHeight * 2, height / 2)
            interactive: false
            model: root.tab === "media" ? root.items : null
            delegate: MediaTile {
                width: grid.cellWidth - 4
                height: grid.cellHeight - 4
                app: root.app
                onMenuRequested: (pos, key) => root.menuRequested(pos, key)
            }
            // The view moves its content back to the start on a new model; it follows the box again.
            onYChanged: contentY = y
            onContentYChanged: if (contentY !== y) contentY = y
            Component.onCompleted: contentY = y
        }
    }
    Item {
        id: rowBox
        visible: root.tab !== "media" && root.items.count > 0
        width: root.width
        height: visible ? root.items.count * (root.rowHeight + rows.spacing) - rows.spacing : 0
        ListView {
            id: rows
            objectName: "mediaRows"
            width: parent.width
            height: root.shownHeight(rowBox)
            y: root.shownTop(rowBox, height)
            spacing: 6
            cacheBuffer: Math.max(root.rowHeight * 4, height / 2)
            interactive: false
            model: root.tab !== "media" ? root.items : null
            delegate: MediaRow {
                width: root.width
                height: root.rowHeight
                app: root.app
                tab: root.tab
                onMenuRequested: (pos, key) => root.menuRequested(pos, key)
            }
            onYChanged: contentY = y
            onContentYChanged: if (contentY !== y) contentY = y
            Component.onCompleted: contentY = y
        }
    }
}
