import QtQuick
import Zelmor.Features.Common

// The emoji status picker over the whole window (above the profile, the settings and the chat), and the custom
// emoji dialog above the picker, each while the state's flag for it is set.
Item {
    id: root
    readonly property var stickers: AppEnv.appState ? AppEnv.appState.stickers : null

    Loader {
        objectName: "emojiStatusPickerSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.emojiStatusPickerOpen
        source: "EmojiStatusPicker.qml"
    }
    Loader {
        objectName: "emojiCreateSlot"
        anchors.fill: parent
        active: root.stickers !== null && root.stickers.emojiCreateOpen
        source: "CustomEmojiCreate.qml"
    }
}
