// Headless simulation runner: runs a play without window or GL and prints one
// hash of the game state per frame.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "tools/simrun/scene.h"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: simrun [--threads N] [--frames N] [--seed N] [--replay FILE] [--no-scene]\n"
                 "              [--scene NAME] [--solids N] [--fragments N]\n"
                 "  --threads N  task threads: the main thread and N - 1 workers (0: one per processor)\n"
                 "  --scene NAME the scripted scene (--solids and --fragments after it change it):\n");
    for (const simrun::NamedScene& s : simrun::namedScenes()) std::fprintf(stderr, "    %-10s %s\n", s.name, s.what);
}
} // namespace

int main(int argc, char** argv) {
    simrun::RunOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        auto value = [&](long lo, long hi) {
            if (i + 1 >= argc || !simrun::parseNumber(argv[i + 1], lo, hi, v)) {
                std::fprintf(stderr, "simrun: bad value for %s\n", a.c_str());
                std::exit(2);
            }
            ++i;
            return v;
        };
        if (a == "--threads") o.threads = static_cast<int>(value(0, 64));
        else if (a == "--frames") o.frames = static_cast<int>(value(0, 100000000));
        else if (a == "--seed") o.seed = static_cast<int32_t>(value(INT32_MIN, INT32_MAX));
        else if (a == "--solids") o.sceneOptions.solids = static_cast<int>(value(0, 100000));
        else if (a == "--fragments") o.sceneOptions.fragments = static_cast<int>(value(0, 100000));
        else if (a == "--no-scene") o.scene = false;
        else if (a == "--scene" && i + 1 < argc) {
            const simrun::NamedScene* s = simrun::findScene(argv[++i]);
            if (!s) {
                std::fprintf(stderr, "simrun: no scene %s\n", argv[i]);
                usage();
                return 2;
            }
            o.sceneOptions = s->options;
            o.spawn = s->spawn;
        }
        else if (a == "--replay" && i + 1 < argc) o.replay = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    try {
        const uint64_t total = simrun::run(o, [](uint32_t frame, size_t objects, float score, uint64_t h) {
            std::printf("frame %u objects %zu score %.0f state %016" PRIx64 "\n", frame, objects, score, h);
        });
        std::printf("hash: %016" PRIx64 "\n", total);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simrun: %s\n", e.what());
        return 1;
    }
    return 0;
}
