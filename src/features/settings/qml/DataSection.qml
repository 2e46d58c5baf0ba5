import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The space the app's cache takes, its largest files on request, clearing it, and the settings backup.
Column {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var settings: app.settings
    property bool listed: false
    width: parent ? parent.width : 0
    Component.onCompleted: settings.measureCache()

    SettingsSectionTitle { title: ViewEnv.tr("Данные и память", ViewEnv.localeRev) }
    SettingsValueRow {
        objectName: "dataUsed"
        label: ViewEnv.tr("Занятое место", ViewEnv.localeRev)
        value: root.settings.cacheBytes < 0 ? ViewEnv.tr("Загрузка…", ViewEnv.localeRev)
                                            : SettingsFormat.size(root.settings.cacheBytes)
        onTapped: { cacheFiles.folder = pages.cacheFolder; root.listed = true }
    }
    CachedFiles {
        id: cacheFiles
    }
    SettingsPages {
        id: pages
        app: root.app
    }
    Text {
        textFormat: Text.PlainText
        objectName: "dataEmpty"
        visible: root.listed && cacheFiles.files.length === 0
        topPadding: 8
        bottomPadding: 8
        text: ViewEnv.tr("Кэш пуст", ViewEnv.localeRev)
        font.pixelSize: 13
        color: ViewEnv.tokens.dim
    }
    Repeater {
        model: root.listed ? cacheFiles.files : []
        Item {
            required property var modelData
            width: root.width
            height: 26
            Text {
                width: parent.width - size.implicitWidth - 12
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: ViewEnv.tokens.text
            }
            Text {
                textFormat: Text.PlainText
                id: size
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: SettingsFormat.size(parent.modelData.size)
                font.pixelSize: 13
                color: ViewEnv.tokens.dim
            }
        }
    }
    SettingsLinkRow {
        objectName: "dataClear"
        label: ViewEnv.tr("Очистить кэш", ViewEnv.localeRev)
        onTapped: root.settings.clearCache()
    }
    SettingsCaption { text: "Резервная копия" }
    SettingsLinkRow {
        objectName: "dataExport"
        label: ViewEnv.tr("Экспорт настроек", ViewEnv.localeRev)
        onTapped: saveDialog.open()
    }
    SettingsLinkRow {
        objectName: "dataImport"
        label: ViewEnv.tr("Импорт настроек", ViewEnv.localeRev)
        onTapped: openDialog.open()
    }
    PickerDialog {
        id: saveDialog
        currentFolder: PickerFolder.folder
        fileMode: PickerDialog.SaveFile
        nameFilters: ["JSON (*.json)"]
        onAccepted: { PickerFolder.remember(selectedFile); root.settings.exportSettingsBackup(selectedFile) }
    }
    PickerDialog {
        id: openDialog
        currentFolder: PickerFolder.folder
        fileMode: PickerDialog.OpenFile
        nameFilters: ["JSON (*.json)"]
        onAccepted: { PickerFolder.remember(selectedFile); root.settings.importSettingsBackup(selectedFile) }
    }
}
