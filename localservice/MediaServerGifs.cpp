// The GIF side of the media host: a small seeded catalogue of animated GIF files and the proxy pages that
// search it or list it as trending, in the page form the app's GIF client reads.
#include "localservice/MediaServer.h"

#include "localservice/Store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace localservice {

namespace {

// One catalogue entry. The id fixes the file name on disk and in the links, so changing it makes
// seedGifs write a new file and leave the old one behind. The title is both the text that searches
// match and the source of the slug.
struct CatalogueGif
{
    const char *id;
    const char *title;
    int width;
    int height;
    // Stripe colours as red, green, blue; stripesGif stores them as palette entries 0 and 1 and
    // averages them for entry 2.
    std::array<std::uint8_t, 3> a, b;
};

// Wide, tall and square ones, so tiles of every shape can be seen.
constexpr CatalogueGif kCatalogue[] = {
    {"lg01", "cat dance", 160, 90, {255, 170, 60}, {90, 40, 10}},
    {"lg02", "dog wave", 160, 90, {120, 200, 255}, {20, 60, 120}},
    {"lg03", "party time", 120, 120, {255, 90, 160}, {80, 10, 60}},
    {"lg04", "thumbs up", 120, 120, {90, 220, 120}, {10, 80, 30}},
    {"lg05", "hello wave", 90, 160, {250, 230, 90}, {120, 90, 10}},
    {"lg06", "love hearts", 160, 90, {255, 80, 100}, {100, 10, 30}},
    {"lg07", "laugh out loud", 120, 120, {200, 140, 255}, {60, 20, 120}},
    {"lg08", "wow face", 160, 90, {90, 240, 230}, {10, 90, 90}},
    {"lg09", "cat sleep", 120, 120, {240, 200, 160}, {100, 70, 40}},
    {"lg10", "dog run", 160, 90, {180, 120, 80}, {60, 30, 10}},
    {"lg11", "good morning", 160, 90, {255, 220, 120}, {200, 100, 20}},
    {"lg12", "good night", 120, 120, {60, 80, 160}, {10, 10, 40}},
    {"lg13", "applause", 160, 90, {250, 160, 90}, {110, 50, 10}},
    {"lg14", "facepalm", 120, 120, {210, 170, 140}, {90, 60, 40}},
    {"lg15", "yes nod", 160, 90, {120, 230, 140}, {20, 100, 40}},
    {"lg16", "no shake", 160, 90, {240, 100, 90}, {100, 20, 10}},
    {"lg17", "coffee", 120, 120, {160, 110, 70}, {50, 30, 10}},
    {"lg18", "pizza", 120, 120, {250, 190, 70}, {180, 50, 20}},
    {"lg19", "rain", 90, 160, {140, 170, 220}, {40, 60, 100}},
    {"lg20", "sunshine", 160, 90, {255, 230, 80}, {255, 140, 0}},
    {"lg21", "cat jump", 160, 90, {255, 150, 90}, {120, 60, 20}},
    {"lg22", "dog smile", 120, 120, {230, 200, 150}, {110, 80, 40}},
    {"lg23", "fireworks", 160, 90, {255, 60, 200}, {20, 20, 80}},
    {"lg24", "high five", 120, 120, {100, 200, 250}, {250, 150, 50}},
    {"lg25", "thinking", 160, 90, {200, 200, 220}, {60, 60, 90}},
    {"lg26", "surprise", 120, 120, {255, 120, 220}, {90, 20, 90}},
    {"lg27", "cat wave", 90, 160, {240, 180, 110}, {90, 50, 20}},
    {"lg28", "thank you", 160, 90, {140, 240, 190}, {30, 110, 70}},
    {"lg29", "birthday cake", 120, 120, {255, 200, 220}, {200, 60, 120}},
    {"lg30", "dance floor", 160, 90, {130, 90, 255}, {255, 90, 180}},
};

// GIF stores 16-bit numbers low byte first, so 160 becomes A0 00. Bits above the lowest 16 are
// dropped.
void put16(std::string &out, int v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

// One frame's pixels (indexes 0..3) as GIF image data: LZW with a clear code after every two literals, so every
// code stays 3 bits wide.
std::string lzwData(const std::vector<std::uint8_t> &pixels)
{
    // With a minimum code size of 2, codes 0 to 3 are pixels, 4 clears the table, 5 ends the data
    // and 6 is the first free entry. The second literal after a clear makes a decoder add entry 6;
    // a third would add entry 7 and widen the next code to 4 bits, which emit never writes.
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    std::string bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    // Packs codes from the lowest bit up, across byte borders. Clear, 1, 1 gives 4 + 8 + 64 = 0x4C
    // as the first byte, with one bit left in acc for the next.
    const auto emit = [&](int code) {
        acc |= std::uint32_t(code) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.push_back(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            emit(kClear);
        emit(pixels[i]);
    }
    emit(kEnd);
    // The leftover bits hold the tail of the end code, so they go out as a last byte padded with
    // zero bits.
    if (bits > 0)
        bytes.push_back(char(acc & 0xFF));
    std::string out(1, char(2)); // minimum code size
    // GIF data travels in sub-blocks of at most 255 bytes, each led by its length. A 160x90 frame
    // takes 21601 codes, or 8101 bytes: 31 full blocks and one of 196. The zero length after the
    // loop closes the data.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        out.push_back(char(n));
        out.append(bytes, at, n);
    }
    out.push_back(char(0));
    return out;
}

// An endlessly looping GIF of diagonal stripes in two colours that move across four frames.
std::string stripesGif(const CatalogueGif &g)
{
    std::string out = "GIF89a";
    put16(out, g.width);
    put16(out, g.height);
    out += char(0x91); // a global table of four colours
    out += char(0);
    out += char(0);
    const std::array<std::uint8_t, 3> mid{
        std::uint8_t((g.a[0] + g.b[0]) / 2), std::uint8_t((g.a[1] + g.b[1]) / 2), std::uint8_t((g.a[2] + g.b[2]) / 2)};
    // The header promised four colours, so exactly 12 bytes must follow it. The pixels use indexes
    // 0 to 2; white fills the fourth place.
    for (const auto &colour : {g.a, g.b, mid, std::array<std::uint8_t, 3>{255, 255, 255}})
        out.append(reinterpret_cast<const char *>(colour.data()), 3);
    // The explicit length 19 is needed because the block contains zero bytes, at which a plain C
    // string would end. The loop count of 0 inside it means repeat forever.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int frame = 0; frame < 4; ++frame) {
        out += std::string("\x21\xF9\x04\x00", 4);
        put16(out, 12); // 120 ms
        out += std::string("\x00\x00", 2);
        out += char(0x2C);
        put16(out, 0);
        put16(out, 0);
        put16(out, g.width);
        put16(out, g.height);
        out += char(0);
        std::vector<std::uint8_t> pixels(std::size_t(g.width) * std::size_t(g.height));
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // Bands are 16 pixels wide and repeat every 48 along x + y; each frame shifts them
                // by 8. At x + y = 40, frame 0 gives 40 / 16 = 2, the middle colour, and frame 1
                // gives 48 / 16 = 3, which wraps to 0.
                const int band = ((x + y + frame * 8) / 16) % 3;
                pixels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] = std::uint8_t(band == 2 ? 2 : band);
            }
        }
        out += lzwData(pixels);
    }
    out += char(0x3B);
    return out;
}

// Shared by seedGifs and gifPage, so that the links name the files that were written.
std::string fileName(const CatalogueGif &g)
{
    return std::string("gif_") + g.id + ".gif";
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 can be where char is signed.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The decoded value of `key` in a query, or nothing.
std::optional<std::string> queryParam(const std::string &query, const std::string &key)
{
    // The first match wins. A part must begin with the key and "=", so "per_page=5" does not
    // answer for "page". "q=" gives an empty string rather than nothing.
    std::stringstream in(query);
    for (std::string part; std::getline(in, part, '&');) {
        if (part.size() < key.size() + 1 || part.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string value;
        const std::string raw = part.substr(key.size() + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // An escape needs two hex digits after the percent sign; otherwise the sign is kept as
            // it stands. "a%20b" and "a+b" both give "a b", while "5%" stays "5%".
            if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1]))
                && std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                value.push_back(char(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                value.push_back(raw[i] == '+' ? ' ' : raw[i]);
            }
        }
        return value;
    }
    return std::nullopt;
}

// Text that is missing, empty, not all digits or longer than six characters gives the fallback, so
// std::stoi cannot overflow. Other numbers are clamped: with limits 1 to 50, "99" gives 50 and "0"
// gives 1, but "-1" gives the fallback.
int intParam(const std::string &query, const std::string &key, int fallback, int low, int high)
{
    const auto text = queryParam(query, key);
    if (!text || text->empty() || text->size() > 6
        || !std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c); }))
        return fallback;
    return std::clamp(std::stoi(*text), low, high);
}

} // namespace

// Compares the whole extension without regard to case, and expects it without the dot: "EXE"
// matches, ".exe" does not.
bool MediaServer::refusedExtension(const std::string &ext)
{
    static const char *const kRefused[]
        = {"exe", "com", "bat", "cmd", "scr", "msi", "dll", "vbs", "ps1", "sh", "jar", "app", "lnk"};
    const std::string e = lowered(ext);
    return std::any_of(std::begin(kRefused), std::end(kRefused), [&](const char *r) { return e == r; });
}

void MediaServer::seedGifs(const std::filesystem::path &mediaDir)
{
    std::filesystem::create_directories(mediaDir);
    for (const CatalogueGif &g : kCatalogue) {
        const auto file = mediaDir / fileName(g);
        // Existing files are kept as they are, so a change to stripesGif shows up only after the
        // old files are deleted.
        if (std::filesystem::exists(file))
            continue;
        const std::string bytes = stripesGif(g);
        const auto temporary = file.string() + ".tmp";
        {
            // The bytes go to a temporary name first, so a run cut short while writing leaves no
            // half-written GIF that the check above would accept later. The inner scope closes the
            // stream, flushing it, before the rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        std::filesystem::rename(temporary, file);
    }
}

// Serves both lists: search filters by title, while trending ignores "q" and pages through the
// whole catalogue. An empty search text also matches everything.
MediaServer::Answer MediaServer::gifPage(const Request &request, bool search, const std::string &query)
{
    Answer refused{401, "application/json", R"({"error":"unauthenticated"})", {}};
    if (callerOf(request).empty())
        return refused;
    const std::string q = lowered(queryParam(query, "q").value_or(std::string()));
    // The limit counts decoded bytes, not the escaped length in the query.
    if (search && q.size() > 256)
        return {400, "application/json", R"({"error":"q"})", {}};
    const int page = intParam(query, "page", 1, 1, 10000);
    const int perPage = intParam(query, "per_page", 24, 1, 50);
    std::vector<const CatalogueGif *> found;
    for (const CatalogueGif &g : kCatalogue) {
        if (!search || q.empty() || lowered(g.title).find(q) != std::string::npos)
            found.push_back(&g);
    }
    // Read once, so that the links of one page share the same signing time.
    const std::int64_t now = Store::nowSeconds();
    // Made an array explicitly, so that a page past the end is sent as [] and not as null.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    // With 30 matches and 24 per page, page 2 starts at index 24 and holds six items; 24 + 24 is
    // not below 30, so has_next is false.
    const std::size_t first = std::size_t(page - 1) * std::size_t(perPage);
    for (std::size_t i = first; i < found.size() && i < first + std::size_t(perPage); ++i) {
        const CatalogueGif &g = *found[i];
        const std::string url = baseUrl() + sign("/media/" + fileName(g), now);
        const nlohmann::ordered_json rendition = {{"url", url}, {"width", g.width}, {"height", g.height}};
        std::string slug = g.title;
        std::replace(slug.begin(), slug.end(), ' ', '-');
        // Both sizes, "md" and "sm", point to the same file, as the catalogue has one rendition
        // per GIF.
        items.push_back({{"id", g.id}, {"slug", slug}, {"title", g.title},
            {"file", {{"md", {{"gif", rendition}}}, {"sm", {{"gif", rendition}}}}}});
    }
    const bool hasNext = first + std::size_t(perPage) < found.size();
    const nlohmann::ordered_json answer = {{"result", true},
        {"data", {{"data", items}, {"current_page", page}, {"per_page", perPage}, {"has_next", hasNext}}}};
    return {200, "application/json", answer.dump(), {}};
}

} // namespace localservice
