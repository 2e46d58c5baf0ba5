import QtQuick

// The slot for a push-notification prompt; this platform has none to show, so it takes no space.
Item {
    objectName: "pushPromptBanner"
    width: 0
    height: 0
}
