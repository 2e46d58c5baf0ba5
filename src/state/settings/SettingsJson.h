#pragma once

#include "models/Json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace state {

// The user's settings as they travel in the settings text: switches, privacy choices and the look.
struct SettingsValues
{
    model::Json notif = model::Json{
        {"private", true}, {"groups", true}, {"channels", false}, {"preview", true}, {"inAppSound", true}};
    model::Json privacy = model::Json{{"online", "all"}, {"lastSeen", "all"}, {"photo", "all"}, {"bio", "all"},
        {"calls", "all"}, {"groupCalls", "all"}, {"groups", "nobody"}, {"search", "all"}};
    bool reduceMotion = false;
    bool videoAutoplay = true;
    QString themeMode = QStringLiteral("dark");
    bool dark = true; // the effective theme
    int variant = 1;
    std::optional<std::uint32_t> accent; // ARGB; none is the default accent
    QString wall = QStringLiteral("purple");
    QString wallImage;
    QString profileMusicUrl;
    QString profileMusicTitle;
    double fontScale = 1.0;

    static constexpr double kFontScaleMin = 0.85;
    static constexpr double kFontScaleMax = 1.3;
};

// The settings text's own keys, in their order: "notif", "privacy", "reduceMotion", "videoAutoplay",
// "appearance". The emoji status, custom emoji and stickers follow from the sticker topic.
model::Json settingsObject(const SettingsValues &values);

// Reads a settings object as far as it goes: keys of a wrong type are skipped or fall back as each rule
// says, what was applied before a failure stays. systemDark answers what "system" resolves to.
void applySettingsObject(SettingsValues &values, const model::Json &object, bool (*systemDark)());
void applyAppearanceObject(SettingsValues &values, const model::Json &object, bool (*systemDark)());

// The effective theme of a mode: "system" asks the desktop, "light" is light, anything else dark.
bool darkForMode(const QString &mode, bool (*systemDark)());

} // namespace state
