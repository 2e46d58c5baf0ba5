import QtQuick
import Zelmor.Widgets

// A chat's preview opened by a long press on its row.
Item {
    property string chatId: ""
    signal closeRequested()
}
