// Headless simulation runner: runs a play without window or GL and prints one
// hash of the game state per frame, or plays the whole course and prints its
// stages and scenes.
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/simrun/course.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

namespace {

// A course that has not ended after this many frames hangs.
constexpr uint32_t kCourseFrameLimit = 1000000;

void usage() {
    std::fprintf(stderr,
                 "usage: simrun [--threads N] [--frames N] [--seed N] [--replay FILE] [--no-scene]\n"
                 "              [--scene NAME] [--solids N] [--fragments N]\n"
                 "       simrun --course full|short [--level L] [--route upper|lower] [--courses N] [--threads N]\n"
                 "              [--seed N]\n"
                 "  --threads N  task threads: the main thread and N - 1 workers (0: one per processor)\n"
                 "  --course     the whole course flown by the scripted ship as a replay (full: stage 1 to\n"
                 "               the ending; short: the practice course); per stage and scene the frames,\n"
                 "               the object, solid and fragment counts (peak/end) and the state hash\n"
                 "  --level L    the course's level 0-4 (default 1); --route: stage04's route (upper)\n"
                 "  --courses N  plays the course N times in one process (1); each must hash alike\n"
                 "  --scene NAME the scripted scene (--solids and --fragments after it change it):\n");
    for (const simrun::NamedScene& s : simrun::namedScenes()) std::fprintf(stderr, "    %-10s %s\n", s.name, s.what);
}

// The resident size now, from /proc (0 when it cannot be read).
double residentMiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    // Stays 0 when no line matches, and the summary then prints 0.0 MiB. The file gives kB,
    // divided by 1024 for MiB.
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib / 1024.0;
}

// What the heap holds in use now: the resident size also keeps pages freed to the allocator.
double heapInUseMiB() { return mallinfo2().uordblks / (1024.0 * 1024.0); }

// Plays the course the given number of times, each with a new scheduler and game. Returns 0 when
// each one ended and hashed like the first, otherwise 1 at the first that did not.
int runCourse(const simrun::CourseOptions& o, int threads, int courses) {
    std::printf("course %s, level %d, %s route, %d thread(s), seed %d\n", o.shortCourse ? "short" : "full",
                static_cast<int>(o.level), o.lowerRoute ? "lower" : "upper", threads, static_cast<int>(o.seed));
    std::printf("stage      scene  frames objects (peak/end) solids      fragments     hash\n");
    uint64_t firstTotal = 0;
    for (int k = 1; k <= courses; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<simrun::SceneRecord> scenes;
        uint32_t frames = 0;
        bool ended = false;
        {
            // The scheduler is declared first and so outlives the course, whose destructor still
            // waits for the parallel phase. The block closes before the clock and the memory
            // figures are read, so wall time includes the teardown and the figures show what stays
            // behind.
            vek::Scheduler scheduler(threads, false);
            simrun::CourseRun course(o);
            while (!course.ended() && course.frames() < kCourseFrameLimit) course.step();
            // Copied, as the records die with the course at the end of the block.
            scenes = course.scenes();
            frames = course.frames();
            ended = course.ended();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Later courses print only their summary and hash; the comparison below stands in for
        // their lines.
        if (k == 1)
            for (const std::string& line : simrun::courseLines(scenes)) std::printf("%s\n", line.c_str());
        uint64_t total = simrun::kHashStart;
        // Frame hashes fold into scenes, scenes into stages and stages into this total, in the
        // order played, so a difference in a single frame carries through to it.
        for (const simrun::SceneRecord& stage : simrun::stageTotals(scenes)) total = simrun::foldHash(total, stage.hash);
        // ru_maxrss is in KiB on Linux and is the peak of the whole process, so from course 2 on
        // it still includes the courses before.
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        if (courses > 1) std::printf("course %d of %d\n", k, courses);
        // 3600 frames are 60 s at 60 Hz; played in 2 s of wall time they give 1800 frames/s and
        // 30x real time. A wall time of 0 prints 0 rather than dividing by it.
        std::printf("course: %u frames (%.0f s at 60 Hz), wall %.1f s (%.0f frames/s, %.2fx real time), "
                    "peak resident %.1f MiB, resident after it %.1f MiB, heap in use %.1f MiB\n",
                    frames, frames / 60.0, wall, wall > 0.0 ? frames / wall : 0.0,
                    wall > 0.0 ? frames / 60.0 / wall : 0.0, use.ru_maxrss / 1024.0, residentMiB(), heapInUseMiB());
        std::printf("hash: %016" PRIx64 "\n", total);
        std::fflush(stdout);
        if (!ended) {
            std::fprintf(stderr, "simrun: the course did not end within %u frames\n", kCourseFrameLimit);
            return 1;
        }
        if (k == 1) firstTotal = total;
        else if (total != firstTotal) {
            std::fprintf(stderr, "simrun: course %d went otherwise than the first\n", k);
            return 1;
        }
    }
    return 0;
}
} // namespace

// Exit status: 0 for a finished play, 1 when the play throws or a course fails, 2 for a bad
// command line.
int main(int argc, char** argv) {
    simrun::RunOptions o;
    simrun::CourseOptions course;
    // courseOnly notes an option that needs --course; it is checked after the loop, so the options
    // may come in either order.
    bool courseRun = false, courseOnly = false;
    int courses = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        // Reads the argument after the option, moves i past it and returns it. A missing or
        // out-of-range value ends the process with status 2, so callers need no check.
        auto value = [&](long lo, long hi) {
            if (i + 1 >= argc || !simrun::parseNumber(argv[i + 1], lo, hi, v)) {
                std::fprintf(stderr, "simrun: bad value for %s\n", a.c_str());
                std::exit(2);
            }
            ++i;
            return v;
        };
        // Options read through value() report a bad value themselves; the others test for their
        // argument first and without it fall to the usage text.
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
            // Replaces all the scene options, so order matters: "--solids 50 --scene frame" asks
            // for 4000 solids, "--scene frame --solids 50" for 50.
            o.sceneOptions = s->options;
            o.spawn = s->spawn;
        }
        else if (a == "--replay" && i + 1 < argc) o.replay = argv[++i];
        else if (a == "--course" && i + 1 < argc && (!std::strcmp(argv[i + 1], "full") || !std::strcmp(argv[i + 1], "short"))) {
            courseRun = true;
            course.shortCourse = !std::strcmp(argv[++i], "short");
        }
        else if (a == "--courses") courses = static_cast<int>(value(1, 100)), courseOnly = true;
        else if (a == "--level") course.level = static_cast<int32_t>(value(0, 4)), courseOnly = true;
        else if (a == "--route" && i + 1 < argc && (!std::strcmp(argv[i + 1], "upper") || !std::strcmp(argv[i + 1], "lower")))
            course.lowerRoute = !std::strcmp(argv[++i], "lower"), courseOnly = true;
        else {
            usage();
            return 2;
        }
    }
    if (courseOnly && !courseRun) {
        std::fprintf(stderr, "simrun: --level, --route and --courses go with --course\n");
        return 2;
    }
    if (courseRun) {
        // --seed is shared by both kinds of play, so the seed in RunOptions replaces
        // CourseOptions' own default even when --seed was not given.
        course.seed = o.seed;
        try {
            return runCourse(course, o.threads, courses);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "simrun: %s\n", e.what());
            return 1;
        }
    }
    try {
        // The callback prints each frame as it is played; the returned total folds the same
        // per-frame hashes.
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
