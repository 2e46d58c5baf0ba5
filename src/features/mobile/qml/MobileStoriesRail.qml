import QtQuick
import Zelmor.Widgets

// The stories rail over the chat list.
Item {
    property var items: []
    signal openStory(var item)
    signal createStory()
}
