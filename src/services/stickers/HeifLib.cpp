/*
 * Opens libheif at run time, fills a table of function pointers from it, and hands that table out
 * only when every pointer was found.
 */
#include "services/stickers/HeifLib.h"

#include "util/RuntimeLibraries.h"

#include <libheif/heif_version.h>

namespace services {

namespace {

struct Loaded
{
    HeifLib functions;
    util::RuntimeLibraries library;
    bool ok = false;
};

Loaded load()
{
    Loaded out;
    // The file name carries the major version of the headers built against.
    if (!out.library.load({{"heif", LIBHEIF_NUMERIC_VERSION >> 24}}))
        return out;
    bool all = true;
#define TALVIK_HEIF_RESOLVE(name)                                                                                      \
    out.functions.name = reinterpret_cast<decltype(&::name)>(out.library.resolve(#name));                              \
    all = all && out.functions.name;
    TALVIK_HEIF_FUNCTIONS(TALVIK_HEIF_RESOLVE)
#undef TALVIK_HEIF_RESOLVE
    out.ok = all;
    return out;
}

} // namespace

const HeifLib *HeifLib::get()
{
    // The static keeps the first call's result, a failure too, so a missing library is not looked
    // for again.
    static const Loaded loaded = load();
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace services
