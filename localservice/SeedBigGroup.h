#pragma once

#include "localservice/State.h"

namespace localservice {

// The group of the members page benchmark: Anna's "Большая группа" (id "g_big") with Boris, Vera and
// `extraMembers` accounts of their own that never sign in (no password). Added once; nothing when it is
// there already or Anna is missing.
inline constexpr const char *kBigGroupId = "g_big";
void addBigGroup(State &state, int extraMembers);

} // namespace localservice
