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
    // An album's corners: 13, or 15 where a captioned album's bubble cuts it.
    property real albumRadius: 13

    objectName: "mediaBlock"
    active: tile.kind !== MediaTileView.None
    visible: active
    sourceComponent: tile.kind === MediaTileView.Album ? album
        : tile.kind === MediaTileView.Files ? files
        : tile.kind === MediaTileView.Gif ? gif : poll

    Component {
        id: album
        AlbumTiles { tile: block.tile; radius: block.albumRadius }
    }
    Component {
        id: files
        FileRows { tile: block.tile; textColor: block.textColor; metaColor: block.metaColor; out: block.out }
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
