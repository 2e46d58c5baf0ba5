/*
 * Table test for the choice between the software renderer and OpenGL: each row hands four setting
 * strings and a GPU flag to one static function and compares the boolean that comes back. The
 * settings arrive as arguments, so the test changes no environment variables.
 */
#include "widgets/SceneDefaults.h"

#include <gtest/gtest.h>

using widgets::SceneDefaults;

// The software renderer is taken only where OpenGL would be Mesa's software rasteriser, and never over a
// renderer the environment names.
TEST(SceneDefaults, PrefersTheSoftwareRendererOnlyWithoutAGpuAndWithoutARendererNamed)
{
    const struct
    {
        // A named renderer outweighs the rest: with rhi "opengl", softwareGl "1" and no GPU, the
        // wanted answer is still false.
        const char *quick, *rhi, *softwareGl, *gallium;
        bool gpu;
        bool want;
        const char *what;
    } cases[] = {
        {"", "", "", "", true, false, "a GPU: OpenGL"},
        {"", "", "", "", false, true, "no GPU device: the rasteriser would draw"},
        {"", "", "1", "", true, true, "Mesa told to draw in software"},
        {"", "", "true", "", true, true, "the same, spelt out"},
        {"", "", "0", "", true, false, "Mesa told not to"},
        {"", "", "false", "", true, false, "the same, spelt out"},
        {"", "", "", "llvmpipe", true, true, "Mesa's software driver named"},
        {"", "", "", "radeonsi", true, false, "a hardware driver named"},
        {"software", "", "", "", false, false, "Qt's backend named: left to Qt"},
        {"", "opengl", "1", "", false, false, "OpenGL asked for: kept"},
    };
    // EXPECT lets the later rows run after a mismatch, and what tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(SceneDefaults::prefersSoftwareRenderer(c.quick, c.rhi, c.softwareGl, c.gallium, c.gpu), c.want)
            << c.what;
}
