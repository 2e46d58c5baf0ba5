import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// The GIF results (paged near the end) or the favourites (never paged): two columns of 4:3 tiles, each with
// its "GIF" badge and, when it has an id, the favourite star.
Item {
    id: root
    property GifPanelModel model: null

    GridView {
        id: grid
        objectName: "gifGrid"
        anchors.fill: parent
        visible: root.model !== null && (root.model.placeholder === "" || count > 0)
        clip: true
        cellWidth: Math.floor(width / 2)
        cellHeight: Math.floor(cellWidth * 3 / 4)
        model: root.model
        onContentYChanged: if (root.model) root.model.scrolled(contentY - originY, contentHeight, height)
        delegate: Item {
            id: tile
            required property int index
            required property string gifId
            required property string url
            required property string previewUrl
            required property string glyph
            required property string label
            required property string bg
            required property bool favorite
            objectName: "gif_" + index
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                id: face
                x: 4
                y: 4
                width: parent.width - 8
                height: parent.height - 8
                radius: 12
                clip: true
                color: ViewEnv.tokens.cardBg
                gradient: tile.url === "" ? fill : null
                Gradient {
                    id: fill
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ViewEnv.tokens.coverA }
                    GradientStop { position: 1; color: ViewEnv.tokens.coverB }
                }
                Image {
                    anchors.fill: parent
                    visible: tile.url !== ""
                    // Through the window's media cache, which trusts the service's certificate.
                    source: tile.previewUrl === "" ? ""
                        : AvatarLook.photoSource(tile.previewUrl, 0, Screen.devicePixelRatio, 170, AvatarLook.generation)
                    sourceSize.width: Math.round(170 * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: tile.url === ""
                    text: tile.glyph
                    font: Style.ts(44)
                }
                Text {
                    x: 8
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    visible: tile.url === ""
                    text: tile.label
                    textFormat: Text.PlainText
                    color: "white"
                    font: Style.ts(11, 600)
                }
                Rectangle {
                    x: 6
                    y: 6
                    width: 28
                    height: 16
                    radius: 4
                    color: Qt.rgba(0, 0, 0, 0.4)
                    Text {
                        anchors.centerIn: parent
                        text: "GIF"
                        color: "white"
                        font: Style.ts(9, 700)
                    }
                }
                TapHandler {
                    onTapped: root.model.send(tile.index)
                }
                FavoriteStar {
                    objectName: "gifStar"
                    visible: tile.gifId !== ""
                    x: parent.width - width - 4
                    y: 4
                    active: tile.favorite
                    onTapped: root.model.toggleFavorite(tile.index)
                }
            }
        }
    }
    Column {
        objectName: "gifPlaceholder"
        anchors.centerIn: parent
        visible: root.model !== null && root.model.placeholder !== "" && root.model.placeholder !== "loading" && grid.count === 0
        spacing: 6
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.model !== null && root.model.placeholder !== "noResults"
            text: root.model && root.model.placeholder === "emptyFavorites" ? "★" : "🔑"
            color: ViewEnv.tokens.dim
            font: Style.ts(22)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "gifPlaceholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr(root.model === null ? "" : root.model.placeholder === "noKey" ? "GIF недоступны"
                 : root.model.placeholder === "emptyFavorites" ? "Нет избранных GIF" : "Ничего не найдено", ViewEnv.localeRev)
            color: ViewEnv.tokens.text
            font: Style.ts(13, 600)
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 40)
            visible: root.model !== null && root.model.placeholder !== "noResults"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: ViewEnv.tr(root.model && root.model.placeholder === "emptyFavorites"
                 ? "Нажмите ★ в правом верхнем углу любой гифки"
                 : "Не удалось загрузить GIF. Проверьте сеть и попробуйте снова.", ViewEnv.localeRev)
            color: ViewEnv.tokens.dim
            font: Style.ts(11.5)
        }
    }
}
