// Frame benchmark: scripted scenes of moving, colliding solids and fragments
// run for a number of frames with 1, 2, 4 and 8 task threads (the main thread
// and its workers). Per thread count: medians of the serial update, of each
// step of the parallel phase and of the whole logic step.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/game.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// What one frame costs, in milliseconds.
struct Sample {
    double step, serial, phase, collide, fractionCollide, flush, update, upkeep, sorts;
    double batches;   // the parallel batches: collide, fcollide, update, sorts
};

const struct Column {
    const char* name;
    double Sample::*field;
} columns[] = {
    {"step", &Sample::step},       {"serial", &Sample::serial},   {"phase", &Sample::phase},
    {"collide", &Sample::collide}, {"fcollide", &Sample::fractionCollide},
    {"flushes", &Sample::flush},   {"update", &Sample::update},   {"upkeep", &Sample::upkeep},
    {"sorts", &Sample::sorts},     {"batches", &Sample::batches},
};

// The share of frames at or below the reported figure: 50 is the median; a
// low one is steadier on a busy machine.
int percentile = 50;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(percentile) / 100)];
}

double ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

struct Run {
    std::vector<Sample> frames;
    uint64_t hash = 0;
    double column(double Sample::*field) const {
        std::vector<double> v;
        for (const Sample& s : frames) v.push_back(s.*field);
        return median(v);
    }
};

bool pinMain = true, pinWorkers = true;

Run runOnce(int threads, int frames, const simrun::SceneOptions& scene, simrun::SceneSpawner spawn) {
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    Run run;
    {
        vek::Scheduler scheduler(threads, false, pinWorkers);
        // As in the game: the main thread on the first processor, workers on the next.
        if (pinMain) vek::pinThread(0);
        GameStartRecord record;
        record.seed = 1;
        record.level = scene.level;
        std::unique_ptr<Game> game(new Game(record));
        PhaseTimes times;
        game->setPhaseTimes(&times);
        const int32_t base = game->getObjects().front()->getSerial();
        if (spawn) spawn(*game);
        else simrun::spawnScene(*game, scene);
        for (int f = 0; f < frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            game->update();
            const auto ts = std::chrono::steady_clock::now();
            game->waitParallelPhase();
            const auto t1 = std::chrono::steady_clock::now();
            Sample s;
            s.step = std::chrono::duration<double, std::milli>(t1 - t0).count();
            s.serial = std::chrono::duration<double, std::milli>(ts - t0).count();
            s.phase = ms(times.total);
            s.collide = ms(times.collide);
            s.fractionCollide = ms(times.fractionCollide);
            s.flush = ms(times.collideFlush + times.updateFlush);
            s.update = ms(times.update);
            s.upkeep = ms(times.upkeep);
            s.sorts = ms(times.sorts);
            s.batches = s.collide + s.fractionCollide + s.update + s.sorts;
            run.frames.push_back(s);
            run.hash = simrun::foldHash(run.hash, simrun::hashState(*game, base));
        }
        game->setPhaseTimes(nullptr);
        game->destroyAllObjects();
    }
    vek::restoreThreadAffinity();
    resetInputClient();
    return run;
}

std::string loadAverage() {
    char buf[128] = {0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_frame [--frames N] [--repeat R] [--threads 1,2,4,8] [--scene NAME]...\n"
                 "                   [--solids N] [--fragments N] [--level L] [--percentile P] [--no-pin]\n"
                 "                   [--no-pin-workers]\n"
                 "  --repeat R  runs every thread count R times, interleaved, and reports the\n"
                 "              median run (a shared machine varies from run to run)\n"
                 "  --scene     may be given more than once; without it: frame and fragments\n"
                 "  --percentile P  reports the frame at P %% instead of the median (50); a low P is\n"
                 "              steadier on a busy machine\n"
                 "  --level L   the play's level 0-4 (the fragment mode: 4 is \"future\"), for every scene\n"
                 "  --no-pin    leaves the main thread unpinned (the game pins it to the first processor)\n"
                 "  --no-pin-workers  leaves the workers unpinned\n");
    for (const simrun::NamedScene& s : simrun::namedScenes()) std::fprintf(stderr, "    %-10s %s\n", s.name, s.what);
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600, repeat = 1;
    std::vector<int> threadCounts = {1, 2, 4, 8};
    std::vector<const simrun::NamedScene*> scenes;
    long solids = -1, fragments = -1, level = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        const bool hasValue = i + 1 < argc;
        if (a == "--frames" && hasValue && simrun::parseNumber(argv[i + 1], 1, 10000000, v)) frames = static_cast<int>(v), ++i;
        else if (a == "--repeat" && hasValue && simrun::parseNumber(argv[i + 1], 1, 100, v)) repeat = static_cast<int>(v), ++i;
        else if (a == "--solids" && hasValue && simrun::parseNumber(argv[i + 1], 0, 100000, v)) solids = v, ++i;
        else if (a == "--fragments" && hasValue && simrun::parseNumber(argv[i + 1], 0, 100000, v)) fragments = v, ++i;
        else if (a == "--scene" && hasValue && simrun::findScene(argv[i + 1])) scenes.push_back(simrun::findScene(argv[++i]));
        else if (a == "--percentile" && hasValue && simrun::parseNumber(argv[i + 1], 1, 99, v)) percentile = static_cast<int>(v), ++i;
        else if (a == "--level" && hasValue && simrun::parseNumber(argv[i + 1], 0, 4, v)) level = v, ++i;
        else if (a == "--no-pin") pinMain = false;
        else if (a == "--no-pin-workers") pinWorkers = false;
        else if (a == "--threads" && hasValue) {
            threadCounts.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                const long n = std::strtol(p, &end, 10);
                if (end == p || n < 1 || n > 64) {
                    usage();
                    return 2;
                }
                threadCounts.push_back(static_cast<int>(n));
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            usage();
            return 2;
        }
    }
    if (scenes.empty()) scenes = {simrun::findScene("frame"), simrun::findScene("fragments")};

    std::printf("bench_frame: %d frames, %d run(s) per thread count, %d processors, load %s\n", frames,
                repeat, vek::processorCount(), loadAverage().c_str());
    for (const simrun::NamedScene* named : scenes) {
        simrun::SceneOptions scene = named->options;
        if (solids >= 0) scene.solids = static_cast<int>(solids);
        if (fragments >= 0) scene.fragments = static_cast<int>(fragments);
        if (level >= 0) scene.level = static_cast<int32_t>(level);
        std::printf("\nscene %s: %d solids, %d fragments in +-%.0f, level %d%s; %s in ms\n", named->name, scene.solids,
                    scene.fragments, scene.extent, scene.level, pinWorkers ? "" : ", workers unpinned", percentile == 50 ? "medians" : ("p" + std::to_string(percentile)).c_str());
        std::vector<std::vector<Run>> runs(threadCounts.size());
        for (int r = 0; r < repeat; ++r)
            for (size_t k = 0; k < threadCounts.size(); ++k) runs[k].push_back(runOnce(threadCounts[k], frames, scene, named->spawn));

        std::printf("threads");
        for (const Column& c : columns) std::printf(" %8s", c.name);
        std::printf("  speed-up\n");
        double base = 0.0;
        for (size_t k = 0; k < threadCounts.size(); ++k) {
            // The run with the median step time stands for its thread count.
            std::vector<Run>& rs = runs[k];
            std::sort(rs.begin(), rs.end(), [](const Run& a, const Run& b) {
                return a.column(&Sample::step) < b.column(&Sample::step);
            });
            const Run& r = rs[rs.size() / 2];
            const double step = r.column(&Sample::step);
            if (k == 0) base = step;
            std::printf("%7d", threadCounts[k]);
            for (const Column& c : columns) std::printf(" %8.3f", r.column(c.field));
            std::printf("  %8.2f", step > 0.0 ? base / step : 0.0);
            bool same = true;
            for (size_t j = 0; j < runs.size(); ++j)
                for (const Run& o : runs[j]) same = same && o.hash == runs[0][0].hash;
            std::printf("%s\n", same ? "" : "  (states differ between runs!)");
        }
        std::printf("state hash %016" PRIx64 "\n", runs[0][0].hash);
    }
    std::printf("\nload at the end %s\n", loadAverage().c_str());
    return 0;
}
