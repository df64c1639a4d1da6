// Feeds every file of the folders named on the command line to the harness's entry point, as
// libFuzzer feeds its corpus, so that each target's seeds run in the normal build and its tests:
// a contract the messages have outgrown stops the replay (the harness aborts), as it would stop
// the fuzzer on its first input. Ends with 1 when a folder is missing or holds no file.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int replayed = 0;
    for (int a = 1; a < argc; ++a) {
        std::error_code error;
        std::vector<fs::path> seeds;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[a], error))
            if (entry.is_regular_file()) seeds.push_back(entry.path());
        if (error) {
            std::fprintf(stderr, "No seed folder %s: %s\n", argv[a], error.message().c_str());
            std::fflush(nullptr);
            std::_Exit(1);
        }
        std::sort(seeds.begin(), seeds.end());
        for (const fs::path& seed : seeds) {
            std::ifstream in(seed, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "Seed %s (%zu bytes)\n", seed.c_str(), bytes.size());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    std::fprintf(stderr, "%d seeds replayed\n", replayed);
    // Ended as libFuzzer ends a run, without the static destructors: the harnesses keep their
    // application and windows in statics, whose order of destruction no harness arranges.
    std::fflush(nullptr);
    std::_Exit(replayed > 0 ? 0 : 1);
}
