/*
 * Limits glibc's malloc arenas unless MALLOC_ARENA_MAX holds a non-empty value.
 */
#include "util/HeapDefaults.h"

#include <QtGlobal>
#include <malloc.h>

namespace util {

void HeapDefaults::apply()
{
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, kArenas);
}

} // namespace util
