import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// The sidebar's search field: magnifier, text, hint while empty, clear button while a query is set.
Rectangle {
    id: field
    property SidebarModel sidebar: SidebarModel {}
    readonly property alias input: input.input

    height: 32
    radius: 16
    color: nav.field

    NavColors {
        id: nav
    }
    SvgIcon {
        id: glass
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.3-4.3"
        color: nav.icon
        strokeWidth: 2
    }
    SelectableEditableText {
        id: input
        editorName: "searchInput"
        x: glass.x + glass.width + 8
        width: field.width - x - (clear.visible ? clear.width + 11 : 11)
        anchors.verticalCenter: parent.verticalCenter
        font: Style.ts(12.5)
        textColor: ViewEnv.tokens.text
        selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.28)
        placeholder: ViewEnv.tr("Поиск", ViewEnv.localeRev)
        placeholderColor: nav.prev
        onEdited: text => field.sidebar.editSearch(text)
        onEditingChanged: field.sidebar.searchFocused = editing
        Connections {
            target: field.sidebar
            function onSearchTextChanged() {
                if (input.text !== field.sidebar.searchText)
                    input.text = field.sidebar.searchText
            }
            // A pick on the pre-search surface lets go of the field, so the next click into it takes it again.
            function onModeChanged() {
                if (!field.sidebar.searchFocused && input.editing)
                    input.input.focus = false
            }
        }
    }
    // Ctrl+K takes the keys to the search from anywhere in the window while the sidebar shows.
    Shortcut {
        sequence: "Ctrl+K"
        enabled: field.visible
        onActivated: input.ensureFocus()
    }
    HoverButton {
        id: clear
        objectName: "searchClear"
        visible: AppEnv.appState !== null && AppEnv.appState.search.sidebarQuery.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        hoverColor: nav.hover
        accessibleName: ViewEnv.tr("Очистить", ViewEnv.localeRev)
        onTapped: field.sidebar.clearSearch()
        SvgIcon {
            width: 12
            height: 12
            size: 12
            path: "M18 6 6 18M6 6l12 12"
            color: nav.icon
            strokeWidth: 2
        }
    }
}
