import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets

// The file dialog of the profile step's photo: one image file, in the folder of the last pick.
FileDialog {
    signal chosen(url file)

    currentFolder: PickerFolder.folder
    title: ViewEnv.tr("Выберите фото", ViewEnv.localeRev)
    fileMode: FileDialog.OpenFile
    nameFilters: [ViewEnv.tr("Изображения", ViewEnv.localeRev) + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
    onAccepted: { PickerFolder.remember(selectedFile); chosen(selectedFile) }
}
