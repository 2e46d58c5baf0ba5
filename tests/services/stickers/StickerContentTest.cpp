// Sticker content from other users: the .tgs unpacking with its cap, the Lottie and SVG readers against
// hostile input, the hosted-address rule, and how a sticker record or an emoji status is drawn.
#include "services/stickers/StickerContent.h"

#include <gtest/gtest.h>

#include <QSvgRenderer>

#include <zlib.h>

using namespace services;

namespace {

// Feeds sticker content to the service's checks and compares what is accepted, rewritten or
// refused. The helpers build gzip data, Lottie documents of an exact length and the start of an
// SVG, so that the cases can sit right at a limit or differ in one detail. A check hands back
// either bytes or an error, and the tests look at the bytes only after success. Most tests walk a
// table and print the row's label or input on failure. The record test joins the pieces: it packs
// a sticker as wire text and reads it back against a service address.
QByteArray gzip(const QByteArray &data)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapping.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can reach with these settings, so a single
    // deflate call with Z_FINISH is enough and no loop is needed. It has to follow deflateInit2,
    // whose settings it reads.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
    // The cast only satisfies the pointer type of z_stream; deflate reads the input and does not
    // write to it.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes written; leftover zeros would otherwise
    // trail the gzip data.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// A Lottie document of exactly `size` bytes.
QByteArray lottieOfSize(qsizetype size)
{
    // The head is 46 bytes and the tail 2, so a size of 200 gets 152 filler characters inside the
    // "pad" string. A size below 48 cannot be met.
    const QByteArray head = R"({"v":"5.7","w":100,"h":100,"layers":[],"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
}

// The svg element is left open: each case adds its content and the closing tag. The xlink prefix
// must be declared here, or the xlink:href case would not be well-formed XML.
const QByteArray kSvgHead = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                            R"(width="10" height="10">)";

} // namespace

TEST(StickerContentTest, TgsFilesAreGzipUnpackedWithinTheLottieCap)
{
    struct Case
    {
        const char *what;
        QByteArray input;
        bool ok;
        const char *error; // part of the refusal
    };
    const QByteArray zeros(100 * 1024 * 1024, '\0'); // compresses to about 100 KB
    const QByteArray bomb = gzip(zeros);
    // Makes sure that the bomb is small as sent, so its refusal can only come from the unpacked
    // size.
    ASSERT_LT(bomb.size(), 200 * 1024);
    // This document is exactly kLottieMaxBytes long and must pass, so the cap is inclusive; the
    // next row is one byte longer and must fail.
    const QByteArray under = gzip(lottieOfSize(kLottieMaxBytes));
    // The error fragment shows which step refused: the size, the unpacking or the Lottie check.
    // The cap also holds for JSON that was never compressed, and data that begins with the gzip
    // magic is judged as gzip even if the rest is junk.
    const Case cases[] = {
        {"just under the cap", under, true, ""},
        {"one byte over the cap", gzip(lottieOfSize(kLottieMaxBytes + 1)), false, "larger than"},
        {"a gzip bomb", bomb, false, "larger than"},
        {"plain JSON (not gzip)", lottieOfSize(200), true, ""},
        {"plain JSON over the cap", lottieOfSize(kLottieMaxBytes + 1), false, "larger than"},
        {"truncated gzip", under.left(under.size() / 2), false, "gzip"},
        {"gzip of something else", gzip("not json at all"), false, "not a Lottie"},
        {"gzip of JSON without layers", gzip(R"({"v":"5"})"), false, "not a Lottie"},
        {"gzip magic then junk", QByteArray("\x1f\x8b junk junk junk"), false, "gzip"},
        {"deeply nested JSON", QByteArray(5000, '[') + QByteArray(5000, ']'), false, "not a Lottie"},
    };
    for (const auto &c : cases) {
        const CheckedContent result = checkLottie(c.input);
        EXPECT_EQ(result.ok(), c.ok) << c.what << ": " << result.error.toStdString();
        if (!c.ok)
            EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << c.what << ": " << result.error.toStdString();
    }
    // The unpacker is stricter than checkLottie, which accepts plain JSON as it is.
    EXPECT_FALSE(gunzipCapped(lottieOfSize(100), kLottieMaxBytes).ok()) << "only gzip is unpacked";
}

TEST(StickerContentTest, LottieKeepsEmbeddedAssetsAndDropsFilesBesideIt)
{
    // Asset "a" points to a file by folder and name, "b" carries its picture as a data address,
    // and "c" is a composition with layers of its own. The font path is one more outside
    // reference.
    const QByteArray doc = R"({"v":"5","layers":[],"assets":[)"
                           R"({"id":"a","u":"/etc/","p":"passwd","e":0},)"
                           R"({"id":"b","u":"","p":"data:image/png;base64,AAAA","e":1},)"
                           R"({"id":"c","layers":[]}],)"
                           R"("fonts":{"list":[{"fName":"x","fPath":"https://evil.example/f.ttf"}]}})";
    const CheckedContent result = checkLottie(doc);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QByteArray out = *result.bytes;
    // Outside references are taken out of the document instead of having the whole document
    // refused.
    EXPECT_FALSE(out.contains("passwd"));
    EXPECT_FALSE(out.contains("/etc/"));
    EXPECT_FALSE(out.contains("evil.example"));
    EXPECT_TRUE(out.contains("data:image/png;base64,AAAA"));
    EXPECT_TRUE(out.contains(R"("id":"c")")) << "precomposition assets stay";
}

TEST(StickerContentTest, HostileSvgIsRefusedOrRenderedInert)
{
    // For a refused row only ok matters; gone and kept are compared with the output of accepted
    // rows.
    struct Case
    {
        const char *what;
        QByteArray svg;
        bool ok;
        std::vector<const char *> gone; // must not be in the output
        std::vector<const char *> kept;
    };
    const QByteArray dataImage = "data:image/png;base64,iVBORw0KGgo=";
    // Outside references and scripts are removed and the rest of the drawing stays, while
    // entities, excess size, another root element and broken XML refuse the whole input. The
    // entity expansion row would grow to only 180 characters (3 × 6 × 10) and is refused all the
    // same. The x in some raw strings is needed where the text itself contains a closing bracket
    // followed by a quote.
    const Case cases[] = {
        {"remote image", kSvgHead + R"(<image href="https://evil.example/x.png"/><rect width="5" height="5"/></svg>)",
            true, {"evil.example", "<image"}, {"<rect"}},
        {"remote xlink image", kSvgHead + R"(<image xlink:href="http://evil.example/x.png"/></svg>)", true,
            {"evil.example"}, {}},
        {"local file image", kSvgHead + R"(<image href="file:///etc/passwd"/></svg>)", true, {"passwd"}, {}},
        {"embedded image", kSvgHead + R"(<image href=")" + dataImage + R"(" width="5" height="5"/></svg>)", true, {},
            {"data:image/png;base64"}},
        {"use of another document", kSvgHead + R"(<use href="https://evil.example/s.svg#a"/></svg>)", true,
            {"evil.example"}, {}},
        {"use inside", kSvgHead + R"(<defs><circle id="c" r="2"/></defs><use href="#c"/></svg>)", true, {}, {"#c"}},
        {"script and handlers", kSvgHead + R"x(<script>alert(1)</script><rect onload="alert(2)" width="1"/></svg>)x",
            true, {"alert", "onload"}, {"<rect"}},
        {"foreign object", kSvgHead + R"(<foreignObject><iframe src="https://evil.example"/></foreignObject></svg>)",
            true, {"evil.example", "foreignObject"}, {}},
        {"style url", kSvgHead + R"x(<rect style="fill:url(https://evil.example/p)" width="1"/></svg>)x", true,
            {"evil.example"}, {"<rect"}},
        {"style sheet import", kSvgHead + R"x(<style>@import url(https://evil.example/a.css);</style></svg>)x", true,
            {"evil.example"}, {}},
        {"stylesheet instruction",
            R"(<?xml-stylesheet href="https://evil.example/a.css"?>)" + kSvgHead + "<rect width=\"1\"/></svg>", true,
            {"evil.example"}, {"<rect"}},
        {"entity expansion",
            R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>)"
                + kSvgHead + "<text>&b;&b;&b;</text></svg>",
            false, {}, {}},
        {"external entity", R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>)" + kSvgHead + "&x;</svg>",
            false, {}, {}},
        {"undeclared entity", kSvgHead + "<text>&x;</text></svg>", false, {}, {}},
        {"10 MB", kSvgHead + "<!--" + QByteArray(10 * 1024 * 1024, 'a') + "--></svg>", false, {}, {}},
        {"not SVG", "<html><body/></html>", false, {}, {}},
        {"not XML", "<svg", false, {}, {}},
    };
    for (const auto &c : cases) {
        const CheckedContent result = sanitizeSvg(c.svg);
        // Stops the test at the first wrong verdict, because the searches below dereference bytes,
        // which a refused input does not have.
        ASSERT_EQ(result.ok(), c.ok) << c.what << ": " << result.error.toStdString();
        if (!c.ok)
            continue;
        for (const char *g : c.gone)
            EXPECT_FALSE(result.bytes->contains(g)) << c.what << " still has " << g << ": " << result.bytes->data();
        for (const char *k : c.kept)
            EXPECT_TRUE(result.bytes->contains(k)) << c.what << " lost " << k << ": " << result.bytes->data();
        // Removing parts must leave a document that Qt can still load, not merely one without the
        // forbidden text.
        QSvgRenderer renderer(*result.bytes);
        EXPECT_TRUE(renderer.isValid()) << c.what << ": " << result.bytes->data();
    }
}

TEST(StickerContentTest, HostedAddressesLoadOnlyFromTheServiceHost)
{
    // The base has a port of its own, so the table can tell a matching host from a matching host
    // and port.
    const QString base = QStringLiteral("https://chat.example:8443");
    struct Case
    {
        const char *address;
        bool allowed;
    };
    // Scheme, host and port must all match, with letter case in the host ignored. A user part is
    // refused even before the right host, and so is a host that merely begins with the right name.
    // Paths without a host must stay under /media/: climbing out with ".." fails, and
    // "//evil.example" names another host although it starts with a slash.
    const Case cases[] = {
        {"/media/a.png?e=1&s=x", true},
        {"https://chat.example:8443/media/a.png", true},
        {"https://CHAT.example:8443/media/a.png", true},
        {"https://chat.example/media/a.png", false}, // another port
        {"http://chat.example:8443/media/a.png", false}, // not TLS
        {"https://evil.example/media/a.png", false},
        {"https://chat.example.evil.example:8443/a.png", false},
        {"https://user@chat.example:8443/a.png", false},
        {"/media/../secret", false},
        {"/other/a.png", false},
        {"//evil.example/a.png", false},
        {"file:///etc/passwd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAllowedHostedAddress(QString::fromUtf8(c.address), base), c.allowed) << c.address;
}

TEST(StickerContentTest, StickerTextsFromMessagesAreCheckedBeforeUse)
{
    const QString base = QStringLiteral("https://chat.example");
    // Builds the text with the model's own toWire, so these cases differ from a normal record only
    // in format and data.
    auto wire = [](const QString &format, const QString &data) {
        model::CustomSticker s;
        s.id = QStringLiteral("st_1");
        s.format = format;
        s.data = data;
        return s.toWire();
    };
    EXPECT_TRUE(readStickerWire(wire("image", "/media/a.png"), base).sticker);
    EXPECT_FALSE(readStickerWire(wire("image", "https://evil.example/a.png"), base).sticker);
    // Image data that is neither an address nor valid base64 leaves no sticker.
    EXPECT_FALSE(readStickerWire(wire("image", "not base64 !!"), base).sticker);
    EXPECT_TRUE(readStickerWire(wire("image", "data:image/png;base64,iVBORw0KGgo="), base).sticker);
    // The SVG is accepted, but its data must be the rewritten form, so whoever draws the sticker
    // does not get the remote image back.
    const auto svg = readStickerWire(
        wire("svg", QString::fromUtf8(kSvgHead + R"(<image href="https://evil.example/x"/></svg>)")), base);
    ASSERT_TRUE(svg.sticker);
    EXPECT_FALSE(svg.sticker->data.contains(QLatin1String("evil.example"))) << "kept rewritten, not as sent";
    // Valid JSON is not enough: this one has no layers, as in the Lottie cases above.
    EXPECT_FALSE(readStickerWire(wire("lottie", "{\"v\":1}"), base).sticker);
    // The filler alone is as long as the limit, so the four characters of the prefix put the text
    // over it.
    EXPECT_FALSE(readStickerWire(QStringLiteral("cst:") + QString(kStickerWireMaxChars, u'x'), base).sticker);
    // The id is a number here, where the records built above have a string.
    EXPECT_FALSE(readStickerWire(QStringLiteral("cst:{\"id\":5}"), base).sticker);
}

TEST(StickerContentTest, DrawKindFollowsFormatThenData)
{
    struct Case
    {
        const char *format;
        const char *data;
        StickerDraw kind;
    };
    // A known format decides first, and the data then tells inline content from an address. An
    // unknown format is judged by the data alone, with leading blanks ignored, and the rows with
    // empty data give Fallback. The kind says nothing about whether an address may be loaded: no
    // service address is passed in, and the host "h" still counts as hosted.
    const Case cases[] = {
        {"svg", "<svg/>", StickerDraw::Svg},
        {"svg", "/media/a.svg", StickerDraw::SvgHosted},
        {"lottie", "{}", StickerDraw::Lottie},
        {"lottie", "https://h/a.json", StickerDraw::LottieHosted},
        {"image", "iVBO", StickerDraw::Image},
        {"image", "http://h/a.png", StickerDraw::ImageHosted},
        {"emoji", "<svg/>", StickerDraw::Glyph}, // an emoji sticker is its text
        {"other", "  <svg/>", StickerDraw::Svg},
        {"other", "🙂", StickerDraw::Glyph},
        {"image", "", StickerDraw::Fallback},
        {"emoji", "", StickerDraw::Fallback},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stickerDrawKind(QString::fromUtf8(c.format), QString::fromUtf8(c.data)), c.kind)
            << c.format << " " << c.data;
}

TEST(StickerContentTest, EmojiStatusKindByPrefix)
{
    struct Case
    {
        const char *status;
        EmojiStatusKind kind;
        const char *customId;
    };
    // Surrounding blanks are ignored: " custom:ce_2 " gives the id "ce_2", and blanks alone count
    // as no status. Text that matches no prefix is drawn as a glyph, including the heart, which
    // consists of more than one code point.
    const Case cases[] = {
        {"", EmojiStatusKind::None, ""},
        {"   ", EmojiStatusKind::None, ""},
        {"/media/s.png", EmojiStatusKind::Hosted, ""},
        {"https://h/s.png", EmojiStatusKind::Hosted, ""},
        {"httpish", EmojiStatusKind::Hosted, ""}, // the prefix alone decides
        {"custom:ce_1_0", EmojiStatusKind::Custom, "ce_1_0"},
        {" custom:ce_2 ", EmojiStatusKind::Custom, "ce_2"},
        {"😎", EmojiStatusKind::Glyph, ""},
        {"☺", EmojiStatusKind::Glyph, ""},
        {"❤️", EmojiStatusKind::Glyph, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(emojiStatusKind(QString::fromUtf8(c.status)), c.kind) << c.status;
        // The id must be empty for each kind other than Custom, so both functions are run on every
        // row.
        EXPECT_EQ(emojiStatusCustomId(QString::fromUtf8(c.status)), QString::fromUtf8(c.customId)) << c.status;
    }
}
