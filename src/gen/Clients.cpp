// Compiles the client header once inside the library, so schema errors surface here first.
#include "gen/ServiceClients.h"
