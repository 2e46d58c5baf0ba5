import QtQuick.Dialogs

// The dialog a PickerDialog makes on its first opening, loaded by file so that its module loads only then.
FileDialog {}
