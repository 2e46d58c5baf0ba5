import QtQuick
import Zelmor.Widgets

// The composer's voice and round-video recording.
Item {
}
