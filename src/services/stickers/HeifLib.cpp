#include "services/stickers/HeifLib.h"

#include <QLibrary>

#include <libheif/heif_version.h>

#include <memory>

namespace services {

namespace {

struct Loaded
{
    HeifLib functions;
    std::unique_ptr<QLibrary> library; // kept for the rest of the process
    bool ok = false;
};

Loaded load()
{
    Loaded out;
    // The file name carries the major version of the headers built against.
    out.library = std::make_unique<QLibrary>(QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24);
    if (!out.library->load())
        return out;
    bool all = true;
#define TALVIK_HEIF_RESOLVE(name)                                                                                      \
    out.functions.name = reinterpret_cast<decltype(&::name)>(out.library->resolve(#name));                             \
    all = all && out.functions.name;
    TALVIK_HEIF_FUNCTIONS(TALVIK_HEIF_RESOLVE)
#undef TALVIK_HEIF_RESOLVE
    out.ok = all;
    return out;
}

} // namespace

const HeifLib *HeifLib::get()
{
    static const Loaded loaded = load();
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace services
