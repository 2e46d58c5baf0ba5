import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// The media part of a bubble: the album, the file and audio rows, the GIF tile or the poll.
Loader {
    id: block
    required property MediaTileView tile
    property color textColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint
    property bool out: false

    objectName: "mediaBlock"
    active: tile.kind !== MediaTileView.None
    visible: active
    sourceComponent: tile.kind === MediaTileView.Album ? album
        : tile.kind === MediaTileView.Files ? files
        : tile.kind === MediaTileView.Gif ? gif : poll

    Component {
        id: album
        AlbumTiles { tile: block.tile }
    }
    Component {
        id: files
        FileRows { tile: block.tile; textColor: block.textColor; metaColor: block.metaColor }
    }
    Component {
        id: gif
        GifTile { tile: block.tile }
    }
    Component {
        id: poll
        PollBubble { tile: block.tile; textColor: block.textColor; metaColor: block.metaColor; out: block.out }
    }
}
