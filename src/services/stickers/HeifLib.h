#pragma once

#include <libheif/heif.h>

namespace services {

// The libheif functions the sticker raster calls, from the library opened on the first HEIC picture. Not linked:
// linked, libheif and its codec libraries were loaded at every start for a picture format seldom seen. Each
// member has the type of the function it is named after.
struct HeifLib
{
#define TALVIK_HEIF_FUNCTIONS(X)                                                                                       \
    X(heif_context_alloc)                                                                                              \
    X(heif_context_free)                                                                                               \
    X(heif_context_read_from_memory_without_copy)                                                                      \
    X(heif_context_get_primary_image_handle)                                                                           \
    X(heif_image_handle_release)                                                                                       \
    X(heif_image_handle_get_width)                                                                                     \
    X(heif_image_handle_get_height)                                                                                    \
    X(heif_decode_image)                                                                                               \
    X(heif_image_release)                                                                                              \
    X(heif_image_get_plane_readonly)

#define TALVIK_HEIF_MEMBER(name) decltype(&::name) name = nullptr;
    TALVIK_HEIF_FUNCTIONS(TALVIK_HEIF_MEMBER)
#undef TALVIK_HEIF_MEMBER

    // The functions, the library opened on the first call (thread-safe, once per process); null when the
    // library or a function is missing.
    static const HeifLib *get();
};

} // namespace services
