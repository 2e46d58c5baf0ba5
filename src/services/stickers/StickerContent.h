#pragma once

#include "models/CustomSticker.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace services {

// Sticker content comes from other users: every piece is size-capped before it is parsed, and what is
// drawn never reaches outside the picture (no external images, entities, scripts or asset files).
inline constexpr qsizetype kLottieMaxBytes = 2 * 1024 * 1024; // JSON text, also after unpacking a .tgs
inline constexpr qsizetype kSvgMaxBytes = 1024 * 1024;
inline constexpr qsizetype kRasterMaxBytes = 8 * 1024 * 1024; // decoded bytes of an inline raster
// A whole "cst:" text: the largest inline raster in base64 plus the record around it.
inline constexpr qsizetype kStickerWireMaxChars = kRasterMaxBytes / 3 * 4 + 64 * 1024;
inline constexpr qsizetype kEmojiStatusMaxChars = 2048;

// Checked content, or why it was refused (a short text the user may see).
struct CheckedContent
{
    std::optional<QByteArray> bytes;
    QString error;
    bool ok() const { return bytes.has_value(); }
};

// Gzip bytes unpacked, refused past `cap` bytes of output (a gzip bomb stops there) or when not gzip.
CheckedContent gunzipCapped(const QByteArray &gzip, qsizetype cap);
// Lottie JSON (a .tgs file is unpacked first): capped, parsed with the nesting limit, an object with
// "layers"; external asset files and font paths removed. The bytes are the JSON written again.
CheckedContent checkLottie(const QByteArray &bytes);
// SVG markup rewritten without DOCTYPE, processing instructions, scripts, foreign objects, event
// attributes or references outside the document; data: images and "#" references stay. Entity
// declarations and text past kSvgMaxBytes are refused.
CheckedContent sanitizeSvg(const QByteArray &svg);

// A hosted sticker address that may be loaded: a relative "/media/" path, or https on the service's host
// and port. The session token goes only to such addresses.
bool isAllowedHostedAddress(const QString &address, const QString &serviceBase);

// A sticker whose content passed the checks above (inline SVG and Lottie rewritten, inline raster
// decodable as base64 within the cap, hosted data an allowed address), or why not.
struct CheckedSticker
{
    std::optional<model::CustomSticker> sticker;
    QString error;
};
CheckedSticker checkStickerContent(const model::CustomSticker &sticker, const QString &serviceBase);
// A "cst:" text from a message: capped before its JSON is read, then checked like any sticker.
CheckedSticker readStickerWire(const QString &wire, const QString &serviceBase);

// How a sticker record is drawn.
enum class StickerDraw { Fallback, Svg, SvgHosted, Lottie, LottieHosted, Image, ImageHosted, Glyph };
StickerDraw stickerDrawKind(const QString &format, const QString &data);

// The bytes of an inline "image" sticker: the base64 after the first comma (or the whole text), trimmed.
// None when it is not base64 or decodes past kRasterMaxBytes.
std::optional<QByteArray> inlineImageBytes(const QString &data);

// What an emoji status text is (trimmed): none, a hosted picture, one of the user's custom emoji, a glyph.
enum class EmojiStatusKind { None, Hosted, Custom, Glyph };
EmojiStatusKind emojiStatusKind(const QString &status);
// The custom emoji id of a "custom:" status; empty otherwise.
QString emojiStatusCustomId(const QString &status);

} // namespace services
