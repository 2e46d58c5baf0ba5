import QtQuick
import Zelmor.Widgets

// The search tab.
Item {
    property string query: ""
    signal openChat(string chatId)
}
