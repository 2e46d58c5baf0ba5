import QtQuick

// A small dark chip laid over a call tile, holding its children in one row.
Rectangle {
    id: root
    default property alias content: row.data
    property alias spacing: row.spacing
    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: "#99000000"
    border.width: 1
    border.color: "#1FFFFFFF"

    Row {
        id: row
        x: 9
        y: 4
        spacing: 5
    }
}
