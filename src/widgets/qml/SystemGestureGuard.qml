import QtQuick

// Invisible strips over the system's side gesture zones that swallow the pointer on narrow windows.
Item {
    id: root
    property real sideInset: 32
    property real topOffset: 0
    property real bottomReserve: 0

    MouseArea { x: 0; y: root.topOffset; width: root.sideInset; height: Math.max(0, root.height - root.topOffset - root.bottomReserve) }
    MouseArea { x: root.width - root.sideInset; y: root.topOffset; width: root.sideInset; height: Math.max(0, root.height - root.topOffset - root.bottomReserve) }
}
