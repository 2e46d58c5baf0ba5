import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Модераторы": people found by name, mail or tag; one account's staff access edited with presets and switches;
// the journal of grants. `state` is the appointment screen's state.
Rectangle {
    id: root
    property var state: null
    readonly property bool wide: width >= 720
    readonly property bool selected: root.state !== null && root.state.selectedId !== ""
    signal closeRequested()

    function tr(text) { return ViewEnv.tr(text, ViewEnv.localeRev) }
    function goBack() {
        if (!root.state || root.state.back(root.wide))
            root.closeRequested()
    }

    color: ViewEnv.tokens.panel
    focus: true
    Keys.onBackPressed: event => { root.goBack(); event.accepted = true }

    component Tab: Rectangle {
        id: tab
        property string label: ""
        property bool current: false
        signal chosen()
        width: tabText.implicitWidth + 24
        height: 30
        radius: 15
        color: current ? Qt.alpha(ViewEnv.tokens.accent, 0.16) : ViewEnv.tokens.hover
        Text {
            id: tabText
            anchors.centerIn: parent
            text: tab.label
            textFormat: Text.PlainText
            color: tab.current ? ViewEnv.tokens.accent : ViewEnv.tokens.dim
        }
        TapHandler { onTapped: tab.chosen() }
    }
    component Tabs: Row {
        spacing: 8
        Tab {
            objectName: "appointTabPeople"
            label: root.tr("Люди")
            current: root.state !== null && !root.state.journalTab
            onChosen: root.state.journalTab = false
        }
        Tab {
            objectName: "appointTabJournal"
            label: root.tr("Журнал")
            current: root.state !== null && root.state.journalTab
            onChosen: root.state.journalTab = true
        }
    }
    component Caption: Text {
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.bold: true
        color: ViewEnv.tokens.dim
    }
    component Person: Rectangle {
        id: person
        property var row: ({})
        readonly property bool highlighted: root.wide && row.selected === true
        objectName: "appointPerson_" + row.id
        width: parent ? parent.width : 0
        height: personBody.implicitHeight + 20
        radius: 12
        color: highlighted ? Qt.alpha(ViewEnv.tokens.accent, 0.14) : "transparent"
        border.color: highlighted ? Qt.alpha(ViewEnv.tokens.accent, 0.55) : ViewEnv.tokens.border
        Column {
            id: personBody
            x: 10
            y: 10
            width: parent.width - 40
            spacing: 2
            Text {
                width: parent.width
                text: person.row.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "appointPersonLine"
                width: parent.width
                text: person.row.lineIsKey ? root.tr(person.row.line) : (person.row.line || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: ViewEnv.tokens.dim
            }
        }
        Text {
            visible: !root.wide
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            font.pixelSize: 20
            color: ViewEnv.tokens.faint
        }
        TapHandler { onTapped: root.state.open(person.row.id) }
    }

    InputSink {}
    Rectangle {
        id: header
        width: parent.width
        height: 52
        color: ViewEnv.tokens.headerBg
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ViewEnv.tokens.border }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                objectName: "appointBack"
                visible: !root.wide
                text: "‹"
                font.pixelSize: 26
                color: ViewEnv.tokens.text
                TapHandler { onTapped: root.goBack() }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.tr("Модераторы")
                textFormat: Text.PlainText
                font.pixelSize: root.wide ? 19 : 17
                font.bold: true
                color: ViewEnv.tokens.text
            }
            Tabs { visible: root.wide; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "appointClose"
            visible: root.wide
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: root.tr("Закрыть")
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accent
            TapHandler { onTapped: root.closeRequested() }
        }
    }
    Tabs {
        id: narrowTabs
        visible: !root.wide && !root.selected
        x: 12
        anchors.top: header.bottom
        anchors.topMargin: visible ? 10 : 0
        height: visible ? implicitHeight : 0
    }
    Item {
        id: body
        anchors.top: narrowTabs.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property bool journal: root.state !== null && root.state.journalTab

        // The people list.
        Flickable {
            id: people
            visible: !body.journal && (root.wide || !root.selected)
            width: root.wide ? 392 : parent.width
            height: parent.height
            contentHeight: peopleColumn.implicitHeight + 24
            clip: true
            Column {
                id: peopleColumn
                x: 12
                width: people.width - 24
                spacing: 6
                Rectangle {
                    width: parent.width
                    height: 38
                    radius: 10
                    color: ViewEnv.tokens.fieldBg
                    TextInput {
                        id: search
                        objectName: "appointSearch"
                        anchors.fill: parent
                        anchors.margins: 10
                        text: root.state ? root.state.query : ""
                        color: ViewEnv.tokens.text
                        clip: true
                        onTextEdited: root.state.query = text
                    }
                    Text {
                        anchors.fill: parent
                        anchors.margins: 10
                        visible: search.text === ""
                        text: root.tr("Имя, почта или @тег")
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.faint
                    }
                }
                Text {
                    objectName: "appointPeopleBody"
                    visible: text !== ""
                    text: root.state ? root.tr(root.state.peopleBody) : ""
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                }
                Column {
                    visible: root.state !== null && root.state.peopleBody === ""
                    width: parent.width
                    spacing: 6
                    Caption {
                        visible: root.state !== null && root.state.query.trim() === ""
                        text: root.tr("С доступом")
                    }
                    Repeater {
                        model: root.state ? root.state.holders : []
                        delegate: Person { required property var modelData; row: modelData }
                    }
                    Caption { text: root.tr("Найти человека") }
                    Text {
                        visible: root.state !== null && root.state.found.length === 0
                        text: root.tr("Никого не нашлось")
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.dim
                    }
                    Repeater {
                        model: root.state ? root.state.found : []
                        delegate: Person { required property var modelData; row: modelData }
                    }
                }
            }
        }
        Rectangle {
            visible: root.wide && !body.journal
            x: 392
            width: 1
            height: parent.height
            color: ViewEnv.tokens.border
        }
        Text {
            visible: root.wide && !body.journal && !root.selected
            x: 392 + (parent.width - 392 - implicitWidth) / 2
            y: (parent.height - implicitHeight) / 2
            text: root.tr("Выберите человека слева")
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }

        // The editor of the selected account.
        Flickable {
            id: editor
            objectName: "appointEditor"
            visible: !body.journal && root.selected
            x: root.wide ? 393 + Math.max(0, (parent.width - 393 - width) / 2) : 0
            width: root.wide ? Math.min(640, parent.width - 393) : parent.width
            height: parent.height
            contentHeight: editorColumn.implicitHeight + 24
            clip: true
            Column {
                id: editorColumn
                x: 16
                width: editor.width - 32
                spacing: 10
                Text {
                    width: parent.width
                    text: root.state ? root.state.displayName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    font.bold: true
                    color: ViewEnv.tokens.text
                }
                Text {
                    visible: text !== ""
                    text: root.state ? root.state.secondary : ""
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                }
                Text {
                    objectName: "appointOwner"
                    visible: root.state !== null && root.state.owner
                    width: parent.width
                    text: root.tr("Это владелец. Его доступ — почта в списке администраторов, маска на него не ставится.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: ViewEnv.tokens.text
                }
                Column {
                    visible: root.state !== null && !root.state.owner
                    width: parent.width
                    spacing: 10
                    Text {
                        width: parent.width
                        text: root.tr("Набор только проставляет галочки. После него любую можно снять или добавить.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: ViewEnv.tokens.dim
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: root.state ? root.state.presets : []
                            delegate: Rectangle {
                                id: preset
                                required property var modelData
                                readonly property bool current: root.state.editedMask === modelData.mask
                                objectName: "appointPreset_" + modelData.mask
                                width: presetText.implicitWidth + 24
                                height: 30
                                radius: 15
                                color: current ? Qt.alpha(ViewEnv.tokens.accent, 0.16) : ViewEnv.tokens.hover
                                Text {
                                    id: presetText
                                    anchors.centerIn: parent
                                    text: root.tr(preset.modelData.label)
                                    textFormat: Text.PlainText
                                    color: preset.current ? ViewEnv.tokens.accent : ViewEnv.tokens.text
                                }
                                TapHandler { onTapped: root.state.editedMask = preset.modelData.mask }
                            }
                        }
                    }
                    // The ten rows close together, so the save button under them shows at the window's
                    // default height without scrolling.
                    Column {
                        width: parent.width
                        Repeater {
                            model: root.state ? root.state.caps : []
                            delegate: Item {
                                id: cap
                                required property var modelData
                                readonly property bool on: (root.state.editedMask & modelData.bit) !== 0
                                objectName: "appointCap_" + modelData.bit
                                width: editorColumn.width
                                height: capText.implicitHeight + 8
                                Column {
                                    id: capText
                                    y: 4
                                    width: parent.width - 40
                                    Text {
                                        text: root.tr(cap.modelData.title)
                                        textFormat: Text.PlainText
                                        color: ViewEnv.tokens.text
                                    }
                                    Text {
                                        width: parent.width
                                        text: root.tr(cap.modelData.description)
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: ViewEnv.tokens.dim
                                    }
                                }
                                Rectangle {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22
                                    height: 22
                                    radius: 6
                                    color: cap.on ? ViewEnv.tokens.accent : "transparent"
                                    border.width: cap.on ? 0 : 1
                                    border.color: ViewEnv.tokens.border
                                    Text {
                                        anchors.centerIn: parent
                                        visible: cap.on
                                        text: "✓"
                                        color: "white"
                                    }
                                }
                                TapHandler { onTapped: root.state.toggleBit(cap.modelData.bit) }
                            }
                        }
                    }
                    DeskButton {
                        objectName: "appointSave"
                        tone: "primary"
                        label: root.state && root.state.editedMask !== 0 ? root.tr("Сохранить") : root.tr("Снять доступ")
                        enabledNow: root.state !== null && !root.state.saving
                        onActivated: root.state.save()
                    }
                }
            }
        }

        // The journal of grants.
        ListView {
            objectName: "appointGrants"
            visible: body.journal
            width: root.wide ? Math.min(880, parent.width) : parent.width
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            clip: true
            model: root.state ? root.state.grants : []
            delegate: Rectangle {
                id: grant
                required property var modelData
                x: 12
                width: ListView.view.width - 24
                height: grantBody.implicitHeight + 20
                radius: 12
                color: "transparent"
                border.color: ViewEnv.tokens.border
                Column {
                    id: grantBody
                    x: 10
                    y: 10
                    width: parent.width - 100
                    spacing: 2
                    Text {
                        width: parent.width
                        text: grant.modelData.who
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        width: parent.width
                        text: grant.modelData.change
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: ViewEnv.tokens.dim
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: grant.modelData.time
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ViewEnv.tokens.faint
                }
            }
            Text {
                objectName: "appointGrantsEmpty"
                anchors.centerIn: parent
                visible: text !== ""
                text: root.state ? root.tr(root.state.grantsEmpty) : ""
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
            }
        }
    }
}
