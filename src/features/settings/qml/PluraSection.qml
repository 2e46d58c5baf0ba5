import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The paid tier: the logo, the pitch, the note that it is granted by an administrator, and the perks.
Column {
    id: root
    readonly property bool still: AppEnv.appState.settings.reduceMotion
    width: parent ? parent.width : 0
    spacing: 8

    PluraLogo {
        id: logo
        objectName: "pluraLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240
        height: 118
        NumberAnimation on t {
            running: !root.still
            from: 0
            to: 1
            duration: 3200
            loops: Animation.Infinite
        }
        Binding on t {
            when: root.still
            value: -1
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Zelmor Chat Plura"
        font.pixelSize: 24
        font.bold: true
        color: ViewEnv.tokens.text
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: ViewEnv.tr("Больше свободы и десятки эксклюзивных функций Zelmor Chat Plura.", ViewEnv.localeRev)
        font.pixelSize: 14
        color: ViewEnv.tokens.dim
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        wrapMode: Text.Wrap
        topPadding: 6
        text: ViewEnv.tr("Оплата пока отключена. Plura выдаётся администратором.", ViewEnv.localeRev)
        font.pixelSize: 13
        color: ViewEnv.tokens.faint
    }
    Repeater {
        model: [
            {icon: "M11 5 6 9H2v6h4l5 4V5ZM19.07 4.93a10 10 0 0 1 0 14.14M15.54 8.46a5 5 0 0 1 0 7.07",
             title: "Кастомные звуки", items: ["на получение сообщений (только для вас)", "на отправку сообщений"]},
            {icon: "M9 11a3 3 0 1 0 6 0 3 3 0 0 0-6 0ZM17.5 17.5 22 22M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20Z",
             title: "Эмодзи возле никнейма", items: []},
            {icon: "M13 2 3 14h9l-1 8 10-12h-9l1-8Z", title: "Расширенные возможности",
             items: ["качество демонстрации: 144 FPS, 4K", "войсмоды в звонках", "звуковая панель"]},
            {icon: "M12 2a5 5 0 1 0 0 10 5 5 0 0 0 0-10ZM4 22a8 8 0 0 1 16 0", title: "Кастомизация профиля",
             items: ["украшения баннера и аватарки", "анимации отправки сообщений"]},
            {icon: "M12 2a10 10 0 1 0 0 20c1 0 2-1 2-2a2 2 0 0 1 2-2h2a4 4 0 0 0 4-4 10 10 0 0 0-10-10ZM6.5 11.5h.01M9.5 7.5h.01M14.5 7.5h.01",
             title: "Кастомные темы", items: ["для группы или канала — видны всем участникам"]}
        ]
        PerkGroup {
            required property var modelData
            width: root.width
            icon: modelData.icon
            title: ViewEnv.tr(modelData.title, ViewEnv.localeRev)
            items: modelData.items
        }
    }
}
