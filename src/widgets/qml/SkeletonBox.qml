import QtQuick

// A loading placeholder shape, white at 8 %.
Rectangle {
    color: "#14FFFFFF"
}
