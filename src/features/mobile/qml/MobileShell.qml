import QtQuick
import Zelmor.Widgets

// The signed-in interface of a narrow window.
Item {
    id: root
    property bool startInChat: false
}
