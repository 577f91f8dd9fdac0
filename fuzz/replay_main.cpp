// Plain driver for a fuzz entry point: feeds every file below the given
// folders, then seeded mutations of them, so the ordinary test suite replays
// the corpus and every kept crash input without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::string> readInputs(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::filesystem::path dir(argv[i]);
        if (!std::filesystem::exists(dir, ec)) continue;
        if (std::filesystem::is_regular_file(dir, ec)) { files.push_back(dir); continue; }
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec) && it->path().filename().string()[0] != '.')
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> inputs;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

void run(const std::string& s) {
    // a private copy of exactly the input's size, so a read past it is caught by ASan
    std::vector<uint8_t> copy(s.begin(), s.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs = readInputs(argc, argv);
    for (const auto& s : inputs) run(s);
    run(std::string());

    const char* env = std::getenv("FUZZ_REPLAY_MUTATIONS");
    long rounds = env ? std::strtol(env, nullptr, 10) : 2000;
    std::mt19937 rng(12345);
    for (long r = 0; r < rounds && !inputs.empty(); ++r) {
        std::string s = inputs[rng() % inputs.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
            case 0: if (!s.empty()) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8)); break;
            case 1: if (!s.empty()) s[rng() % s.size()] = static_cast<char>(rng()); break;
            case 2: if (!s.empty()) s.resize(rng() % s.size()); break;
            case 3: s.insert(s.begin() + (s.empty() ? 0 : rng() % s.size()), static_cast<char>(rng())); break;
            case 4: {   // a byte run copied elsewhere, or a boundary value
                static const char extremes[] = {'\0', '\x7f', '\x80', '\xff'};
                if (!s.empty()) s[rng() % s.size()] = extremes[rng() % 4];
                break;
            }
            }
        }
        run(s);
    }
    std::printf("%zu kept inputs and %ld mutations: no crash\n", inputs.size(), rounds);
    return 0;
}
