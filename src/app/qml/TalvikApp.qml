import QtQuick

// Root view of the main window.
Item {
}
