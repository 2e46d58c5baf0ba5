import QtQuick

// The web administration panel at `address`. This platform has no embedded browser: an empty area.
Item {
    property string address: ""
}
