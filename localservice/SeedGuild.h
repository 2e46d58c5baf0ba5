#pragma once

#include "localservice/State.h"

namespace localservice {

// Ids of the seeded guild.
namespace seedguild {
inline constexpr const char *kGuild = "guild_zelmor";
inline constexpr const char *kGeneral = "gch_general";
inline constexpr const char *kNews = "gch_rules";
inline constexpr const char *kVoice = "gch_voice";
inline constexpr const char *kModerator = "role_mod";
inline constexpr const char *kDeveloper = "role_dev";
inline constexpr int kMessages = 1000;
} // namespace seedguild

// One guild of the three seeded accounts (Anna owns it): three categories, six channels of which two
// are voice channels, three roles and 1,000 messages. Nothing is added when the guild is there already.
void seedGuild(State &state);

} // namespace localservice
