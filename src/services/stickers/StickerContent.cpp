/*
 * Decides whether a sticker may be used, and writes inline SVG and Lottie anew from their parsed
 * form. readStickerWire caps and parses a wire text, then passes the record to
 * checkStickerContent, which settles a hosted address at once and otherwise picks a check by
 * stickerDrawKind. A refusal travels up as a short reason; an accepted SVG or Lottie sticker
 * carries the rewritten data. Emoji status texts are sorted separately, by prefix alone.
 */
#include "services/stickers/StickerContent.h"

#include "models/MediaUrl.h"
#include "util/JsonText.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace services {

namespace {

bool isGzip(const QByteArray &bytes)
{
    // Without the cast, 0x8B would read as -117 where char is signed and never match.
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B;
}

CheckedContent refused(const QString &why)
{
    return {std::nullopt, why};
}

// A reference that stays inside the document, or an embedded picture.
bool isInertReference(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.isEmpty() || v.startsWith(u'#') || v.startsWith(u"data:image/", Qt::CaseInsensitive);
}

// A CSS value whose every url(...) is a "#" reference or an embedded picture.
bool cssIsInert(QStringView css)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = css.indexOf(u"url(", from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        // Only the start of the reference is tested, so rest may run past the closing bracket:
        // url("#a") leaves #a") and passes. An empty url() leaves ")" and counts as external.
        QStringView rest = css.mid(at + 4).trimmed();
        if (rest.startsWith(u'"') || rest.startsWith(u'\''))
            rest = rest.mid(1);
        if (!isInertReference(rest))
            return false;
        from = at + 4;
    }
    // @import can name a sheet as a bare string without url(, which the loop above would miss.
    return !css.contains(u"@import", Qt::CaseInsensitive);
}

bool isDroppedElement(QStringView name)
{
    static const QStringList dropped = {QStringLiteral("script"), QStringLiteral("foreignObject"),
        QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("audio"),
        QStringLiteral("video"), QStringLiteral("handler"), QStringLiteral("listener")};
    return dropped.contains(name.toString(), Qt::CaseInsensitive);
}

// The name without its prefix ("xlink:href" is "href"): namespaces are not resolved, names are kept as written.
QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

bool isHrefAttribute(const QXmlStreamAttribute &a)
{
    const QStringView name = localName(a.qualifiedName());
    return name == u"href" || name == u"src";
}

} // namespace

CheckedContent gunzipCapped(const QByteArray &gzip, qsizetype cap)
{
    if (!isGzip(gzip))
        return refused(QStringLiteral("not a gzip file"));
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer. From here on every
    // return needs inflateEnd first, or zlib's state leaks.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return refused(QStringLiteral("cannot unpack"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.constData()));
    zs.avail_in = uInt(gzip.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            return refused(QStringLiteral("damaged gzip data"));
        }
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        // Tested before the append, so out never grows past cap. With a cap of 2097152, 128 full
        // chunks of 16384 bytes fit exactly and one byte more is refused.
        if (out.size() + produced > cap) {
            inflateEnd(&zs);
            return refused(QStringLiteral("animation larger than %1 bytes").arg(cap));
        }
        out.append(chunk, produced);
        // Cut-off input ends here or above: if this call still gave output, a later one makes no
        // progress and gets Z_BUF_ERROR, which the rc test refuses.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            inflateEnd(&zs);
            return refused(QStringLiteral("truncated gzip data"));
        }
    }
    inflateEnd(&zs);
    return {out, {}};
}

CheckedContent checkLottie(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (isGzip(bytes)) {
        CheckedContent unpacked = gunzipCapped(bytes, kLottieMaxBytes);
        if (!unpacked.ok())
            return unpacked;
        text = *unpacked.bytes;
    }
    // Matters for plain JSON; unpacked text has already met this cap in gunzipCapped.
    if (text.size() > kLottieMaxBytes)
        return refused(QStringLiteral("animation larger than %1 bytes").arg(kLottieMaxBytes));
    QString error;
    auto json = util::parseJsonText(std::string_view(text.constData(), size_t(text.size())), &error);
    if (!json)
        return refused(QStringLiteral("not a Lottie animation: ") + error);
    if (!json->is_object() || !json->contains("layers") || !(*json)["layers"].is_array())
        return refused(QStringLiteral("not a Lottie animation"));
    // Image assets may name files beside the animation; only embedded ones are kept.
    if (auto assets = json->find("assets"); assets != json->end() && assets->is_array()) {
        for (auto &asset : *assets) {
            if (!asset.is_object())
                continue;
            const auto p = asset.find("p");
            // Worked out before "p" is overwritten, as the test on "u" below still needs it. An
            // asset without "p" is left alone.
            const bool embedded = p != asset.end() && p->is_string()
                && QByteArray::fromStdString(p->get<std::string>()).startsWith("data:");
            // An asset with "u" as "images/" and "p" as "a.png" ends with both empty. It stays in
            // the list, so layers that refer to it by id still find it.
            if (p != asset.end() && !embedded) {
                asset["p"] = "";
                asset["u"] = "";
            }
            // Players put "u" in front of "p", so a leftover folder would spoil the data: text.
            if (asset.contains("u") && embedded)
                asset["u"] = "";
        }
    }
    if (auto fonts = json->find("fonts"); fonts != json->end() && fonts->is_object()) {
        if (auto list = fonts->find("list"); list != fonts->end() && list->is_array()) {
            for (auto &font : *list) {
                if (font.is_object())
                    font.erase("fPath");
            }
        }
    }
    try {
        return {QByteArray::fromStdString(json->dump()), {}};
    } catch (const std::exception &) {
        return refused(QStringLiteral("not a Lottie animation"));
    }
}

// Copies the document token by token from reader to writer; what no case writes is dropped. Start
// and end tags must be skipped in pairs, or writeEndElement would close the wrong element.
CheckedContent sanitizeSvg(const QByteArray &svg)
{
    if (svg.size() > kSvgMaxBytes)
        return refused(QStringLiteral("SVG larger than %1 bytes").arg(kSvgMaxBytes));
    if (svg.contains("<!ENTITY") || svg.toUpper().contains("<!ENTITY"))
        return refused(QStringLiteral("SVG with entity declarations"));
    QXmlStreamReader reader(svg);
    // With this off, xmlns declarations come as plain attributes and are copied along, and an
    // undeclared prefix is no error.
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int skipDepth = 0; // inside a dropped element
    int depth = 0;
    bool sawRoot = false;
    bool inStyle = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            // Inside a dropped element only nesting is counted. For a script holding one g,
            // skipDepth goes 1, 2, 1, 0, and copying resumes after the script's end.
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            const QStringView name = localName(reader.qualifiedName());
            if (!sawRoot) {
                if (name.compare(u"svg", Qt::CaseInsensitive) != 0)
                    return refused(QStringLiteral("not an SVG picture"));
                sawRoot = true;
            }
            const QXmlStreamAttributes attrs = reader.attributes();
            // Found out before writeStartElement, since a start tag once written cannot be taken
            // back.
            bool externalRef = false;
            for (const auto &a : attrs) {
                if (isHrefAttribute(a) && !isInertReference(a.value()))
                    externalRef = true;
            }
            // A picture, use or filter image that points outside is left out with what it holds.
            if (isDroppedElement(name) || (externalRef && (name == u"image" || name == u"use" || name == u"feImage"))) {
                // Counts this element itself; its end tag brings the count back to 0 without
                // writing an end, matching the start left out here.
                skipDepth = 1;
                break;
            }
            inStyle = name == u"style";
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const auto &a : attrs) {
                if (localName(a.qualifiedName()).startsWith(u"on", Qt::CaseInsensitive))
                    continue;
                // Other elements get here with an outside reference: a link loses its address but
                // keeps its content.
                if (isHrefAttribute(a) && !isInertReference(a.value()))
                    continue;
                // Tried on every attribute, not just style, as fill, filter or mask can hold
                // url(...) too: a fill of url(#g) stays, one with an https address goes.
                if (!cssIsInert(a.value()))
                    continue;
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            inStyle = false;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (skipDepth > 0 || depth == 0)
                break;
            // One outside reference drops this whole piece of style text, not just the rule it is
            // in.
            if (inStyle && !cssIsInert(reader.text()))
                break;
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            return refused(QStringLiteral("SVG with entity references"));
        default: // DTD, processing instructions, comments: left out
            break;
        }
    }
    // A parse error ends the loop through atEnd() with out half written, so this test must come
    // before out is returned.
    if (reader.hasError())
        return refused(QStringLiteral("not an SVG picture: ") + reader.errorString());
    if (!sawRoot)
        return refused(QStringLiteral("not an SVG picture"));
    return {out, {}};
}

bool isAllowedHostedAddress(const QString &address, const QString &serviceBase)
{
    // A path has no host to compare, so the prefix decides; ".." and backslashes could lead out of
    // /media/.
    if (address.startsWith(QLatin1String("/media/")))
        return !address.contains(QLatin1String("..")) && !address.contains(u'\\');
    const QUrl url(address, QUrl::StrictMode);
    const QUrl base(serviceBase);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    // 443 stands in for a port not given: an address with :443 matches a base without a port,
    // while a base on 8443 refuses an address that names none.
    return url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443);
}

std::optional<QByteArray> inlineImageBytes(const QString &data)
{
    const qsizetype comma = data.indexOf(u',');
    const QString b64 = (comma >= 0 ? data.mid(comma + 1) : data).trimmed();
    // Measured on the text, so oversize data is never decoded. 8388608 bytes need 2796203 groups
    // of four characters, 11184812 in all, which is this limit.
    if (b64.isEmpty() || b64.size() > kRasterMaxBytes / 3 * 4 + 4)
        return std::nullopt;
    // Without this option Qt skips characters that are not base64 and decodes the rest.
    const auto decoded = QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

CheckedSticker checkStickerContent(const model::CustomSticker &sticker, const QString &serviceBase)
{
    if (sticker.id.isEmpty())
        return {std::nullopt, QStringLiteral("sticker without id")};
    model::CustomSticker out = sticker;
    // Settled before the switch, which therefore sees inline kinds only; the hosted content itself
    // is not looked at.
    if (model::isHostedMediaUrl(sticker.data)) {
        if (!isAllowedHostedAddress(sticker.data, serviceBase))
            return {std::nullopt, QStringLiteral("sticker address outside the service")};
        return {out, {}};
    }
    const StickerDraw kind = stickerDrawKind(sticker.format, sticker.data);
    switch (kind) {
    case StickerDraw::Svg: {
        const CheckedContent svg = sanitizeSvg(sticker.data.toUtf8());
        if (!svg.ok())
            return {std::nullopt, svg.error};
        out.data = QString::fromUtf8(*svg.bytes);
        break;
    }
    case StickerDraw::Lottie: {
        const CheckedContent lottie = checkLottie(sticker.data.toUtf8());
        if (!lottie.ok())
            return {std::nullopt, lottie.error};
        out.data = QString::fromUtf8(*lottie.bytes);
        break;
    }
    case StickerDraw::Image:
        // The decoded bytes are dropped here; the sticker keeps its text as it came.
        if (!inlineImageBytes(sticker.data))
            return {std::nullopt, QStringLiteral("picture data is not base64 within the size limit")};
        break;
    case StickerDraw::Glyph:
        if (sticker.data.size() > kEmojiStatusMaxChars)
            return {std::nullopt, QStringLiteral("sticker text too long")};
        break;
    default:
        // Reached by empty data, which stickerDrawKind calls Fallback.
        return {std::nullopt, QStringLiteral("empty sticker")};
    }
    return {out, {}};
}

CheckedSticker readStickerWire(const QString &wire, const QString &serviceBase)
{
    if (wire.size() > kStickerWireMaxChars)
        return {std::nullopt, QStringLiteral("sticker larger than the limit")};
    const auto sticker = model::CustomSticker::fromWire(wire);
    if (!sticker)
        return {std::nullopt, QStringLiteral("not a sticker")};
    return checkStickerContent(*sticker, serviceBase);
}

StickerDraw stickerDrawKind(const QString &format, const QString &data)
{
    if (data.isEmpty())
        return StickerDraw::Fallback;
    const bool hosted = model::isHostedMediaUrl(data);
    if (format == QLatin1String("svg"))
        return hosted ? StickerDraw::SvgHosted : StickerDraw::Svg;
    if (format == QLatin1String("lottie"))
        return hosted ? StickerDraw::LottieHosted : StickerDraw::Lottie;
    if (format == QLatin1String("image"))
        return hosted ? StickerDraw::ImageHosted : StickerDraw::Image;
    if (format == QLatin1String("emoji"))
        return StickerDraw::Glyph;
    // An unknown format is judged by content: markup counts as SVG, so checkStickerContent sends
    // it through sanitizeSvg; other text is a glyph.
    return QStringView(data).trimmed().startsWith(u'<') ? StickerDraw::Svg : StickerDraw::Glyph;
}

EmojiStatusKind emojiStatusKind(const QString &status)
{
    const QString s = status.trimmed();
    if (s.isEmpty())
        return EmojiStatusKind::None;
    if (s.startsWith(u'/') || s.startsWith(QLatin1String("http")))
        return EmojiStatusKind::Hosted;
    if (s.startsWith(QLatin1String("custom:")))
        return EmojiStatusKind::Custom;
    return EmojiStatusKind::Glyph;
}

QString emojiStatusCustomId(const QString &status)
{
    const QString s = status.trimmed();
    // 7 is the length of "custom:", counted in the trimmed text: " custom:42 " gives "42". A bare
    // "custom:" gives an empty id, just like a status of another kind.
    return emojiStatusKind(s) == EmojiStatusKind::Custom ? s.mid(7) : QString();
}

} // namespace services
