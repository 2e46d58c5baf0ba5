/*
 * Stores GIF records as JSON and builds them from a provider's item whose shape may vary.
 * fromKlipy uses pick for the addresses, dim for the size and textForm for the id and title; these
 * step into the item through member, so a missing level moves the search on instead of failing.
 * toJson and fromJson handle the record form, where a mistyped value is an error.
 */
#include "models/GifData.h"

#include "models/JsonReader.h"

#include <initializer_list>

namespace model {

namespace {

using Keys = std::initializer_list<const char *>;

// The pointer refers into `object` and is valid only as long as that value lives unchanged. A
// non-object gives null rather than an exception.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A rendition is either {"url": "..."} (taken even when empty) or a non-empty address text.
std::optional<QString> rendition(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_object()) {
        const Json *url = member(*value, "url");
        if (url && url->is_string())
            return textOf(*url);
        return std::nullopt;
    }
    if (value->is_string() && !value->get_ref<const std::string &>().empty())
        return textOf(*value);
    return std::nullopt;
}

// Size outranks format: with formats webp, gif and sizes md, sm, a gif at md wins over a webp at
// sm. After `file` comes `files`, keyed by format alone, then format keys on the item itself.
QString pick(const Json &item, Keys formats, Keys sizes)
{
    if (const Json *file = member(item, "file"); file && file->is_object()) {
        for (const char *size : sizes) {
            const Json *bySize = member(*file, size);
            if (!bySize || !bySize->is_object())
                continue;
            for (const char *format : formats) {
                // An empty address in a url object ends the search too; fromKlipy sees the empty
                // result and tries its next formats.
                if (std::optional<QString> url = rendition(member(*bySize, format)))
                    return *url;
            }
        }
    }
    if (const Json *files = member(item, "files"); files && files->is_object()) {
        for (const char *format : formats) {
            if (std::optional<QString> url = rendition(member(*files, format)))
                return *url;
        }
    }
    for (const char *format : formats) {
        const Json *value = member(item, format);
        if (value && value->is_string() && !value->get_ref<const std::string &>().empty())
            return textOf(*value);
    }
    return {};
}

std::optional<qint64> numberAt(const Json *value)
{
    if (!value)
        return std::nullopt;
    return JsonReader::truncatedNumber(*value);
}

// The size lookup order is fixed and independent of the rendition that pick chose.
qint64 dim(const Json &item, const char *key)
{
    if (const Json *file = member(item, "file"); file && file->is_object()) {
        for (const char *size : {"md", "sm", "hd"}) {
            const Json *bySize = member(*file, size);
            if (!bySize || !bySize->is_object())
                continue;
            for (const char *format : {"webp", "gif", "mp4"}) {
                const Json *rend = member(*bySize, format);
                if (rend && rend->is_object()) {
                    // A rendition without a usable number is passed over for the next one; a zero
                    // is usable and ends the search.
                    if (std::optional<qint64> n = numberAt(member(*rend, key)))
                        return *n;
                }
            }
        }
    }
    if (const Json *dims = member(item, "dimensions"); dims && dims->is_object()) {
        if (std::optional<qint64> n = numberAt(member(*dims, key)))
            return *n;
    }
    if (std::optional<qint64> n = numberAt(member(item, key)))
        return *n;
    return 0;
}

std::optional<QString> textForm(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return textOf(*value);
    if (value->is_number_integer()) {
        // Unsigned values also count as integers in the library, so they are split off here: those
        // above the signed 64-bit maximum would not fit qint64.
        if (value->is_number_unsigned())
            return QString::number(value->get<quint64>());
        return QString::number(value->get<qint64>());
    }
    if (value->is_number_float())
        return fromUtf8(value->dump());
    return std::nullopt;
}

} // namespace

Json GifData::toJson() const
{
    Json json = Json::object();
    // Empty texts and sizes of zero or less are left out; fromJson reads the missing keys back as
    // empty or 0.
    if (!id.isEmpty())
        json["id"] = jsonText(id);
    if (!url.isEmpty())
        json["url"] = jsonText(url);
    if (!previewUrl.isEmpty())
        json["previewUrl"] = jsonText(previewUrl);
    if (width > 0)
        json["width"] = width;
    if (height > 0)
        json["height"] = height;
    if (!title.isEmpty())
        json["title"] = jsonText(title);
    if (!e.isEmpty())
        json["e"] = jsonText(e);
    if (!label.isEmpty())
        json["label"] = jsonText(label);
    if (!bg.isEmpty())
        json["bg"] = jsonText(bg);
    return json;
}

std::optional<GifData> GifData::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "GifData");
    GifData gif;
    gif.id = in.text("id");
    gif.url = in.text("url");
    gif.previewUrl = in.text("previewUrl");
    // A real is accepted and truncated, so 320.7 reads as 320.
    gif.width = in.number("width");
    gif.height = in.number("height");
    gif.title = in.text("title");
    gif.e = in.text("e");
    gif.label = in.text("label");
    gif.bg = in.text("bg");
    if (!in.finish(error))
        return std::nullopt;
    return gif;
}

GifData GifData::fromKlipy(const Json &item)
{
    GifData gif;
    gif.url = pick(item, {"webp", "gif"}, {"md", "sm", "hd"});
    // An mp4 is used only when the webp and gif search gave no address, whatever the sizes on
    // offer.
    if (gif.url.isEmpty())
        gif.url = pick(item, {"mp4"}, {"md", "sm", "hd"});
    // Here sm comes first: an item with webp at both sm and md gets sm as its preview and md as
    // its url.
    QString preview = pick(item, {"webp", "gif"}, {"sm", "md", "hd"});
    if (preview.isEmpty())
        preview = pick(item, {"jpg", "png"}, {"sm", "md", "hd"});
    gif.previewUrl = preview.isEmpty() ? gif.url : preview;
    // An id may arrive as a number, and 42 becomes "42". A missing or unusable id falls back to
    // the slug and then to empty, but an empty id text counts as present and stays.
    gif.id = textForm(member(item, "id")).value_or(textForm(member(item, "slug")).value_or(QString()));
    gif.title = textForm(member(item, "title")).value_or(textForm(member(item, "slug")).value_or(QString()));
    gif.width = dim(item, "width");
    gif.height = dim(item, "height");
    return gif;
}

} // namespace model
