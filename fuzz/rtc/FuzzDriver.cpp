// A small stand-in for libFuzzer's driver, for targets whose code the clang fuzz build cannot compile (it
// has coroutines, or needs the media stack): runs every seed, then inputs mutated from them with a fixed
// seed for the given time. A crash or a sanitizer report fails the test that runs it.
//   <target> [-seconds=N] [-runs=N] [-seed=N] <corpus folder or file>...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

Input readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void mutate(Input &input, const std::vector<Input> &seeds, std::mt19937_64 &random)
{
    const auto below = [&](size_t n) { return n == 0 ? 0 : size_t(random() % n); };
    const int steps = 1 + int(below(4));
    for (int step = 0; step < steps; ++step) {
        switch (below(6)) {
        case 0: // flip a bit
            if (!input.empty())
                input[below(input.size())] ^= uint8_t(1u << below(8));
            break;
        case 1: // a byte of its own, often an edge value
            if (!input.empty()) {
                static const uint8_t edges[] = {0, 1, 0x7f, 0x80, 0xff, '{', '"', '\\', 0xc3};
                input[below(input.size())] = below(2) ? edges[below(sizeof edges)] : uint8_t(random());
            }
            break;
        case 2: { // insert random bytes
            const size_t at = below(input.size() + 1);
            const size_t n = 1 + below(8);
            for (size_t i = 0; i < n; ++i)
                input.insert(input.begin() + ptrdiff_t(at), uint8_t(random()));
            break;
        }
        case 3: // cut a range
            if (!input.empty()) {
                const size_t at = below(input.size());
                const size_t n = 1 + below(std::min<size_t>(input.size() - at, 16));
                input.erase(input.begin() + ptrdiff_t(at), input.begin() + ptrdiff_t(at + n));
            }
            break;
        case 4: // repeat a range
            if (!input.empty() && input.size() < 65536) {
                const size_t at = below(input.size());
                const size_t n = 1 + below(std::min<size_t>(input.size() - at, 64));
                const Input part(input.begin() + ptrdiff_t(at), input.begin() + ptrdiff_t(at + n));
                input.insert(input.begin() + ptrdiff_t(below(input.size() + 1)), part.begin(), part.end());
            }
            break;
        default: { // splice in a piece of another seed
            const Input &other = seeds[below(seeds.size())];
            if (!other.empty()) {
                const size_t from = below(other.size());
                const size_t n = 1 + below(other.size() - from);
                input.insert(input.begin() + ptrdiff_t(below(input.size() + 1)), other.begin() + ptrdiff_t(from),
                    other.begin() + ptrdiff_t(from + n));
            }
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 5;
    long maxRuns = -1; // no limit but the time
    uint64_t seed = 1;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-seconds=", 0) == 0) {
            seconds = std::stod(arg.substr(9));
        } else if (arg.rfind("-runs=", 0) == 0) {
            maxRuns = std::stol(arg.substr(6));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::stoull(arg.substr(6));
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    seeds.push_back(readFile(entry.path()));
        } else {
            seeds.push_back(readFile(arg));
        }
    }
    if (seeds.empty())
        seeds.emplace_back();
    for (const Input &input : seeds)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    std::mt19937_64 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < end && (maxRuns < 0 || runs < maxRuns)) {
        Input input = seeds[size_t(random() % seeds.size())];
        mutate(input, seeds, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("fuzz driver: %zu seeds, %ld mutated inputs\n", seeds.size(), runs);
    return 0;
}
