// Frame benchmark: a few thousand moving, colliding solids run for a fixed
// number of frames with 1, 2, 4 and 8 task threads (the main thread and its
// workers); median time per logic step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/input/inputclient.h"
#include "tools/simrun/scene.h"
#include "tools/simrun/scenes.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {
struct Result {
    double medianMs;      // one logic step: serial update and parallel phase
    double serialMs;      // the serial update alone
    uint64_t hash;
};

double median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

simrun::SceneSpawner namedScene = nullptr;   // --scene NAME in place of the default scene
int sceneLevel = 1;

Result runOnce(int threads, int frames, const simrun::SceneOptions& scene) {
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    std::vector<double> times, serial;
    uint64_t total = 0;
    {
        vek::Scheduler scheduler(threads, false);
        GameStartRecord record;
        record.seed = 1;
        record.level = sceneLevel;
        std::unique_ptr<Game> game(new Game(record));
        const int32_t base = game->getObjects().front()->getSerial();
        if (namedScene) namedScene(*game);
        else simrun::spawnScene(*game, scene);
        for (int f = 0; f < frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            game->update();
            const auto ts = std::chrono::steady_clock::now();
            game->waitParallelPhase();
            const auto t1 = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            serial.push_back(std::chrono::duration<double, std::milli>(ts - t0).count());
            total = simrun::foldHash(total, simrun::hashState(*game, base));
        }
        game->destroyAllObjects();
    }
    resetInputClient();
    return Result{median(times), median(serial), total};
}
} // namespace

int main(int argc, char** argv) {
    simrun::SceneOptions scene;
    scene.solids = 4000;
    scene.fragments = 1000;
    scene.extent = 1200.0f;
    int frames = 600;
    std::string sceneName;   // --scene NAME [frames] [solids]
    if (argc > 2 && std::string(argv[1]) == "--scene" && (namedScene = simrun::findScene(argv[2]))) {
        sceneName = argv[2];
        sceneLevel = simrun::sceneLevel(sceneName);
        argv += 2;
        argc -= 2;
    }
    if (argc > 1) frames = std::max(1, std::atoi(argv[1]));
    if (argc > 2) scene.solids = std::max(0, std::atoi(argv[2]));

    if (namedScene) std::printf("bench_frame: scene %s\n", sceneName.c_str());
    std::printf("bench_frame: %d solids, %d fragments, %d frames, %d processors\n", scene.solids,
                scene.fragments, frames, vek::processorCount());
    double base = 0.0;
    uint64_t baseHash = 0;
    for (int threads : {1, 2, 4, 8}) {
        const Result r = runOnce(threads, frames, scene);
        if (threads == 1) {
            base = r.medianMs;
            baseHash = r.hash;
        }
        std::printf("threads %d: median %.3f ms/step (serial update %.3f ms), speed-up %.2f%s\n",
                    threads, r.medianMs, r.serialMs, r.medianMs > 0.0 ? base / r.medianMs : 0.0,
                    r.hash == baseHash ? "" : "  (state differs from 1 thread!)");
    }
    return 0;
}
