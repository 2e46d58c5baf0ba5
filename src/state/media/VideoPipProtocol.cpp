/*
 * Writes picture-in-picture state as JSON text and reads it back, with one pair of functions for a
 * window's start arguments and one for the state it reports when leaving. Reading parses the text
 * into an object, empty when the text is unusable, and then takes fields through typed helpers
 * that return nothing for a missing or mistyped value. The two fromJsonString functions decide
 * what stands in for that.
 */
#include "state/media/VideoPipProtocol.h"

#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace state {

namespace {

using OJson = nlohmann::ordered_json;

std::optional<double> numberAt(const OJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // NaN must not get through: std::clamp would return it unchanged, and casting it to qint64 in
    // wholeAt is undefined.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A whole number within what a position or a size can be; a larger one (1e300) would not fit the integer.
std::optional<qint64> wholeAt(const OJson &object, const char *key)
{
    const std::optional<double> value = numberAt(object, key);
    if (!value)
        return std::nullopt;
    constexpr double kLimit = 9.0e15;
    // Truncation goes toward zero, so 1500.9 becomes 1500 and -2.7 becomes -2; 1e300 is clamped to
    // 9.0e15 first.
    return qint64(std::trunc(std::clamp(*value, -kLimit, kLimit)));
}

std::optional<bool> boolAt(const OJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

OJson objectOf(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The view borrows utf8's buffer, so the array has to stay alive through the parse.
    auto parsed = util::parseJsonText(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!parsed || !parsed->is_object())
        return OJson::object();
    return std::move(*parsed);
}

} // namespace

PipSnapshot PipSnapshot::fromJsonString(const std::optional<QString> &text)
{
    const OJson object = objectOf(text.value_or(QStringLiteral("{}")));
    PipSnapshot s;
    s.position = std::chrono::milliseconds(wholeAt(object, "pos").value_or(0));
    s.playing = boolAt(object, "playing").value_or(true);
    // Rate, volume and mute stay unset when absent, so the receiver can keep its own; PipArgs
    // falls back to 1.0 for rate and volume instead.
    s.rate = numberAt(object, "rate");
    s.volume = numberAt(object, "volume");
    s.muted = boolAt(object, "muted");
    return s;
}

QString encodePipArgs(
    const QString &src, qint64 width, qint64 height, qint64 positionMs, bool playing, double rate, double volume)
{
    OJson o;
    // ordered_json dumps keys in insertion order, so reordering these assignments changes the
    // text.
    o["w"] = "pip";
    o["src"] = src.toStdString();
    o["vw"] = width;
    o["vh"] = height;
    o["pos"] = positionMs;
    o["playing"] = playing;
    o["rate"] = rate;
    o["volume"] = volume;
    return QString::fromStdString(o.dump());
}

PipArgs PipArgs::fromJsonString(const QString &text)
{
    const OJson object = objectOf(text);
    PipArgs a;
    if (const auto it = object.find("src"); it != object.end() && it->is_string())
        a.src = QString::fromStdString(it->get<std::string>());
    a.vw = wholeAt(object, "vw").value_or(0);
    a.vh = wholeAt(object, "vh").value_or(0);
    a.posMs = wholeAt(object, "pos").value_or(0);
    a.playing = boolAt(object, "playing").value_or(true);
    a.rate = numberAt(object, "rate").value_or(1.0);
    a.volume = numberAt(object, "volume").value_or(1.0);
    return a;
}

QString encodePipPayload(qint64 positionMs, bool playing, double rate, double volume, bool muted)
{
    OJson o;
    o["pos"] = positionMs;
    o["playing"] = playing;
    o["rate"] = rate;
    o["volume"] = volume;
    o["muted"] = muted;
    return QString::fromStdString(o.dump());
}

} // namespace state
