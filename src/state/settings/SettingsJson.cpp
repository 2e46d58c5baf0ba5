/*
 * Converts the settings between the in-memory struct and a JSON object, in both directions.
 * Writing builds the object afresh and leaves out the accent, the background image and the profile
 * track when they are not set. Reading works key by key on values already in place: the JSON type
 * is checked before a value is converted, and an absent key either keeps the current value or
 * falls back, depending on the key. The appearance part has its own reader, which the full read
 * calls last.
 */
#include "state/settings/SettingsJson.h"

#include <algorithm>

namespace state {

namespace {

QString text(const model::Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

bool darkForMode(const QString &mode, bool (*systemDark)())
{
    // With no resolver given, "system" comes out light.
    if (mode == QLatin1String("system"))
        return systemDark && systemDark();
    return mode != QLatin1String("light");
}

model::Json settingsObject(const SettingsValues &values)
{
    model::Json appearance = model::Json::object();
    appearance["themeMode"] = values.themeMode.toStdString();
    appearance["variant"] = values.variant;
    // The ARGB value is written as a positive number: opaque red, 0xFFFF0000, becomes 4294901760.
    if (values.accent)
        appearance["accent"] = std::int64_t(*values.accent);
    appearance["wall"] = values.wall.toStdString();
    if (!values.wallImage.isEmpty())
        appearance["wallImage"] = values.wallImage.toStdString();
    appearance["fontScale"] = values.fontScale;
    if (!values.profileMusicUrl.isEmpty())
        appearance["profileMusic"] = model::Json{
            {"url", values.profileMusicUrl.toStdString()}, {"title", values.profileMusicTitle.toStdString()}};

    model::Json out = model::Json::object();
    out["notif"] = values.notif;
    out["privacy"] = values.privacy;
    out["reduceMotion"] = values.reduceMotion;
    out["videoAutoplay"] = values.videoAutoplay;
    out["appearance"] = std::move(appearance);
    return out;
}

void applyAppearanceObject(SettingsValues &v, const model::Json &a, bool (*systemDark)())
{
    if (!a.is_object())
        return;
    if (auto it = a.find("themeMode"); it != a.end() && it->is_string() && !it->get<std::string>().empty()) {
        v.themeMode = text(*it);
        v.dark = darkForMode(v.themeMode, systemDark);
    }
    // Clamped while still 64 bits wide, then narrowed, so a huge number cannot wrap into the
    // range: 7 gives 2, -1 gives 0.
    if (auto it = a.find("variant"); it != a.end() && it->is_number_integer())
        v.variant = int(std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, 2));
    // Keeping the low 32 bits accepts the signed form of a colour as well: -65536 and 4294901760
    // both give 0xFFFF0000.
    if (auto it = a.find("accent"); it != a.end() && it->is_number_integer())
        v.accent = std::uint32_t(it->get<std::int64_t>() & 0xFFFFFFFFLL);
    if (auto it = a.find("wall"); it != a.end() && it->is_string() && !it->get<std::string>().empty())
        v.wall = text(*it);
    // A missing image clears the current one, because the writer expresses "no image" by leaving
    // the key out.
    if (auto it = a.find("wallImage"); it != a.end() && it->is_string())
        v.wallImage = text(*it);
    else
        v.wallImage.clear();
    // Cleared before reading for the same reason: an object without a track removes the one held
    // here.
    v.profileMusicUrl.clear();
    v.profileMusicTitle.clear();
    if (auto it = a.find("profileMusic"); it != a.end() && it->is_object()) {
        if (auto url = it->find("url"); url != it->end() && url->is_string())
            v.profileMusicUrl = text(*url);
        if (auto title = it->find("title"); title != it->end() && title->is_string())
            v.profileMusicTitle = text(*title);
    }
    if (auto it = a.find("fontScale"); it != a.end() && it->is_number()) {
        const double scale = it->get<double>();
        if (scale == scale) // a NaN keeps the scale
            v.fontScale = std::clamp(scale, SettingsValues::kFontScaleMin, SettingsValues::kFontScaleMax);
    }
}

void applySettingsObject(SettingsValues &v, const model::Json &o, bool (*systemDark)())
{
    if (!o.is_object())
        return;
    if (auto it = o.find("notif"); it != o.end() && it->is_object()) {
        // Merged entry by entry: a key the object lacks keeps its present value, and one that is
        // not a boolean is skipped.
        for (auto e = it->begin(); e != it->end(); ++e) {
            if (e.value().is_boolean())
                v.notif[e.key()] = e.value();
        }
    }
    if (auto it = o.find("privacy"); it != o.end() && it->is_object()) {
        for (auto e = it->begin(); e != it->end(); ++e) {
            if (e.value().is_string())
                v.privacy[e.key()] = e.value();
        }
    }
    // These two flags are overwritten even when absent or of a wrong type: reduced motion falls
    // back to off, autoplay to on.
    const auto reduce = o.find("reduceMotion");
    v.reduceMotion = reduce != o.end() && reduce->is_boolean() && reduce->get<bool>();
    const auto autoplay = o.find("videoAutoplay");
    v.videoAutoplay = !(autoplay != o.end() && autoplay->is_boolean() && !autoplay->get<bool>());
    if (auto it = o.find("appearance"); it != o.end() && it->is_object())
        applyAppearanceObject(v, *it, systemDark);
}

} // namespace state
