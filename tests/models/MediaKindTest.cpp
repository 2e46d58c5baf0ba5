// How a media file is classified: extensions from names and addresses, image types, the stored kind, album
// tiles and media-viewer pages.
#include "models/MediaKind.h"

#include <gtest/gtest.h>

using namespace model;

TEST(MediaKind, BasenameAndExtension)
{
    struct Case
    {
        const char *text;
        const char *base;
        const char *ext;
    };
    // The extension is lower-cased while the basename keeps its case. A final slash leaves the
    // whole text as the basename instead of an empty one. A backslash does not split, so a Windows
    // path stays whole, yet its extension is still found. A dot in a folder name does not count,
    // and a leading dot does start an extension: .bashrc gives bashrc.
    const Case cases[] = {
        {"  Photo.JPG ", "Photo.JPG", "jpg"},
        {"/media/abc.mp4?e=1&s=2", "abc.mp4", "mp4"},
        {"clip.mov#t=3", "clip.mov", "mov"},
        {"https://h/x/y.png?a=b#c", "y.png", "png"},
        {"a/b?x=/c.jpg", "b", ""}, // the query is cut before the path is split
        {"name.", "name.", ""},
        {"name", "name", ""},
        {"dir/", "dir/", ""},
        {"a.b/c", "c", ""},
        {".bashrc", ".bashrc", "bashrc"},
        {"C:\\Users\\me\\shot.PNG", "C:\\Users\\me\\shot.PNG", "png"},
        {"", "", ""},
    };
    // Both functions get the same text, so each row also shows how the extension relates to the
    // basename.
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(mediaBasename(text), QString::fromUtf8(c.base)) << c.text;
        EXPECT_EQ(mediaExt(text), QString::fromUtf8(c.ext)) << c.text;
    }
}

TEST(MediaKind, NamesAndImageTypes)
{
    EXPECT_TRUE(nameLooksLikePhoto(QStringLiteral(" Photo.JPG ")));
    EXPECT_TRUE(nameLooksLikePhoto(QStringLiteral("/m/x.heif?s=1")));
    EXPECT_FALSE(nameLooksLikePhoto(QStringLiteral("x.tiff")));
    // A bare word equal to an extension is not enough; there has to be a dot before it.
    EXPECT_FALSE(nameLooksLikePhoto(QStringLiteral("jpg")));
    EXPECT_TRUE(nameLooksLikeVideo(QStringLiteral("/media/abc.mp4?e=1&s=2")));
    EXPECT_TRUE(nameLooksLikeVideo(QStringLiteral("clip.mov#t=3")));
    // Letter case does not matter, here or in the photo names above.
    EXPECT_TRUE(nameLooksLikeVideo(QStringLiteral("stream.TS")));
    EXPECT_FALSE(nameLooksLikeVideo(QStringLiteral("song.mp3")));

    EXPECT_TRUE(mimeLooksLikePhoto(QStringLiteral("IMAGE/PNG")));
    EXPECT_TRUE(mimeLooksLikePhoto(QStringLiteral("image/jpeg")));
    // Starting with image/ is not enough: SVG, TIFF and DNG are refused. The fifth text contains
    // image/png but does not begin with it, so searching for the type inside the text would accept
    // it wrongly.
    for (const char *no : {"image/svg+xml", "image/tiff", "image/x-adobe-dng", "video/mp4", "text/image/png", ""})
        EXPECT_FALSE(mimeLooksLikePhoto(QString::fromUtf8(no))) << no;
    EXPECT_FALSE(mimeLooksLikePhoto(std::nullopt));
}

TEST(MediaKind, InferredAttachmentKind)
{
    struct Case
    {
        const char *kind;
        std::optional<QString> mime;
        const char *name;
        std::optional<QString> url;
        const char *want;
    };
    // A stored file, photo or video is kept whatever the name says: a photo called clip.mp4 stays
    // a photo. Otherwise a video name or address comes first and beats an image type, so image/png
    // with clip.mp4 gives video. Next come the signs of a photo. If nothing matches, audio stays
    // audio and an empty kind becomes file.
    const Case cases[] = {
        {"file", QStringLiteral("image/png"), "a.png", std::nullopt, "file"},
        {"photo", std::nullopt, "clip.mp4", std::nullopt, "photo"},
        {"video", std::nullopt, "a.jpg", std::nullopt, "video"},
        {"", QStringLiteral("image/png"), "clip.mp4", std::nullopt, "video"},
        {"", QStringLiteral("image/png"), "", QStringLiteral("/media/v.webm?x=1"), "video"},
        {"", QStringLiteral("image/webp"), "blob", std::nullopt, "photo"},
        {"", std::nullopt, "doc", QStringLiteral("/media/p.JPEG"), "photo"},
        {"", QStringLiteral("image/svg+xml"), "logo.svg", std::nullopt, "file"},
        {"audio", std::nullopt, "song.mp3", std::nullopt, "audio"},
        {"audio", std::nullopt, "cover.jpg", std::nullopt, "photo"},
        {"", std::nullopt, "notes.txt", std::nullopt, "file"},
        {"", std::nullopt, "", std::nullopt, "file"},
    };
    // The name and the address are both consulted: doc says nothing, so the address ending in
    // .JPEG decides for photo.
    for (const Case &c : cases)
        EXPECT_EQ(inferredAttachmentKind(QString::fromUtf8(c.kind), c.mime, QString::fromUtf8(c.name), c.url),
            QString::fromUtf8(c.want))
            << c.kind << " " << c.name;
}

TEST(MediaKind, PhotoTileAndViewerPage)
{
    // The four answers are independent columns: whether the file counts as a photo, whether there
    // is anything to draw it from, whether it gets an album tile and whether it gets a viewer
    // page.
    struct Case
    {
        const char *what;
        MediaFile file;
        bool photo;
        bool renderable;
        bool tile;
        bool page;
    };
    auto file = [](const char *kind, bool isImage = false) {
        MediaFile f;
        f.kind = QString::fromUtf8(kind);
        f.isImage = isImage;
        return f;
    };
    // Takes the file by value, so adding an address never changes the file that was passed in.
    auto at = [](MediaFile f, const char *url) {
        f.url = QString::fromUtf8(url);
        return f;
    };
    MediaFile inMemory = file("photo");
    // The length is given explicitly. Two bytes are enough, because the expected answers depend on
    // there being bytes and not on a decodable image.
    inMemory.bytes = QByteArray("\xff\xd8", 2);
    // The kind is empty and the path ends in .bin, so only the image flag can make this a photo.
    MediaFile onDisk = file("", true);
    onDisk.path = QStringLiteral("/tmp/a.bin");
    MediaFile emptyBytes = file("photo");
    // An empty array counts as having no bytes, the same as a file that never had them.
    emptyBytes.bytes = QByteArray();
    // The address has no extension, which leaves the type as the only hint of an image.
    MediaFile audioImage = at(file("audio"), "/media/a");
    audioImage.mime = QStringLiteral("image/png");
    // Here the name is the only hint; the path merely supplies something to draw from.
    MediaFile namedAudio = file("audio");
    namedAudio.name = QStringLiteral("cover.PNG");
    namedAudio.path = QStringLiteral("/tmp/x");

    // In these rows a tile and a page go together: a photo needs something to draw from, a video
    // needs nothing. Being renderable says nothing about the kind, so an mp3 with an address is
    // renderable but gets no tile. A stored kind of file outweighs both the image flag and a .jpg
    // address.
    const Case cases[] = {
        {"photo with an address", at(file("photo"), "/media/p"), true, true, true, true},
        {"photo without an address", file("photo"), true, false, false, false},
        {"photo with empty bytes", emptyBytes, true, false, false, false},
        {"photo in memory", inMemory, true, true, true, true},
        {"image flag on a local file", onDisk, true, true, true, true},
        {"file marked as an image", at(file("file", true), "/media/p.jpg"), false, true, false, false},
        {"video without anything to draw", file("video"), false, false, true, true},
        {"video marked as an image", at(file("video", true), "/media/v.jpg"), false, true, true, true},
        {"other kind with an image type", audioImage, true, true, true, true},
        {"other kind with an image name", namedAudio, true, true, true, true},
        {"other kind by its address", at(file("audio"), "/media/c.webp?s=1"), true, true, true, true},
        {"other kind, nothing image-like", at(file("audio"), "/media/s.mp3"), false, true, false, false},
    };
    // The row's description is printed on failure, since the record itself would not show which
    // case broke.
    for (const Case &c : cases) {
        EXPECT_EQ(attachmentShowsAsPhoto(c.file), c.photo) << c.what;
        EXPECT_EQ(hasRenderablePhoto(c.file), c.renderable) << c.what;
        EXPECT_EQ(mosaicTile(c.file), c.tile) << c.what;
        EXPECT_EQ(viewerPage(c.file), c.page) << c.what;
    }
}
