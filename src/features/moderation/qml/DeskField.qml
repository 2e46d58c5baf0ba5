import QtQuick
import Zelmor.Widgets

// A multi-line text field of the staff desk: a hint, two to four visible lines and then its own scrolling, the
// hover fill, and a counter with a hard limit when `maxLength` is above 0. `text` is the state's value;
// `edited` carries each change back to it.
LimitedTextBox {
    id: root
    signal edited(string text)
    counterAlways: maxLength > 0
    color: ViewEnv.tokens.hover
    onTextChanged: root.edited(text)
}
