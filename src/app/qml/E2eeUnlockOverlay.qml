import QtQuick

// The end-to-end unlock overlay: this system asks for nothing, so it draws nothing.
Item {
    width: 0
    height: 0
}
