import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// A user's emoji status beside a name: a glyph, a hosted picture or one of the own custom emoji, fitted into a
// square of size + 4; the own empty status shows the "☺" placeholder when the badge is editable and tappable.
// Takes no space when there is nothing to show.
Item {
    id: root
    property var app: AppEnv.appState
    property bool own: false // the signed-in user's status instead of `status`
    property string status: ""
    property real size: 16
    property bool editable: false
    property bool tappable: false
    property bool animate: false
    readonly property int kind: look.kind
    readonly property string shownText: look.text // the glyph, or the picture's address
    readonly property bool shown: kind !== EmojiStatusLook.None
    signal tapped()

    EmojiStatusLook {
        id: look
        app: root.app
        own: root.own
        status: root.status
        placeholder: root.editable && root.tappable
    }

    visible: shown
    width: !shown ? 0 : kind === EmojiStatusLook.Placeholder ? root.size : root.size + 4
    height: width

    Rectangle {
        objectName: "statusPlaceholder"
        anchors.fill: parent
        visible: root.kind === EmojiStatusLook.Placeholder
        radius: 0.34 * root.size
        color: ViewEnv.tokens.accentSoft
        border.color: ViewEnv.tokens.accentBord
        Text {
            anchors.centerIn: parent
            text: "☺"
            color: ViewEnv.tokens.accentText
            font.pixelSize: Math.max(1, 0.72 * root.size)
            lineHeight: 1.0
        }
    }
    Text {
        id: glyph
        objectName: "statusGlyph"
        anchors.centerIn: parent
        visible: root.kind === EmojiStatusLook.Glyph
        text: visible ? look.text : ""
        textFormat: Text.PlainText
        font.pixelSize: Math.max(1, root.size)
        lineHeight: 1.15
        // A long text is drawn smaller so that it stays inside the square.
        scale: Math.min(1, root.width / Math.max(1, implicitWidth), root.width / Math.max(1, implicitHeight))
    }
    Image {
        objectName: "statusPicture"
        anchors.fill: parent
        visible: root.kind === EmojiStatusLook.Picture
        source: visible ? AvatarLook.photoSource(look.text, 0, Screen.devicePixelRatio, root.width, AvatarLook.generation)
                        : ""
        fillMode: Image.PreserveAspectFit
    }
    Loader {
        anchors.fill: parent
        active: root.kind === EmojiStatusLook.Custom
        sourceComponent: StickerItem {
            objectName: "statusCustom"
            format: look.format
            stickerData: look.stickerData
            animate: root.animate
        }
    }
    ControlArea {
        anchors.fill: parent
        enabled: root.tappable
        cursorShape: Qt.PointingHandCursor
        accessibleName: ViewEnv.tr("Эмодзи-статус", ViewEnv.localeRev)
        onClicked: root.tapped()
    }
}
