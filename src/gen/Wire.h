#pragma once

// The generated wire messages, used through one alias.
#include "auth.pb.h"
#include "calls.pb.h"
#include "chat.pb.h"
#include "guilds.pb.h"

namespace wire = ::talvik;
