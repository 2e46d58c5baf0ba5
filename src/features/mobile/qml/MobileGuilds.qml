import QtQuick
import Zelmor.Widgets

// The servers tab.
Item {
}
