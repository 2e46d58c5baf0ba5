import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The search tab: the results of the query typed in the tab bar, or the people row and the recent searches.
Item {
    id: root
    property string query: ""
    property real topPad: 0
    property real bottomPad: 0
    signal openChat(string chatId)

    readonly property real barGap: Math.max(bottomPad - 6, 12)
    readonly property real contentBottom: search.hasQuery ? bottomPad : 42 + barGap + 8

    MobileSearchModel {
        id: search
        app: AppEnv.appState
        query: root.query
        onOpenRequested: (chatId) => root.openChat(chatId)
    }

    ListView {
        id: results
        objectName: "searchResults"
        visible: search.hasQuery
        anchors.fill: parent
        anchors.topMargin: root.topPad
        anchors.bottomMargin: root.contentBottom
        topMargin: 8
        bottomMargin: 12
        clip: true
        model: search.hasQuery ? search.resultRows : []
        delegate: MobileSearchResultRow {
            width: results.width
            onTapped: (row) => search.openResult(row)
        }
    }

    Flickable {
        id: surface
        objectName: "searchSurface"
        visible: !search.hasQuery
        anchors.fill: parent
        anchors.topMargin: root.topPad
        anchors.bottomMargin: root.contentBottom
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 8
            width: surface.width

            ListView {
                objectName: "searchPeople"
                visible: count > 0
                width: parent.width
                height: visible ? 92 : 0
                orientation: ListView.Horizontal
                leftMargin: 12
                rightMargin: 12
                model: search.peopleRows
                delegate: MobileSearchPersonTile {
                    onPicked: (chatId) => search.openChat(chatId)
                }
            }
            Item {
                visible: search.recentRows.length > 0
                width: parent.width
                height: 36
                Text {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("НЕДАВНИЕ", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.mts(11, 500, 0.5)
                    color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.45) : ViewEnv.tokens.dim
                }
                PressScale {
                    objectName: "searchClearRecent"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: clearLabel.implicitWidth + 8
                    height: clearLabel.implicitHeight + 4
                    onTapped: search.clearRecent()
                    Text {
                        id: clearLabel
                        x: 4
                        y: 2
                        text: ViewEnv.tr("Очистить", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.mts(13, 500)
                        color: ViewEnv.tokens.accent
                    }
                }
            }
            Repeater {
                model: search.recentRows
                delegate: MobileSearchRecentRow {
                    width: column.width
                    onOpened: (chatId) => search.openChat(chatId)
                    onRemoved: (chatId) => search.removeRecent(chatId)
                }
            }
            Item {
                visible: search.recentRows.length === 0
                width: parent.width
                height: hint.implicitHeight + 48
                Text {
                    id: hint
                    objectName: "searchHint"
                    x: 24
                    y: 48
                    width: parent.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ViewEnv.tr("Введите имя, чат или текст сообщения", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.mts(14)
                    color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.38) : ViewEnv.tokens.faint
                }
            }
        }
    }

    EdgeBlur {
        atTop: false
        height: root.contentBottom + 8
    }

    LiquidGlass {
        objectName: "searchSegments"
        visible: !search.hasQuery
        x: 14
        width: parent.width - 28
        y: parent.height - root.barGap - height
        height: 42
        radius: 21
        blurSigma: 30
        fillOpacity: 0.09
        padding: 4
        Row {
            width: parent.width
            Repeater {
                model: search.segments
                delegate: Rectangle {
                    id: seg
                    required property string modelData
                    required property int index
                    readonly property bool chosen: search.segment === index
                    objectName: "searchSegment_" + index
                    width: parent.width / 4
                    height: 34
                    radius: 16
                    color: chosen ? Qt.alpha(ViewEnv.tokens.accent, 0.32) : "transparent"
                    Behavior on color { ColorAnimation { duration: ViewEnv.reduceMotion ? 0 : 180 } }
                    Text {
                        anchors.centerIn: parent
                        text: ViewEnv.tr(seg.modelData, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.mts(13, seg.chosen ? 600 : 500)
                        color: seg.chosen ? "white" : ViewEnv.tokens.dim
                    }
                    ControlArea {
                        anchors.fill: parent
                        accessibleRole: Accessible.PageTab
                        selected: seg.chosen
                        onClicked: search.segment = seg.index
                    }
                }
            }
        }
    }
}
