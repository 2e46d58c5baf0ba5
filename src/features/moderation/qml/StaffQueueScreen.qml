import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Стол": the tab chips the mask allows, the tab's list and, when wide, the selected case beside it.
// `screen` is the desk screen's state; `cases` the rows of the current tab as maps (id, kind, category,
// snapshot, count).
Rectangle {
    id: root
    property var screen: null
    property var cases: []
    readonly property bool wide: width >= 720
    readonly property var chips: root.screen ? root.screen.chips : []
    readonly property string tab: root.screen ? root.screen.tab : "queue"
    signal closeRequested()

    function chipLabel(key) {
        return key === "appeals" ? ViewEnv.tr("Апелляции", ViewEnv.localeRev)
                                 : key === "journal" ? ViewEnv.tr("Журнал", ViewEnv.localeRev)
                                                     : ViewEnv.tr("Очередь", ViewEnv.localeRev)
    }
    function goBack() {
        if (!root.screen || root.screen.back(root.wide))
            root.closeRequested()
    }

    color: ViewEnv.tokens.panel

    ModerationHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Стол", ViewEnv.localeRev)
        wide: root.wide
        onBackRequested: root.goBack()
        onCloseRequested: root.closeRequested()
        Text {
            objectName: "deskRefresh"
            text: ViewEnv.tr("Обновить", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accent
            font.pixelSize: 14
            TapHandler { onTapped: if (root.screen) root.screen.reload() }
        }
    }
    Item {
        id: left
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: root.wide ? 392 : root.width
        Flow {
            id: chipRow
            x: 12
            y: root.chips.length > 0 ? 10 : 0
            width: parent.width - 24
            height: root.chips.length > 0 ? implicitHeight : 0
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
        Text {
            objectName: "deskBody"
            anchors.centerIn: parent
            visible: text !== ""
            text: !root.screen ? ""
                  : root.tab === "queue" ? root.screen.queueBody()
                  : root.cases.length === 0 ? (root.tab === "appeals" ? ViewEnv.tr("Апелляций нет", ViewEnv.localeRev)
                                                                      : ViewEnv.tr("Журнал пуст", ViewEnv.localeRev))
                  : ""
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        ListView {
            anchors.top: chipRow.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8
            clip: true
            model: root.cases
            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property bool selected: root.wide && root.screen !== null
                                                 && root.screen.selectedCaseId === modelData.id
                x: 12
                width: ListView.view.width - 24
                height: rowBody.implicitHeight + 20
                radius: 12
                color: selected ? Qt.alpha(ViewEnv.tokens.accent, 0.12) : "transparent"
                border.color: selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
                Column {
                    id: rowBody
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Text {
                        text: ViewEnv.tr(ModerationText.category(row.modelData.category || ""), ViewEnv.localeRev)
                              + " · " + ViewEnv.tr(ModerationText.kind(row.modelData.kind || ""), ViewEnv.localeRev)
                              + ((row.modelData.count || 0) >= 2 ? " · " + row.modelData.count : "")
                        textFormat: Text.PlainText
                        font.bold: true
                        color: row.modelData.category === "illegal" ? "#E5484D" : ViewEnv.tokens.text
                    }
                    Text {
                        width: parent.width
                        text: row.modelData.snapshot ? row.modelData.snapshot
                                                     : ViewEnv.tr("Без текста", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        color: ViewEnv.tokens.dim
                    }
                }
                TapHandler { onTapped: if (!row.selected && root.screen) root.screen.openCase(row.modelData.id) }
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
    Text {
        objectName: "deskPlaceholder"
        visible: root.wide && !(root.screen && root.screen.hasSelectedCase())
        x: 392 + (root.width - 392 - implicitWidth) / 2
        y: header.height + (root.height - header.height - implicitHeight) / 2
        text: ViewEnv.tr("Выберите дело слева", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.dim
    }
}
