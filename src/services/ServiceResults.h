#pragma once

// The plain answers of the operations live with the mapping that builds them.
#include "services/mapping/ServiceResults.h"
