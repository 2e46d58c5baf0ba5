import QtQuick
import Zelmor.Widgets

// The round check mark of verified users and official communities, in the accent colour.
Rectangle {
    id: root
    property real size: 16
    property bool community: false
    readonly property string title: community ? ViewEnv.tr("Официальное сообщество", ViewEnv.localeRev)
                                              : ViewEnv.tr("Верифицированный пользователь", ViewEnv.localeRev)
    width: size
    height: size
    radius: size / 2
    color: ViewEnv.tokens.accent

    SvgIcon {
        anchors.centerIn: parent
        path: "M20 6 9 17l-5-5"
        size: 0.62 * root.size
        width: size
        height: size
        color: "white"
        strokeWidth: 3
    }
}
