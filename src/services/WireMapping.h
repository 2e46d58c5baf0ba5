#pragma once

// The wire <-> record mapping lives in the services_mapping target.
#include "services/mapping/WireMapping.h"
