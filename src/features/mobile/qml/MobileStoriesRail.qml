import QtQuick
import Zelmor.Widgets

// The stories rail over the chat list. Nothing fills it yet: it draws nothing and takes no room.
Item {
    property var items: []
    signal openStory(var item)
    signal createStory()

    implicitHeight: 0
    height: 0
}
