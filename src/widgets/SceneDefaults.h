#pragma once

#include <QByteArray>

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

    // Whether the windows should draw with Qt Quick's software renderer rather than through OpenGL: on a
    // machine without a GPU, where OpenGL is Mesa's software rasteriser, the software renderer draws our 2D
    // windows as fast and holds about 100 MiB less (the rasteriser's shader compiler alone is half of that).
    // Never when the environment names a renderer itself. `hasGpuDevice` tells whether the kernel shows a GPU
    // (a DRM render node or NVIDIA's device).
    static bool prefersSoftwareRenderer(const QByteArray &quickBackend, const QByteArray &rhiBackend,
        const QByteArray &softwareGl, const QByteArray &galliumDriver, bool hasGpuDevice);
    static bool hasGpuDevice();
};

} // namespace widgets
