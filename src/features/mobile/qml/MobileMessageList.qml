import QtQuick
import Zelmor.Widgets

// The chat screen's message list.
Item {
}
