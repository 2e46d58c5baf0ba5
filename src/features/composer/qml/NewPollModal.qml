import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Composer

// "Новый опрос": the question, 2 to 12 options, seven settings with the closing delay, and "Создать", which
// posts the poll to the open chat; a tap on the scrim or "Отмена" closes it with everything typed.
Item {
    id: root
    required property var app

    objectName: "newPollModal"

    NewPollForm {
        id: form
    }
    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: root
            objectName: "pollScrim"
            onClicked: root.app.media.polls.closeNewPoll()
        }
    }
    GlassPanel {
        id: panel
        objectName: "pollPanel"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 32)
        height: Math.min(root.height * 0.88, 64 + formColumn.implicitHeight + 60)
        radius: 22
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        shadow: true
        MouseArea {
            width: panel.width
            height: panel.height
        }
        Text {
            x: 20
            y: 18
            text: ViewEnv.tr("Новый опрос", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.text
            font: Style.ts(16, 700)
        }
        Flickable {
            objectName: "pollScroller"
            x: 16
            y: 56
            width: panel.width - 32
            height: panel.height - 56 - 60
            contentWidth: width
            contentHeight: formColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: formColumn
                width: parent.width
                spacing: 8
                Text {
                    text: ViewEnv.tr("Вопрос", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(12, 600)
                }
                Rectangle {
                    width: parent.width
                    height: 40
                    radius: 12
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.border
                    TextInput {
                        id: question
                        objectName: "pollQuestion"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        color: ViewEnv.tokens.text
                        font: Style.ts(13.5)
                        onTextChanged: form.question = text
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: question.text === ""
                            text: ViewEnv.tr("Задайте вопрос", ViewEnv.localeRev)
                            color: ViewEnv.tokens.faint
                            font: question.font
                        }
                    }
                }
                Text {
                    text: ViewEnv.tr("Варианты ответа", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(12, 600)
                }
                Repeater {
                    id: optionRows
                    model: form.options.length
                    delegate: Row {
                        id: optionRow
                        required property int index
                        objectName: "newPollOption" + index
                        width: formColumn.width
                        height: 40
                        spacing: 8
                        Rectangle {
                            objectName: "pollMarker"
                            visible: form.quiz
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            radius: 10
                            color: form.correctIndex === optionRow.index ? "#2FB45A" : "transparent"
                            border.color: form.correctIndex === optionRow.index ? "#2FB45A" : ViewEnv.tokens.border
                            SvgIcon {
                                visible: form.correctIndex === optionRow.index
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                size: 12
                                strokeWidth: 2.4
                                color: "white"
                                path: "M5 12l5 5 9-10"
                            }
                            ControlArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: form.correctIndex = optionRow.index
                            }
                        }
                        Rectangle {
                            width: parent.width - (form.quiz ? 28 : 0) - (form.options.length > 2 ? 36 : 0)
                            height: 40
                            radius: 12
                            color: ViewEnv.tokens.search
                            border.color: ViewEnv.tokens.border
                            TextInput {
                                id: optionField
                                objectName: "pollOptionField"
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                verticalAlignment: TextInput.AlignVCenter
                                clip: true
                                color: ViewEnv.tokens.text
                                font: Style.ts(13.5)
                                // Set once: the field is the source while it lives.
                                Component.onCompleted: {
                                    text = form.options[optionRow.index]
                                    if (optionRow.index === root.focusIndex) forceActiveFocus()
                                }
                                onTextChanged: form.setOption(optionRow.index, text)
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: optionField.text === ""
                                    text: ViewEnv.tr("Вариант", ViewEnv.localeRev) + " " + (optionRow.index + 1)
                                    color: ViewEnv.tokens.faint
                                    font: optionField.font
                                }
                            }
                        }
                        HoverButton {
                            objectName: "pollRemove"
                            visible: form.options.length > 2
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            radius: 14
                            hoverColor: ViewEnv.tokens.hover
                            onTapped: form.removeOption(optionRow.index)
                            SvgIcon {
                                width: 13
                                height: 13
                                size: 13
                                strokeWidth: 2
                                color: ViewEnv.tokens.dim
                                path: "M5 5l14 14M19 5 5 19"
                            }
                        }
                    }
                }
                HoverButton {
                    objectName: "pollAddOption"
                    visible: form.optionsLeft > 0
                    width: formColumn.width
                    height: 38
                    radius: 12
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: {
                        root.focusIndex = form.options.length
                        form.addOption()
                    }
                    Row {
                        x: 8
                        height: 38
                        spacing: 10
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22
                            height: 22
                            radius: 11
                            color: ViewEnv.tokens.accent
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                size: 12
                                strokeWidth: 2.4
                                color: "white"
                                path: "M12 5v14M5 12h14"
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: ViewEnv.tr("Добавить вариант...", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            color: ViewEnv.tokens.accent
                            font: Style.ts(13.5, 600)
                        }
                    }
                }
                Text {
                    objectName: "pollLeft"
                    text: ViewEnv.tr("Можно добавить ещё", ViewEnv.localeRev) + " " + form.optionsLeft
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.faint
                    font: Style.ts(11.5)
                }
                Text {
                    text: ViewEnv.tr("Настройки", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(12, 600)
                }
                PollSettingRow {
                    objectName: "pollShowVoters"
                    width: formColumn.width
                    title: "Кто голосовал"
                    subtitle: "Имена голосующих видны участникам"
                    icon: "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21a8 8 0 0 1 16 0"
                    checked: form.showVoters
                    onTapped: form.showVoters = !form.showVoters
                }
                PollSettingRow {
                    objectName: "pollMultiple"
                    width: formColumn.width
                    title: "Несколько ответов"
                    subtitle: "Можно выбрать больше одного варианта"
                    icon: "M4 6h16M4 12h16M4 18h10"
                    checked: form.multiple && !form.quiz
                    disabled: form.quiz
                    onTapped: form.multiple = !form.multiple
                }
                PollSettingRow {
                    objectName: "pollAllowAdd"
                    width: formColumn.width
                    title: "Добавление вариантов"
                    subtitle: "Участники могут предлагать варианты"
                    icon: "M12 5v14M5 12h14"
                    checked: form.allowAdd && !form.quiz
                    disabled: form.quiz
                    onTapped: form.allowAdd = !form.allowAdd
                }
                PollSettingRow {
                    objectName: "pollRevote"
                    width: formColumn.width
                    title: "Переголосование"
                    subtitle: "Голос можно отозвать или изменить"
                    icon: "M4 12a8 8 0 1 0 2.3-5.6M4 4v5h5"
                    checked: form.revote && !form.quiz
                    disabled: form.quiz
                    onTapped: form.revote = !form.revote
                }
                PollSettingRow {
                    objectName: "pollShuffle"
                    width: formColumn.width
                    title: "Перемешивать варианты"
                    subtitle: "Порядок ответов случайный для каждого"
                    icon: "M4 7h3l10 10h3M4 17h3l10-10h3"
                    checked: form.shuffle
                    onTapped: form.shuffle = !form.shuffle
                }
                PollSettingRow {
                    objectName: "pollQuiz"
                    width: formColumn.width
                    title: "Правильный ответ"
                    subtitle: "Викторина: отметьте верный вариант"
                    tint: "#2FB45A"
                    icon: "M5 12l5 5 9-10"
                    checked: form.quiz
                    onTapped: form.quiz = !form.quiz
                }
                PollSettingRow {
                    objectName: "pollTimeLimit"
                    width: formColumn.width
                    title: "Ограничить время"
                    subtitle: "Опрос закроется автоматически"
                    icon: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 7v5l3 2"
                    checked: form.timeLimit
                    onTapped: form.timeLimit = !form.timeLimit
                }
                Row {
                    objectName: "pollDurations"
                    visible: form.timeLimit
                    spacing: 8
                    Repeater {
                        model: [5, 30, 60, 1440]
                        delegate: Rectangle {
                            required property int modelData
                            readonly property bool chosen: form.duration === modelData
                            objectName: "pollDuration" + modelData
                            width: chipText.implicitWidth + 24
                            height: 30
                            radius: 15
                            color: chosen ? ViewEnv.tokens.accent : ViewEnv.tokens.cardBg
                            border.color: chosen ? ViewEnv.tokens.accent : ViewEnv.tokens.border
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: ViewEnv.tr(form.durationLabel(parent.modelData), ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: parent.chosen ? "white" : ViewEnv.tokens.dim
                                font: Style.ts(12.5, 600)
                            }
                            ControlArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: form.duration = parent.modelData
                            }
                        }
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 8
            HoverButton {
                objectName: "pollCancel"
                width: 104
                height: 34
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.app.media.polls.closeNewPoll()
                Text {
                    text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13.5, 600)
                }
            }
            Rectangle {
                objectName: "pollCreate"
                width: 104
                height: 34
                radius: 12
                color: ViewEnv.tokens.accent
                opacity: form.valid ? 1 : 0.45
                Text {
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Создать", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: "white"
                    font: Style.ts(13.5, 600)
                }
                ControlArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form.submit(root.app)
                }
            }
        }
    }
    // The option that takes the focus once its field is made (a new option).
    property int focusIndex: -1
}
