import QtQuick
import Zelmor.Widgets

// The press area of a control drawn by the item around it: for screen readers a button (or the given role)
// named by the words of that item unless given a name, for the keyboard a Tab stop that Enter and Space click.
// Its clicks carry no mouse event when they come from a key or a screen reader. A press area that is no control of
// its own (a tap that only moves the focus into the field it surrounds) sets `accessibleControl: false`.
MouseArea {
    id: area
    property string accessibleName: ""
    property int accessibleRole: Accessible.Button
    property bool checked: false
    property bool selected: false
    // A control that folds what follows it (a category, a section): its state is read out as expanded or not.
    property bool expandable: false
    property bool expanded: false
    cursorShape: Qt.PointingHandCursor
    activeFocusOnTab: enabled && visible
    Accessible.role: accessibleRole
    Accessible.name: accessibleName
    Accessible.checkable: accessibleRole === Accessible.CheckBox || accessibleRole === Accessible.RadioButton
    Accessible.checked: checked
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: area.clicked(null)
    Accessible.onToggleAction: area.clicked(null)
    Keys.onReturnPressed: area.clicked(null)
    Keys.onEnterPressed: area.clicked(null)
    Keys.onSpacePressed: area.clicked(null)
    FocusRing { controlRadius: area.parent && area.parent.radius !== undefined ? area.parent.radius : 0 }
}
