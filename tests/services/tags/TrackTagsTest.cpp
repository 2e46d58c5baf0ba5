/*
 * Builds small audio files byte by byte and checks the title, artist and cover that
 * extractTrackTags reads from them. The helpers nest: text and picture bodies go into frames,
 * blocks or atoms, and those go into a whole ID3, FLAC or MP4 file. Each helper works out its size
 * fields from its content, so damage appears only where a test patches or cuts the finished bytes.
 * The tests share no changing state and can run in any order.
 */
#include "services/tags/TrackTags.h"

#include <QList>

#include <gtest/gtest.h>

using services::extractTrackTags;
using services::TrackTags;

namespace {

const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A464946000101");
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
// The length is given because the literal holds NULs; without it the array would end after the
// first 0x01.
const QByteArray kGif = QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);

// The first byte is wrapped in a QByteArray so that + appends; adding bare chars would sum them as
// integers.
QByteArray be32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray le32(quint32 v)
{
    return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
}

// Seven bits go into each byte and the top bit stays clear, so 300 becomes 00 00 02 2C (2 * 128 +
// 44). Values of 2^28 and above lose their upper bits.
QByteArray synchsafe(quint32 v)
{
    return QByteArray(1, char((v >> 21) & 0x7F)) + char((v >> 14) & 0x7F) + char((v >> 7) & 0x7F) + char(v & 0x7F);
}

// Version 2 has a three-letter id, a three-byte size (hence mid(1)) and no flags. Versions 3 and 4
// have four letters and two flag bytes, and only version 4 writes the size synchsafe.
QByteArray frame(int version, const char *id, const QByteArray &body)
{
    if (version == 2)
        return QByteArray(id, 3) + be32(quint32(body.size())).mid(1) + body;
    return QByteArray(id, 4) + (version == 4 ? synchsafe(quint32(body.size())) : be32(quint32(body.size())))
        + QByteArray(2, 0) + body;
}

// The size covers what follows the ten header bytes, so an extended header passed within frames is
// counted too.
QByteArray id3(int version, const QByteArray &frames, char flags = 0)
{
    return QByteArray("ID3") + char(version) + char(0) + flags + synchsafe(quint32(frames.size())) + frames;
}

QByteArray latin1Text(const QByteArray &text)
{
    return QByteArray(1, 0) + text;
}

// The caller's description must bring its own terminator, one NUL or two depending on the
// encoding. The MIME text stays image/jpeg even when the image is a PNG or GIF.
QByteArray apic(char encoding, const QByteArray &description, const QByteArray &image)
{
    return QByteArray(1, encoding) + "image/jpeg" + char(0) + char(3) + description + image;
}

// The top bit of the first byte marks the last block, so a closing picture block (type 6) starts
// with 0x86. The size takes 24 bits and leaves out the four header bytes.
QByteArray flacBlock(int type, const QByteArray &body, bool last)
{
    const quint32 n = quint32(body.size());
    return QByteArray(1, char(type | (last ? 0x80 : 0))) + char(n >> 16) + char(n >> 8) + char(n) + body;
}

// Lengths are little-endian here, unlike the block header around them.
QByteArray vorbisComment(const QList<QByteArray> &comments)
{
    QByteArray out = le32(6) + "vendor" + le32(quint32(comments.size()));
    for (const QByteArray &c : comments)
        out += le32(quint32(c.size())) + c;
    return out;
}

QByteArray pictureBlock(const QByteArray &data)
{
    return be32(3) + be32(10) + "image/jpeg" + be32(0) + be32(1) + be32(1) + be32(24) + be32(0)
        + be32(quint32(data.size())) + data;
}

// The size includes the eight header bytes: eight bytes of content give an atom of 16.
QByteArray atom(const char *type, const QByteArray &content)
{
    return be32(quint32(content.size() + 8)) + QByteArray(type, 4) + content;
}

// The 24 extra bytes are the item's header (8), the data atom's header (8) and the two four-byte
// fields before the payload (8).
QByteArray ilstItem(const QByteArray &type, const QByteArray &payload)
{
    return be32(quint32(payload.size() + 24)) + type + atom("data", be32(1) + be32(0) + payload);
}

// The meta atom has four bytes before its children, and hdlr and mvhd stand ahead of the wanted
// atoms, so a reader has to step over siblings to reach ilst.
QByteArray m4a(const QByteArray &items)
{
    const QByteArray ilst = atom("ilst", items);
    const QByteArray meta = atom("meta", QByteArray(4, 0) + atom("hdlr", QByteArray(25, 0)) + ilst);
    return atom("ftyp", "M4A 0000") + atom("moov", atom("mvhd", QByteArray(100, 0)) + atom("udta", meta));
}

} // namespace

TEST(TrackTags, Id3FramesOfEveryVersion)
{
    const QByteArray frames3 = frame(3, "TIT2", latin1Text("Song")) + frame(3, "TPE1", latin1Text("Band"))
        + frame(3, "APIC", apic(0, QByteArray("cover\0", 6), kJpeg));
    EXPECT_EQ(extractTrackTags(id3(3, frames3)), (TrackTags{"Song", "Band", kJpeg}));

    // The long title pushes the frame size past 127, where synchsafe and plain sizes start to
    // differ.
    const QByteArray frames4
        = frame(4, "TIT2", latin1Text(QByteArray(200, 'x'))) + frame(4, "APIC", apic(3, QByteArray("d\0", 2), kPng));
    const TrackTags v4 = extractTrackTags(id3(4, frames4));
    EXPECT_EQ(v4.title, QString(200, QLatin1Char('x')));
    EXPECT_EQ(v4.cover, kPng);

    // A size of 200 written synchsafe is 0x0148; read as a plain number it is 0x01 0x48 = 328 and overruns.
    QByteArray as3 = id3(4, frames4);
    // Byte 3 is the major version, so the same bytes are now read by the 2.3 rules. The first
    // frame already overruns, so the picture after it is lost as well.
    as3[3] = 3;
    EXPECT_TRUE(extractTrackTags(as3).isEmpty());

    // A 2.2 picture names its format in three letters without a NUL, where later versions have a
    // MIME text.
    QByteArray pic = QByteArray(1, 0) + "JPG" + char(3) + "desc" + char(0) + kJpeg;
    const QByteArray frames2
        = frame(2, "TT2", latin1Text("Old")) + frame(2, "TP1", latin1Text("Timer")) + frame(2, "PIC", pic);
    EXPECT_EQ(extractTrackTags(id3(2, frames2)), (TrackTags{"Old", "Timer", kJpeg}));
}

TEST(TrackTags, Id3TextEncodings)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        // No value means that the title is absent, which differs from an empty string.
        std::optional<QString> title;
    };
    const QString ru = QStringLiteral("Привет");
    // The leading 01 or 02 is the encoding byte; with 01 a byte order mark follows.
    QByteArray le = QByteArray::fromHex("01FFFE");
    QByteArray be = QByteArray::fromHex("01FEFF");
    QByteArray noMark = QByteArray::fromHex("02");
    for (QChar c : ru) {
        le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        be += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
        noMark += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
    }
    // Outer spaces are trimmed and NULs removed, and a text with nothing left gives no title. The
    // malformed literal is split because "\xFFb" would be read as one longer hex escape.
    const Case cases[] = {
        {"latin1", QByteArray(1, 0) + "Caf\xE9", QStringLiteral("Café")},
        {"utf16 le mark", le, ru},
        {"utf16 be mark", be, ru},
        {"utf16 be, odd byte dropped", be + 'x', ru},
        {"utf16 without mark", noMark, ru},
        {"utf8", QByteArray(1, 3) + ru.toUtf8(), ru},
        {"utf8 malformed replaced",
            QByteArray(1, 3)
                + "a\xFF"
                  "b",
            QStringLiteral("a\uFFFDb")},
        {"spaces and NULs only", QByteArray(1, 0) + QByteArray("  \0 \0", 5), std::nullopt},
        {"mark only", QByteArray::fromHex("01FFFE"), std::nullopt},
        {"inner NUL removed", QByteArray(1, 0) + QByteArray(" A\0B ", 5), QStringLiteral("AB")},
    };
    for (const Case &c : cases) {
        // Every case sits in a 2.3 tag, so encodings 2 and 3, which came with 2.4, must be
        // accepted there too.
        const TrackTags tags = extractTrackTags(id3(3, frame(3, "TIT2", c.body) + frame(3, "TPE1", latin1Text("x"))));
        EXPECT_EQ(tags.title, c.title) << c.name;
    }
}

TEST(TrackTags, Id3PicturesAndDamage)
{
    // GIF covers and a UTF-16 description ended on a two-byte boundary.
    EXPECT_FALSE(extractTrackTags(id3(3, frame(3, "APIC", apic(0, QByteArray(1, 0), kGif)))).cover);
    // The bytes are FF FE 41 00 00 00. A search at every offset would find the end at offset 3 and
    // leave a stray zero before the image; only the pair at offset 4 is right.
    const QByteArray wideDesc = QByteArray::fromHex("FFFE4100") + QByteArray(2, 0);
    EXPECT_EQ(extractTrackTags(id3(3, frame(3, "APIC", apic(1, wideDesc, kJpeg)))).cover, kJpeg);

    // A title before a broken frame survives; a frame past the tag end stops the walk.
    const QByteArray good = frame(3, "TIT2", latin1Text("Kept"));
    // The header claims 5000 bytes but five follow.
    QByteArray broken = good + "TPE1" + be32(5000) + QByteArray(2, 0) + "short";
    EXPECT_EQ(extractTrackTags(id3(3, broken)), (TrackTags{"Kept", std::nullopt, std::nullopt}));

    // Every truncation of a full tag reads without a crash and keeps a prefix of the answer.
    const QByteArray full
        = id3(3, good + frame(3, "TPE1", latin1Text("Band")) + frame(3, "APIC", apic(0, QByteArray(1, 0), kPng)));
    // The picture is the last frame, so a cover may appear only when nothing is cut off; half a
    // picture must not be returned.
    for (int n = 0; n <= full.size(); ++n) {
        const TrackTags t = extractTrackTags(QByteArrayView(full.constData(), n));
        if (t.cover) {
            EXPECT_EQ(n, full.size());
        }
    }
    // An extended header is skipped (plain size for 2.3).
    const QByteArray ext = be32(6) + QByteArray(6, 0);
    // The extended header's size leaves out its own four bytes, so 6 means ten bytes to skip. Flag
    // 0x40 announces it.
    EXPECT_EQ(extractTrackTags(id3(3, ext + good, 0x40)).title, QStringLiteral("Kept"));
    // Nine bytes are one short of an ID3 header.
    EXPECT_TRUE(extractTrackTags(QByteArray("ID3\x03\x00\x00\x00\x00", 9)).isEmpty());
}

TEST(TrackTags, Flac)
{
    // Names match in any case and the first usable value wins: Lower beats Second, while the empty
    // ARTIST= leaves room for Later.
    const QByteArray comments = vorbisComment({"title=Lower", "=skipped", "ARTIST=", "Artist=Later", "TITLE=Second"});
    const QByteArray flac = QByteArray("fLaC") + flacBlock(0, QByteArray(34, 0), false) + flacBlock(4, comments, false)
        + flacBlock(6, pictureBlock(kPng), true);
    EXPECT_EQ(extractTrackTags(flac), (TrackTags{"Lower", "Later", kPng}));

    // Behind an ID3 tag that gives nothing.
    const QByteArray emptyId3 = id3(3, frame(3, "TXXX", latin1Text("x")));
    EXPECT_EQ(extractTrackTags(emptyId3 + flac).title, QStringLiteral("Lower"));

    // A picture as a base64 Vorbis comment; a bad base64 text is skipped for a later picture block.
    const QByteArray b64 = "METADATA_BLOCK_PICTURE=" + pictureBlock(kJpeg).toBase64();
    EXPECT_EQ(extractTrackTags(QByteArray("fLaC") + flacBlock(4, vorbisComment({b64}), true)).cover, kJpeg);
    const QByteArray bad = QByteArray("fLaC") + flacBlock(4, vorbisComment({"METADATA_BLOCK_PICTURE=@@@"}), false)
        + flacBlock(6, pictureBlock(kPng), true);
    EXPECT_EQ(extractTrackTags(bad).cover, kPng);

    // A well-formed picture block without image bytes gives no cover.
    EXPECT_TRUE(extractTrackTags(QByteArray("fLaC") + flacBlock(6, pictureBlock({}), true)).isEmpty());
    // A comment that overruns its block ends the list; the earlier one stays.
    QByteArray overrun = vorbisComment({"TITLE=Ok"}) + le32(999) + "ARTIST=x";
    // The comment count sits at offset 10, after the vendor length (4) and "vendor" (6). Raising
    // it to 2 makes the reader try the overlong entry.
    overrun.replace(10, 4, le32(2));
    EXPECT_EQ(extractTrackTags(QByteArray("fLaC") + flacBlock(4, overrun, true)),
        (TrackTags{"Ok", std::nullopt, std::nullopt}));
    for (int n = 0; n <= flac.size(); ++n)
        (void)extractTrackTags(QByteArrayView(flac.constData(), n));
}

TEST(TrackTags, Mp4)
{
    // The GIF cover is passed over and the JPEG after it is taken. "\xA9" stands apart from "ART"
    // because A is a hex digit and would join the escape.
    const QByteArray items = ilstItem("\xA9nam", "Title \0")
        + ilstItem("\xA9"
                   "ART",
            "Artist")
        + ilstItem("covr", kGif) + ilstItem("covr", kJpeg);
    const QByteArray file = m4a(items);
    EXPECT_EQ(extractTrackTags(file), (TrackTags{"Title", "Artist", kJpeg}));

    const QByteArray noUdta = atom("ftyp", "M4A 0000") + atom("moov", atom("mvhd", QByteArray(8, 0)));
    EXPECT_TRUE(extractTrackTags(noUdta).isEmpty());

    // A 64-bit size with a zero upper half is taken.
    QByteArray wide = m4a(items);
    // The ftyp atom takes 16 bytes: its header and the eight of "M4A 0000".
    const QByteArray moov = wide.mid(16);
    // A size of 1 means that the real size follows the type in eight bytes. The header grows from
    // 8 to 16, so the total is eight more than before, and mid(8) drops the old header.
    wide = wide.left(16) + be32(1) + "moov" + be32(0) + be32(quint32(moov.size() + 8)) + moov.mid(8);
    EXPECT_EQ(extractTrackTags(wide).title, QStringLiteral("Title"));

    // Only the reading matters here: no cut may make the walk leave the view.
    for (int n = 0; n <= file.size(); ++n)
        (void)extractTrackTags(QByteArrayView(file.constData(), n));
    EXPECT_TRUE(extractTrackTags(QByteArray("short")).isEmpty());
}
