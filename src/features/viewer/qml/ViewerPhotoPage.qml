import QtQuick

// A photo page: the picture fitted inside the page, zoomed by the viewer's matrix; a right click opens the menu.
// A large file shows a small decode first; the picture itself is decoded on the image thread at the page's size
// on screen, and at the file's own size only while the page is zoomed.
Item {
    id: page
    property var item: ({})
    property matrix4x4 zoom
    property bool zoomed: false
    // A page beside the current one waits with its decode until the current picture is up.
    property bool hold: false
    // The decode ended, with a picture or an error.
    // The picture at the page's size on screen, once decoded: the opening flight shows it as soon as it is up.
    readonly property Item screenPicture: picture.status === Image.Ready ? picture : null
    readonly property bool settled: page.width > 0 && (picture.status === Image.Ready || picture.status === Image.Error
                                                       || page.fileSource === "")
    signal menu(point pos)
    clip: true

    readonly property size pixelSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio),
                                              Math.ceil(height * Screen.devicePixelRatio))
    // A video beside the current page stands here by its poster: its file is no picture.
    readonly property string fileSource: String((page.item.isVideo ? page.item.posterSource : page.item.source) || "")
    // What the page decodes: the file, once the page may; a page held again keeps the picture it has.
    property string source: ""
    function take() { if (!page.hold && page.width > 0) page.source = page.fileSource }
    onHoldChanged: take()
    onFileSourceChanged: take()
    onWidthChanged: take()
    Component.onCompleted: take()
    // A file of more than four screens of pixels: its preview decodes in a fraction of the time of the picture.
    readonly property bool large: (page.item.mediaWidth || 0) * (page.item.mediaHeight || 0)
                                  > 4 * page.pixelSize.width * page.pixelSize.height
    readonly property int previewPixels: 480
    // The file is wider than the page (or of unknown shape): its width binds the fit.
    readonly property bool wide: !((page.item.mediaWidth || 0) > 0 && (page.item.mediaHeight || 0) > 0)
                                 || page.item.mediaWidth * page.pixelSize.height >= page.item.mediaHeight * page.pixelSize.width

    Item {
        anchors.fill: parent
        transform: Matrix4x4 { matrix: page.zoom }
        // The filmstrip's thumbnail, the same decode shared through the image cache, until a decode of the page's
        // own is up: fast paging shows it instead of an empty page. Cropped in a frame of the picture's shape.
        Image {
            objectName: "viewerThumb"
            anchors.centerIn: parent
            readonly property real fit: Math.min(parent.width / Math.max(1, page.item.mediaWidth || 0),
                                                 parent.height / Math.max(1, page.item.mediaHeight || 0))
            width: (page.item.mediaWidth || 0) * fit
            height: (page.item.mediaHeight || 0) * fit
            visible: preview.status !== Image.Ready && picture.status !== Image.Ready
            source: page.source
            sourceSize.width: Math.round(46 * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Image {
            id: preview
            objectName: "viewerPreview"
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            source: page.large ? page.source : ""
            sourceSize.width: page.previewPixels
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Image {
            id: picture
            objectName: "viewerPhoto"
            anchors.fill: parent
            // After the preview: the image thread takes the newest request first.
            source: !page.large || preview.status === Image.Ready || preview.status === Image.Error ? page.source : ""
            // Fitted in the page by the side that binds (no larger than the file: a fitted decode would scale a
            // small one up); the other side follows the file's shape.
            sourceSize: page.wide ? Qt.size(Math.min(page.pixelSize.width, page.item.mediaWidth || page.pixelSize.width), 0)
                                  : Qt.size(0, Math.min(page.pixelSize.height, page.item.mediaHeight || page.pixelSize.height))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
        Image {
            objectName: "viewerPhotoFull"
            anchors.fill: parent
            visible: status === Image.Ready
            source: page.zoomed && picture.status === Image.Ready ? page.source : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
    }
    Text {
        visible: picture.status === Image.Error
        anchors.centerIn: parent
        text: "🖼"; font.pixelSize: 40
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => page.menu(mapToItem(null, mouse.x, mouse.y))
    }
}
