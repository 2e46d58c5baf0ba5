#pragma once

#include "localservice/LocalService.h"
#include "localservice/State.h"

namespace localservice {

// After a comment in a discussion group: the post's channel hears the new count (store lock held).
void announceComments(LocalService &service, State &state, const StoredChat &group, const std::string &rootId);

} // namespace localservice
