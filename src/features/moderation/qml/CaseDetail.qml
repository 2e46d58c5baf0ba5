import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// The open case of the staff desk: what was reported, by whom and against whom, who holds it, and the work
// the viewer may do (take it, close it with an answer, apply a measure; answer an appeal). `detail` is the
// case as the session shows it, `screen` the desk's state (busy, term, editors, refusal).
Flickable {
    id: root
    property var detail: ({})
    property var screen: null
    property var session: null
    property bool wide: true
    readonly property bool busy: root.screen !== null && root.screen.busy
    readonly property color red: "#FF6B7E"
    readonly property var measureLabels: ({
        "context": "Контекст", "hide": "Скрыть", "warn": "Предупреждение", "restrict": "Ограничить письмо",
        "ban": "Ограничить аккаунт", "unlist": "Снять ссылку", "close_chat": "Закрыть чат",
        "delete_chat": "Удалить чат", "dossier": "Досье", "ban_forever": "Заблокировать навсегда"
    })
    readonly property var terms: [
        { label: "Час", ms: 3600000 }, { label: "Сутки", ms: 86400000 },
        { label: "7 дней", ms: 604800000 }, { label: "30 дней", ms: 2592000000 }
    ]

    function tr(text) { return ViewEnv.tr(text, ViewEnv.localeRev) }
    function measureLabel(code) {
        if (code === "verify")
            return root.tr(root.detail.verified ? "Снять галочку" : "Выдать галочку")
        return root.tr(root.measureLabels[code] || code)
    }

    contentHeight: column.implicitHeight + 32
    clip: true

    component Caption: Text {
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.bold: true
        color: ViewEnv.tokens.dim
    }
    component Handle: Text {
        property var party: null
        textFormat: Text.PlainText
        text: party ? party.label : ""
        font.bold: true
        color: ViewEnv.tokens.accent
        TapHandler { onTapped: if (parent.party && root.session) root.session.openParty(parent.party.id, parent.party.name) }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10

        Text {
            objectName: "caseTitle"
            width: parent.width
            text: root.tr(ModerationText.category(root.detail.category || ""))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: root.wide ? 22 : 18
            font.bold: true
            color: root.detail.category === "illegal" ? root.red : ViewEnv.tokens.text
        }
        Text {
            text: root.detail.kindLine || ""
            textFormat: Text.PlainText
            font.bold: true
            color: ViewEnv.tokens.dim
        }
        Rectangle {
            width: parent.width
            height: snapshot.implicitHeight + 20
            radius: 10
            color: ViewEnv.tokens.hover
            Text {
                id: snapshot
                x: 10
                y: 10
                width: parent.width - 20
                text: root.detail.snapshot ? root.detail.snapshot : root.tr("Текста нет")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.text
            }
        }
        Text {
            visible: (root.detail.note || "") !== ""
            width: parent.width
            text: root.detail.note || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ViewEnv.tokens.dim
        }
        Flow {
            visible: (root.detail.reporters || []).length > 0
            width: parent.width
            spacing: 4
            Text {
                text: root.tr((root.detail.reporters || []).length >= 2 ? "Подали" : "Подал")
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: root.detail.reporters || []
                delegate: Handle {
                    required property var modelData
                    required property int index
                    party: modelData
                    text: modelData.label + (index + 1 < (root.detail.reporters || []).length ? "," : "")
                }
            }
        }
        Flow {
            visible: !!root.detail.subject
            width: parent.width
            spacing: 4
            Text {
                text: root.tr("На")
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
            }
            Handle { party: root.detail.subject || null }
        }

        // The appeal against the measure: keep it or lift it.
        Column {
            objectName: "appealBlock"
            visible: root.detail.appeal === true
            width: parent.width
            spacing: 8
            Text {
                width: parent.width
                text: root.detail.rule || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.text
            }
            Text {
                width: parent.width
                text: root.detail.appealText || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.dim
            }
            DeskField {
                objectName: "appealAnswer"
                width: parent.width
                hint: root.tr("Ответ на апелляцию")
                text: root.screen ? root.screen.reply : ""
                onEdited: text => root.screen.reply = text
            }
            Flow {
                width: parent.width
                spacing: 8
                DeskButton {
                    objectName: "appealKeep"
                    label: root.tr("Оставить меру")
                    enabledNow: !root.busy
                    onActivated: root.session.answerAppeal(false)
                }
                DeskButton {
                    objectName: "appealLift"
                    label: root.tr("Снять меру")
                    tone: "danger"
                    enabledNow: !root.busy
                    onActivated: root.session.answerAppeal(true)
                }
            }
        }

        Row {
            visible: root.detail.others === true
            spacing: 8
            GradAvatar {
                diameter: 24
                initials: root.detail.holder ? root.detail.holder.initials : ""
                photo: root.detail.holder ? root.detail.holder.avatarUrl : ""
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.tr("Дело у модератора")
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
            }
            Handle {
                anchors.verticalCenter: parent.verticalCenter
                party: root.detail.holder || null
            }
        }
        DeskButton {
            objectName: "caseClaim"
            visible: root.detail.claimShown === true
            tone: "primary"
            label: root.tr("Взять дело")
            enabledNow: !root.busy
            onActivated: root.session.claim()
        }

        Column {
            objectName: "caseWork"
            visible: root.detail.workShown === true
            width: parent.width
            spacing: 10
            Text {
                visible: (root.detail.claimUntil || "") !== ""
                text: root.tr("У вас до") + " " + (root.detail.claimUntil || "")
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
            }
            Column {
                objectName: "closeBlock"
                visible: root.detail.mayClose === true
                width: parent.width
                spacing: 8
                Caption { text: root.tr("Ответ автору жалобы") }
                DeskField {
                    objectName: "caseReply"
                    width: parent.width
                    hint: root.tr("Что увидит автор жалобы")
                    maxLength: 500
                    text: root.screen ? root.screen.reply : ""
                    onEdited: text => root.screen.reply = text
                }
                Text {
                    width: parent.width
                    text: root.tr("Пустой ответ станет фразой «нарушения не нашли».")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: ViewEnv.tokens.faint
                }
                DeskButton {
                    objectName: "caseDismiss"
                    label: root.tr("Нарушения нет")
                    enabledNow: !root.busy
                    onActivated: root.session.closeCase()
                }
            }
            Text {
                visible: root.detail.illegalNote === true
                width: parent.width
                text: root.tr("Незаконное закрывает старший модератор.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.dim
            }
            Column {
                objectName: "measuresBlock"
                visible: root.detail.measuresShown === true
                width: parent.width
                spacing: 8
                Caption { text: root.tr("Меры пресечения") }
                DeskField {
                    objectName: "caseRule"
                    width: parent.width
                    hint: root.tr("Правило, которое увидит человек")
                    maxLength: 300
                    text: root.screen ? root.screen.rule : ""
                    onEdited: text => root.screen.rule = text
                }
                Text {
                    width: parent.width
                    text: root.tr("Предупреждение только показывает правило, писать можно. Ограничить письмо запрещает сообщения на выбранный срок. Ограничить аккаунт ограничивает аккаунт на тот же срок. Навсегда закрывает аккаунт.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: ViewEnv.tokens.faint
                }
                Flow {
                    visible: root.detail.termsShown === true
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.terms
                        delegate: Rectangle {
                            id: term
                            required property var modelData
                            readonly property bool chosen: root.screen !== null && root.screen.termMs === modelData.ms
                            objectName: "caseTerm_" + modelData.ms
                            width: termText.implicitWidth + 24
                            height: 30
                            radius: 15
                            color: chosen ? ViewEnv.tokens.accent : ViewEnv.tokens.hover
                            Text {
                                id: termText
                                anchors.centerIn: parent
                                text: root.tr(term.modelData.label)
                                textFormat: Text.PlainText
                                color: term.chosen ? "white" : ViewEnv.tokens.text
                            }
                            TapHandler { onTapped: if (root.screen) root.screen.termMs = term.modelData.ms }
                        }
                    }
                }
                Text {
                    objectName: "caseRefusal"
                    visible: root.screen !== null && root.screen.refusal !== ""
                    width: parent.width
                    text: root.screen ? root.screen.refusal : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.red
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.detail.measures || []
                        delegate: DeskButton {
                            required property string modelData
                            objectName: "caseMeasure_" + modelData
                            label: root.measureLabel(modelData)
                            tone: modelData === "delete_chat" || modelData === "ban_forever" ? "danger" : "quiet"
                            enabledNow: !root.busy
                            onActivated: root.session.act(modelData)
                        }
                    }
                }
                Text {
                    objectName: "caseExtra"
                    visible: (root.detail.extra || "") !== ""
                    width: parent.width
                    text: root.detail.extra || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: ViewEnv.tokens.dim
                }
            }
        }
    }
}
