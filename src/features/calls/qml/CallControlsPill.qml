import QtQuick

// The bar of call buttons: entries in order inside a dark pill, an empty entry drawn as a divider. An entry is
// { key, icon, kind, rotation, onTap }; a tap runs its onTap and reports its key.
Rectangle {
    id: root
    property var entries: []
    property var callPalette: null
    signal tapped(string key)

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 14
    width: implicitWidth
    height: implicitHeight
    radius: 18
    color: "#EE111116"
    border.width: 1
    border.color: "#2A2A33"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        // By count, not by the array: the entries are rebuilt on every change of the call, and buttons made
        // anew would drop a press in progress.
        Repeater {
            model: root.entries.length
            delegate: Loader {
                id: slot
                required property int index
                readonly property var modelData: root.entries[slot.index] || null
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                sourceComponent: slot.modelData ? button : divider
                Component {
                    id: divider
                    Item {
                        objectName: "pillDivider"
                        width: 7
                        height: 24
                        Rectangle {
                            anchors.centerIn: parent
                            width: 1
                            height: 24
                            color: "#33FFFFFF"
                        }
                    }
                }
                Component {
                    id: button
                    PillButton {
                        objectName: "pill_" + (slot.modelData.key || slot.index)
                        icon: slot.modelData.icon || ""
                        kind: slot.modelData.kind || "normal"
                        iconRotation: slot.modelData.rotation || 0
                        accessibleName: slot.modelData.label || ""
                        callPalette: root.callPalette
                        onTapped: {
                            if (typeof slot.modelData.onTap === "function")
                                slot.modelData.onTap()
                            root.tapped(slot.modelData.key || "")
                        }
                    }
                }
            }
        }
    }
}
