#pragma once

namespace util {

// Heap settings for the whole process, applied first thing in `main` (before any thread starts); a setting the
// environment already names is left as it is.
struct HeapDefaults
{
    // glibc gives threads heaps of their own, up to eight per core. The threads here (the network's, the
    // renderer's, the decoders') allocate little side by side, yet each heap keeps the memory freed into it:
    // with two, the signed-in window holds about 7 MiB less.
    static constexpr int kArenas = 2;

    static void apply();
};

} // namespace util
