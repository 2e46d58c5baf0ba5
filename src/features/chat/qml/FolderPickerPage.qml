import QtQuick
import Zelmor.Widgets

// The chat menu's folder page: back to the actions, the user's folders with their checks, and the way to
// the folder settings.
Column {
    id: page
    property var folders: []
    signal back
    signal toggled(string folderId)
    signal manage

    CtxItem {
        objectName: "folderPageBack"
        width: page.width
        icon: "M15 6l-6 6 6 6"
        label: ViewEnv.tr("Добавить в папку", ViewEnv.localeRev)
        bold: true
        onTapped: page.back()
    }
    CtxDivider {
        width: page.width
    }
    Repeater {
        model: page.folders
        delegate: FolderPickRow {
            required property var modelData
            width: page.width
            folderId: modelData.id
            name: modelData.name
            emoji: modelData.emoji
            tint: modelData.tint
            inFolder: modelData.inFolder
            onTapped: page.toggled(folderId)
        }
    }
    Text {
        objectName: "folderPageHint"
        visible: page.folders.length === 0
        width: page.width
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 8
        wrapMode: Text.Wrap
        text: ViewEnv.tr("Нет папок. Создайте папку в настройках.", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(12.5)
        color: ViewEnv.tokens.dim
    }
    CtxDivider {
        width: page.width
    }
    CtxItem {
        objectName: "folderPageManage"
        width: page.width
        icon: "M12 5v14M5 12h14"
        label: ViewEnv.tr("Управление папками", ViewEnv.localeRev)
        onTapped: page.manage()
    }
}
