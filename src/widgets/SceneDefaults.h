#pragma once

namespace widgets {

// Process-wide scene graph settings every window of the application draws with, applied before a window is
// made; a setting the environment already names is left as it is. They are environment variables: a process
// applies them first in main, before any thread starts, since setting one while another thread reads the
// environment (gRPC's threads do) can crash that thread.
struct SceneDefaults
{
    // The texture atlas the scene graph packs small pictures (icons, avatar discs) into is allocated whole on
    // its first picture, by default the window's size rounded up to powers of two: 2048 x 1024 (8 MiB) for the
    // main window, of which the icons and discs of a screen fill a small part. A quarter of that holds them;
    // pictures beyond it get textures of their own.
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;
    // At most this many threads rasterise under software GL.
    static constexpr int kRasterThreads = 3;

    static void apply();
};

} // namespace widgets
