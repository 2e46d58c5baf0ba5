import QtQuick
import Zelmor.Widgets

// The bottom tab bar and its search mode.
Item {
    property int currentTab: 0
    property bool searchOpen: false
    signal tabTapped(int tab)
    signal searchQuery(string text)
    signal openSearch()
    signal closeSearch()
}
