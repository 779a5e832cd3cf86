// Stand-in for libFuzzer's driver where it is not available: feeds each file named on the command
// line (or each file of a named folder) to the target, then a fixed series of mutations of it
// (truncations, flipped bytes, stretched lengths), so damaged input is tried on every test run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void run(const Bytes& bytes)
{
    // An empty vector has no valid data pointer to hand over; give the target a real one.
    static const std::uint8_t empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
}

void mutateAndRun(const Bytes& seed, std::uint32_t seedNumber)
{
    run(seed);
    for (std::size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 64)
        run(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));

    std::mt19937 random(seedNumber);
    for (int round = 0; round < 400 && !seed.empty(); ++round) {
        Bytes bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1:
                bytes[at] = static_cast<std::uint8_t>(random());
                break;
            case 2:
                bytes[at] = (random() % 2) ? 0xFF : 0x00;
                break; // lengths at their extremes
            case 3:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(random()));
                break;
            }
        }
        run(bytes);
    }
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    std::uint32_t n = 1;
    for (const auto& path : inputs)
        mutateAndRun(readFile(path), n++);
    std::printf("replayed %zu seed(s) with mutations\n", inputs.size());
    return 0;
}
