import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Стол": the tab chips the mask allows, the tab's list and, wide, the open case or journal entry beside it;
// narrow, the open case or entry in place of the list. `session` is the window's moderation session: its
// `desk` is the desk's state, `deskRows` the current tab's rows (a list model), `deskCase` and `deskAct` the open ones.
Rectangle {
    id: root
    property var session: null
    readonly property var screen: root.session ? root.session.desk : null
    readonly property var rows: root.session ? root.session.deskRows : null
    readonly property int rowCount: root.rows ? root.rows.count : 0
    readonly property var detail: root.session ? root.session.deskCase : ({})
    readonly property var act: root.session ? root.session.deskAct : ({})
    readonly property bool wide: width >= 720
    readonly property var chips: root.screen ? root.screen.chips : []
    readonly property string tab: root.screen ? root.screen.tab : "queue"
    readonly property bool caseShown: root.tab !== "journal" && root.detail.id !== undefined
    readonly property bool actShown: root.tab === "journal" && root.act.id !== undefined
    readonly property bool listShown: root.wide || (!root.caseShown && !root.actShown)

    function tr(text) { return ViewEnv.tr(text, ViewEnv.localeRev) }
    function chipLabel(key) {
        return key === "appeals" ? root.tr("Апелляции") : key === "journal" ? root.tr("Журнал") : root.tr("Очередь")
    }
    // One step back: the open entry or case, then the queue tab, then the desk itself.
    function goBack() {
        if (!root.screen || root.screen.back(root.wide))
            root.session.closeStaffQueue()
    }

    color: ViewEnv.tokens.panel
    focus: true
    Keys.onBackPressed: event => { root.goBack(); event.accepted = true }

    InputSink {}
    ModerationHeader {
        id: header
        width: parent.width
        title: root.tr("Стол")
        wide: root.wide
        onBackRequested: root.goBack()
        onCloseRequested: root.session.closeStaffQueue()
        Text {
            objectName: "deskRefresh"
            text: root.tr("Обновить")
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accent
            font.pixelSize: 14
            TapHandler { onTapped: if (root.screen) root.screen.reload() }
        }
    }
    Flow {
        id: chipRow
        objectName: "deskChips"
        visible: root.chips.length > 0 && root.listShown
        anchors.top: header.bottom
        x: 12
        y: header.height
        topPadding: visible ? 10 : 0
        width: (root.wide && root.tab !== "journal" ? 392 : root.width) - 24
        height: visible ? implicitHeight : 0
        spacing: 8
        Repeater {
            model: root.chips
            delegate: Rectangle {
                id: chip
                required property string modelData
                objectName: "deskChip_" + modelData
                width: label.implicitWidth + 24
                height: 30
                radius: 15
                color: root.tab === modelData ? ViewEnv.tokens.accent : ViewEnv.tokens.hover
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: root.chipLabel(chip.modelData)
                    textFormat: Text.PlainText
                    color: root.tab === chip.modelData ? "white" : ViewEnv.tokens.text
                }
                TapHandler { onTapped: if (root.screen) root.screen.setTab(chip.modelData) }
            }
        }
    }
    Item {
        id: left
        visible: root.listShown
        anchors.top: chipRow.bottom
        anchors.bottom: parent.bottom
        width: root.wide ? 392 : root.width
        Text {
            objectName: "deskBody"
            anchors.centerIn: parent
            visible: text !== ""
            text: !root.screen ? ""
                  : root.tab === "queue" ? root.tr(root.screen.queueBody())
                  : root.rowCount === 0 ? (root.tab === "appeals" ? root.tr("Апелляций нет") : root.tr("Журнал пуст"))
                  : ""
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        ListView {
            id: list
            objectName: "deskList"
            anchors.fill: parent
            anchors.topMargin: 10
            spacing: 8
            clip: true
            reuseItems: true
            model: root.rows
            // The row's ring is drawn above its texts (it never covers them): the rows' rings, titles and
            // lines then each go to the screen in one batch instead of one draw per item, which a software
            // rasteriser pays for on every scrolled frame.
            delegate: Item {
                id: row
                required property string rowId
                required property bool journal
                required property string first
                required property string second
                required property string third
                required property string fourth
                required property int count
                required property string holder
                readonly property bool selected: root.wide && root.screen !== null
                    && (journal ? root.screen.selectedActId === rowId : root.screen.selectedCaseId === rowId)
                objectName: "deskRow_" + rowId
                x: 12
                width: ListView.view.width - 24
                height: Math.max(rowBody.implicitHeight, side.implicitHeight) + 20
                Rectangle {
                    visible: row.selected
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 11
                    color: Qt.alpha(ViewEnv.tokens.accent, 0.12)
                }
                Column {
                    id: rowBody
                    x: 10
                    y: 10
                    width: parent.width - 20 - side.width
                    spacing: 4
                    Text {
                        width: parent.width
                        text: row.journal ? row.first
                              : root.tr(ModerationText.category(row.first)) + " · " + root.tr(ModerationText.kind(row.second))
                                + (row.count >= 2 ? " · " + row.count : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.bold: true
                        color: !row.journal && row.first === "illegal" ? "#FF6B7E" : ViewEnv.tokens.text
                    }
                    Text {
                        width: parent.width
                        text: row.journal ? root.tr(row.second) : row.third !== "" ? row.third : root.tr("Без текста")
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        color: ViewEnv.tokens.dim
                    }
                    Text {
                        readonly property string line: row.journal ? row.third : row.fourth
                        visible: line !== ""
                        width: parent.width
                        text: row.journal ? line : root.tr(line) + row.holder
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: ViewEnv.tokens.faint
                    }
                }
                Row {
                    id: side
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text {
                        visible: row.journal
                        text: row.journal ? row.fourth : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ViewEnv.tokens.faint
                    }
                    Text {
                        visible: !root.wide
                        text: "›"
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        color: ViewEnv.tokens.faint
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.color: row.selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
                }
                TapHandler {
                    onTapped: {
                        if (row.selected || !root.screen)
                            return
                        if (row.journal)
                            root.screen.openAct(row.rowId)
                        else
                            root.screen.openCase(row.rowId)
                    }
                }
            }
        }
    }
    Rectangle {
        visible: root.wide
        anchors.left: left.right
        anchors.top: left.top
        anchors.bottom: left.bottom
        width: 1
        color: ViewEnv.tokens.border
    }
    Item {
        id: pane
        anchors.top: root.wide && root.tab === "journal" ? chipRow.bottom : header.bottom
        anchors.bottom: parent.bottom
        x: root.wide ? 393 : 0
        width: root.wide ? root.width - 393 : root.width
        visible: root.wide || root.caseShown || root.actShown
        Loader {
            objectName: "deskCasePane"
            active: root.caseShown
            width: Math.min(720, pane.width)
            height: pane.height
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: CaseDetail {
                detail: root.detail
                screen: root.screen
                session: root.session
                wide: root.wide
            }
        }
        Loader {
            objectName: "deskActPane"
            active: root.actShown
            width: Math.min(720, pane.width)
            height: pane.height
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: ActDetail {
                act: root.act
                wide: root.wide
            }
        }
        Text {
            objectName: "deskPlaceholder"
            visible: root.wide && !root.caseShown && !root.actShown
            anchors.centerIn: parent
            text: root.tab === "journal" ? root.tr("Выберите запись слева") : root.tr("Выберите дело слева")
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
    }
}
