// Frame benchmark: scripted scenes of moving, colliding solids and fragments
// run for a number of frames with 1, 2, 4 and 8 task threads (the main thread
// and its workers). Per thread count: medians of the serial update, of each
// step of the parallel phase and of the whole logic step. Points of the course
// are reached by playing the course up to them; a scan plays it through and
// names its heaviest frames.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/play/game.h"
#include "tools/simrun/course.h"
#include "tools/simrun/scene.h"
#include "vek/affinity.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// What one frame costs, in milliseconds.
struct Sample {
    double step, serial, phase, copies, collide, fractionCollide, flush, update, upkeep, sorts;
    double batches;   // the parallel batches: copies, collide, fcollide, update, sorts
    double runners;   // the threads the phase was given
};

const struct Column {
    const char* name;
    double Sample::*field;
} columns[] = {
    {"step", &Sample::step},       {"serial", &Sample::serial},   {"phase", &Sample::phase},
    {"copies", &Sample::copies},   {"collide", &Sample::collide}, {"fcollide", &Sample::fractionCollide},
    {"flushes", &Sample::flush},   {"update", &Sample::update},   {"upkeep", &Sample::upkeep},
    {"sorts", &Sample::sorts},     {"batches", &Sample::batches}, {"runners", &Sample::runners},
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
// Above 0: the phase's threads, in place of the runner trial's choice.
long forcedRunners = 0;
// Prints how many frames of each run had each runner count.
bool runnerCounts = false;

// One frame of a play, timed: the update (its serial part) and the wait for its parallel phase.
Sample timedFrame(Game& game, const PhaseTimes& times) {
    const auto t0 = std::chrono::steady_clock::now();
    game.update();
    const auto ts = std::chrono::steady_clock::now();
    const size_t runners = game.getPhaseRunners();
    game.waitParallelPhase();
    const auto t1 = std::chrono::steady_clock::now();
    Sample s;
    s.step = std::chrono::duration<double, std::milli>(t1 - t0).count();
    s.serial = std::chrono::duration<double, std::milli>(ts - t0).count();
    s.phase = ms(times.total);
    s.copies = ms(times.copies);
    s.collide = ms(times.collide);
    s.fractionCollide = ms(times.fractionCollide);
    s.flush = ms(times.collideFlush + times.updateFlush);
    s.update = ms(times.update);
    s.upkeep = ms(times.upkeep);
    s.sorts = ms(times.sorts);
    s.batches = s.copies + s.collide + s.fractionCollide + s.update + s.sorts;
    s.runners = static_cast<double>(runners);
    return s;
}

void printRunnerCounts(int threads, const Run& run) {
    int h[65] = {};
    for (const Sample& s : run.frames) ++h[std::min(64, static_cast<int>(s.runners))];
    std::printf("  %d thread(s), frames by runners:", threads);
    for (int i = 0; i <= 64; ++i)
        if (h[i]) std::printf(" %d:%d", i, h[i]);
    std::printf("\n");
}

// A play of the scene; `base` is the serial its hash counts from.
std::unique_ptr<Game> startGame(const simrun::SceneOptions& scene, simrun::SceneSpawner spawn, int32_t& base) {
    GameStartRecord record;
    record.seed = 1;
    record.level = scene.level;
    std::unique_ptr<Game> game(new Game(record));
    game->forceRunners(static_cast<size_t>(forcedRunners));
    base = game->getObjects().front()->getSerial();
    if (spawn) spawn(*game);
    else simrun::spawnScene(*game, scene);
    return game;
}

Run runOnce(int threads, int frames, const simrun::SceneOptions& scene, simrun::SceneSpawner spawn) {
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    Run run;
    {
        vek::Scheduler scheduler(threads, false, pinWorkers);
        // As in the game: the main thread on the first processor, workers on the next.
        if (pinMain) vek::pinThread(0);
        int32_t base = 0;
        std::unique_ptr<Game> game = startGame(scene, spawn, base);
        PhaseTimes times;
        game->setPhaseTimes(&times);
        for (int f = 0; f < frames; ++f) {
            run.frames.push_back(timedFrame(*game, times));
            run.hash = simrun::foldHash(run.hash, simrun::hashState(*game, base));
        }
        game->setPhaseTimes(nullptr);
        if (runnerCounts) printRunnerCounts(threads, run);
        game->destroyAllObjects();
    }
    vek::restoreThreadAffinity();
    resetInputClient();
    return run;
}

// The thread counts alternated in blocks of one play: each count has its own
// scheduler (its workers, their ranks) and its own runner trial, swapped into
// the Game with it, so that a count's choices come from its own frames alone;
// a block runs while the other counts' workers sleep. A block's first frame,
// after a switch, is untimed and judged by no trial. The results do not hang
// on the thread count, so the play is the one a single run makes (its hash).
// The counts go up in odd rounds and down in even ones, so a drift of the
// machine or of the scene falls on both sides of a ratio. Round 0 warms up.
struct Interleaved {
    std::vector<Run> runs;                    // per count: its timed frames
    std::vector<std::vector<double>> blocks;  // per count, per timed round: the block's mean step
    uint64_t hash = 0;
    int frames = 0;
};

// held[k] above 0: count k's phases on that many runners, not the trial's.
Interleaved runInterleaved(const std::vector<int>& threadCounts, const std::vector<int>& held, int block, int rounds,
                           const simrun::SceneOptions& scene, simrun::SceneSpawner spawn) {
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    const size_t n = threadCounts.size();
    Interleaved out;
    out.runs.resize(n);
    out.blocks.resize(n);
    {
        std::vector<std::unique_ptr<vek::Scheduler>> schedulers(n);
        std::vector<RunnerTrial> trials(n);
        for (size_t k = 0; k < n; ++k) {
            schedulers[k].reset(new vek::Scheduler(threadCounts[k], false, pinWorkers));
            schedulers[k]->setAside();
        }
        if (!schedulers[0]->takeOver()) throw std::runtime_error("another scheduler is live");
        if (pinMain) vek::pinThread(0);
        int32_t base = 0;
        std::unique_ptr<Game> game = startGame(scene, spawn, base);
        PhaseTimes times;
        game->setPhaseTimes(&times);
        size_t live = 0;
        for (int r = 0; r <= rounds; ++r)
            for (size_t i = 0; i < n; ++i) {
                const size_t k = r % 2 ? i : n - 1 - i;
                schedulers[live]->setAside();
                game->swapRunnerTrial(trials[live]);
                live = k;
                schedulers[k]->takeOver();
                game->refreshScheduler();
                game->swapRunnerTrial(trials[k]);
                game->forceRunners(static_cast<size_t>(held[k] > 0 ? held[k] : forcedRunners));
                Run& run = out.runs[k];
                double sum = 0.0;
                for (int f = 0; f <= block; ++f) {
                    const Sample s = timedFrame(*game, times);
                    out.hash = simrun::foldHash(out.hash, simrun::hashState(*game, base));
                    ++out.frames;
                    if (f == 0 || r == 0) continue;
                    run.frames.push_back(s);
                    sum += s.step;
                }
                if (r > 0) out.blocks[k].push_back(sum / block);
            }
        game->setPhaseTimes(nullptr);
        game->destroyAllObjects();
        game.reset();
        schedulers[live]->setAside();
    }
    vek::restoreThreadAffinity();
    resetInputClient();
    return out;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double x = q * static_cast<double>(v.size() - 1);
    const size_t i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1.0 - f) + v[i + 1] * f : v[i];
}

// Per count: the medians of its frames' columns; per round the ratio of its
// block's mean step to the previous count's (above 1: slower with more
// threads), their median and quartiles. A held count ("8 r2": 8 threads, 2
// runners) is set against the trial on its thread count (above 1: the
// trial's choice beats it).
void printInterleaved(const std::vector<int>& threadCounts, const std::vector<int>& held, const Interleaved& in) {
    std::printf("threads");
    for (const Column& c : columns) std::printf(" %8s", c.name);
    std::printf("  speed-up   ratio to previous: q1 median q3\n");
    const double base = in.runs[0].column(&Sample::step);
    for (size_t k = 0; k < threadCounts.size(); ++k) {
        const Run& r = in.runs[k];
        const double step = r.column(&Sample::step);
        if (held[k] > 0) std::printf("%4d r%-2d", threadCounts[k], held[k]);
        else std::printf("%7d", threadCounts[k]);
        for (const Column& c : columns) std::printf(" %8.3f", r.column(c.field));
        std::printf("  %8.2f", step > 0.0 ? base / step : 0.0);
        size_t against = k - 1;
        if (held[k] > 0)
            for (size_t j = 0; j < k; ++j)
                if (held[j] == 0 && threadCounts[j] == threadCounts[k]) against = j;
        if (k > 0) {
            std::vector<double> ratios;
            for (size_t b = 0; b < in.blocks[k].size(); ++b)
                if (in.blocks[against][b] > 0.0) ratios.push_back(in.blocks[k][b] / in.blocks[against][b]);
            const double q1 = quantile(ratios, 0.25), q2 = quantile(ratios, 0.5), q3 = quantile(ratios, 0.75);
            std::printf("   %6.3f %6.3f %6.3f%s", q1, q2, q3,
                        held[k] > 0 ? (q3 < 1.0 ? "  beats the trial" : "") : (q1 > 1.0 ? "  slower" : ""));
        }
        std::printf("\n");
    }
    if (runnerCounts)
        for (size_t k = 0; k < threadCounts.size(); ++k)
            if (held[k] == 0) printRunnerCounts(threadCounts[k], in.runs[k]);
    std::printf("state hash %016" PRIx64 " (%d frames: %zu rounds of %zu timed frames a count)\n", in.hash,
                in.frames, in.blocks[0].size(),
                in.blocks[0].empty() ? size_t(0) : in.runs[0].frames.size() / in.blocks[0].size());
}

// The course is played up to a point on `fastThreads` threads, then frames
// from it are timed on the thread count of the run.
simrun::CourseOptions courseOptions;
int fastThreads = 8;
double fastSeconds = 0.0;

// Where the course is played to a point and where its frames are timed, and
// a lock file taken only for the timing, so that a shared machine's other
// benchmarks wait for the timing alone.
bool fastMaskSet = false, timeMaskSet = false;
cpu_set_t fastMask, timeMask;
std::string lockPath;
int lockFd = -1;

// "0-6" or "1,3,8-11" into a mask; false on anything else.
bool parseProcessors(const char* text, cpu_set_t& mask) {
    CPU_ZERO(&mask);
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        if (end == p || first < 0 || first >= CPU_SETSIZE) return false;
        long last = first;
        if (*end == '-') {
            p = end + 1;
            last = std::strtol(p, &end, 10);
            if (end == p || last < first || last >= CPU_SETSIZE) return false;
        }
        for (long c = first; c <= last; ++c) CPU_SET(static_cast<int>(c), &mask);
        if (*end != ',' && *end != '\0') return false;
        p = *end == ',' ? end + 1 : end;
    }
    return CPU_COUNT(&mask) > 0;
}

void moveTo(bool set, const cpu_set_t& mask) {
    if (set && !vek::useProcessors(mask)) throw std::runtime_error("cannot run on the processors asked for");
}

// Before the frames of a point are timed: the lock, then the timing's processors.
void enterTiming() {
    if (!lockPath.empty() && lockFd < 0) {
        lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd < 0) throw std::runtime_error("cannot open the lock " + lockPath);
        std::fprintf(stderr, "bench_frame: waiting for %s\n", lockPath.c_str());
        while (::flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) throw std::runtime_error("cannot take the lock " + lockPath);
        }
    }
    moveTo(timeMaskSet, timeMask);
}

// After them: the lock given back before the next point is played to.
void leaveTiming() {
    if (lockFd >= 0) {
        ::close(lockFd);
        lockFd = -1;
    }
    moveTo(fastMaskSet, fastMask);
}

// Plays the course to the point, noting how long it took.
void playToPoint(simrun::CourseRun& course, const simrun::CoursePoint& point) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool reached = simrun::playTo(course, point);
    fastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!reached) throw std::runtime_error("the course ends before " + simrun::pointText(point));
}

Run runPoint(int threads, int frames, const simrun::CoursePoint& point) {
    Run run;
    {
        leaveTiming();
        std::unique_ptr<vek::Scheduler> scheduler(new vek::Scheduler(fastThreads, false, pinWorkers));
        simrun::CourseRun course(courseOptions);
        playToPoint(course, point);
        scheduler.reset();
        enterTiming();
        scheduler.reset(new vek::Scheduler(threads, false, pinWorkers));
        if (pinMain) vek::pinThread(0);
        course.game().refreshScheduler();
        course.game().forceRunners(static_cast<size_t>(forcedRunners));
        PhaseTimes times;
        course.game().setPhaseTimes(&times);
        for (int f = 0; f < frames && !course.ended(); ++f) {
            course.beforeFrame();
            run.frames.push_back(timedFrame(course.game(), times));
            course.afterFrame();
            run.hash = simrun::foldHash(run.hash, course.frameHash());
        }
        course.game().setPhaseTimes(nullptr);
    }
    vek::restoreThreadAffinity();
    return run;
}

// The same from one play: the course is played to the point once, then each
// thread count in turn times the next frames (a count's first frame, on its
// fresh workers, untimed). The frames differ between counts, so do the hashes.
std::vector<std::vector<Run>> runPointOnce(const std::vector<int>& threadCounts, int repeat, int frames,
                                           const simrun::CoursePoint& point) {
    std::vector<std::vector<Run>> runs(threadCounts.size());
    {
        // The course's Game is gone before its scheduler.
        leaveTiming();
        std::unique_ptr<vek::Scheduler> scheduler(new vek::Scheduler(fastThreads, false, pinWorkers));
        simrun::CourseRun course(courseOptions);
        playToPoint(course, point);
        scheduler.reset();
        enterTiming();
        // A profiler may be attached from here.
        std::fprintf(stderr, "bench_frame: at %s, timing\n", simrun::pointText(point).c_str());
        PhaseTimes times;
        for (int r = 0; r < repeat; ++r)
            for (size_t k = 0; k < threadCounts.size(); ++k) {
                scheduler.reset();
                scheduler.reset(new vek::Scheduler(threadCounts[k], false, pinWorkers));
                if (pinMain) vek::pinThread(0);
                course.game().refreshScheduler();
                course.game().forceRunners(static_cast<size_t>(forcedRunners));
                course.game().setPhaseTimes(&times);
                Run run;
                for (int f = 0; f <= frames && !course.ended(); ++f) {
                    course.beforeFrame();
                    const Sample s = timedFrame(course.game(), times);
                    if (f > 0) run.frames.push_back(s);
                    course.afterFrame();
                    run.hash = simrun::foldHash(run.hash, course.frameHash());
                }
                course.game().setPhaseTimes(nullptr);
                if (run.frames.empty()) throw std::runtime_error("the course ends after " + simrun::pointText(point));
                runs[k].push_back(run);
            }
    }
    vek::restoreThreadAffinity();
    return runs;
}

struct ScanFrame {
    simrun::CoursePoint point;
    Sample sample;
    simrun::Counts counts;
};

void printScanFrames(const char* title, const std::vector<ScanFrame>& v) {
    std::printf("\n%s\n  point                      step   serial    phase  batches  objects   solids fragments\n",
                title);
    for (const ScanFrame& f : v)
        std::printf("  %-22s %8.3f %8.3f %8.3f %8.3f %8zu %8zu %8zu\n", simrun::pointText(f.point).c_str(),
                    f.sample.step, f.sample.serial, f.sample.phase, f.sample.batches, f.counts.objects,
                    f.counts.solids, f.counts.fragments);
}

// Plays the course once on `threads`, timing every frame; names the heaviest.
void scan(int threads, size_t top) {
    std::vector<ScanFrame> frames;
    double wall = 0.0;
    {
        vek::Scheduler scheduler(threads, false, pinWorkers);
        if (pinMain) vek::pinThread(0);
        simrun::CourseRun course(courseOptions);
        PhaseTimes times;
        course.game().setPhaseTimes(&times);
        const auto t0 = std::chrono::steady_clock::now();
        while (!course.ended() && course.frames() < 1000000) {
            course.beforeFrame();
            ScanFrame f;
            f.sample = timedFrame(course.game(), times);
            course.afterFrame();
            f.point = course.point();
            f.counts = course.counts();
            frames.push_back(f);
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        course.game().setPhaseTimes(nullptr);
    }
    vek::restoreThreadAffinity();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::vector<double> steps;
    double sum = 0.0;
    for (const ScanFrame& f : frames) {
        steps.push_back(f.sample.step);
        sum += f.sample.step;
    }
    const double n = static_cast<double>(frames.size());
    std::printf("course %s, level %d, %s route, %d thread(s): %zu frames in %.1f s (%.2fx real time), "
                "step median %.3f ms, mean %.3f ms; peak resident %.1f MiB\n",
                courseOptions.shortCourse ? "short" : "full", static_cast<int>(courseOptions.level),
                courseOptions.lowerRoute ? "lower" : "upper", threads, frames.size(), wall,
                wall > 0.0 ? n / 60.0 / wall : 0.0, median(steps), n > 0.0 ? sum / n : 0.0,
                use.ru_maxrss / 1024.0);
    top = std::min(top, frames.size());
    std::vector<ScanFrame> v = frames;
    std::partial_sort(v.begin(), v.begin() + top, v.end(),
                      [](const ScanFrame& a, const ScanFrame& b) { return a.sample.step > b.sample.step; });
    v.resize(top);
    printScanFrames("heaviest frames by step time (ms):", v);
    v = frames;
    std::partial_sort(v.begin(), v.begin() + top, v.end(), [](const ScanFrame& a, const ScanFrame& b) {
        return a.counts.fragments > b.counts.fragments;
    });
    v.resize(top);
    printScanFrames("heaviest frames by fragment count:", v);

    // A frame alone may be one the machine held up: the seconds of each scene
    // by their medians (counts at their peak) show where the weight stays.
    std::vector<ScanFrame> seconds;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        const simrun::CoursePoint& p = frames[i].point;
        std::vector<double> step, serial, phase, batches;
        ScanFrame w;
        w.point = p;
        for (; j < frames.size() && frames[j].point.position == p.position && frames[j].point.scene == p.scene &&
               frames[j].point.frame / 60 == p.frame / 60;
             ++j) {
            const ScanFrame& f = frames[j];
            step.push_back(f.sample.step);
            serial.push_back(f.sample.serial);
            phase.push_back(f.sample.phase);
            batches.push_back(f.sample.batches);
            w.counts.objects = std::max(w.counts.objects, f.counts.objects);
            w.counts.solids = std::max(w.counts.solids, f.counts.solids);
            w.counts.fragments = std::max(w.counts.fragments, f.counts.fragments);
        }
        w.sample = Sample{};
        w.sample.step = median(step);
        w.sample.serial = median(serial);
        w.sample.phase = median(phase);
        w.sample.batches = median(batches);
        seconds.push_back(w);
        i = j;
    }
    const size_t topSeconds = std::min(top, seconds.size());
    std::partial_sort(seconds.begin(), seconds.begin() + topSeconds, seconds.end(),
                      [](const ScanFrame& a, const ScanFrame& b) { return a.sample.step > b.sample.step; });
    seconds.resize(topSeconds);
    printScanFrames("heaviest seconds (60 frames of a scene from the point) by median step time (ms):", seconds);
}

using bench::loadAverage;

// Per thread count the run with the median step time, its columns and speed-up.
void printRuns(const std::vector<int>& threadCounts, std::vector<std::vector<Run>>& runs, bool sameFrames = true) {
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
        std::printf("%s\n", same || !sameFrames ? "" : "  (states differ between runs!)");
    }
    if (sameFrames) std::printf("state hash %016" PRIx64 "\n", runs[0][0].hash);
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_frame [--frames N] [--repeat R] [--threads 1,2,4,8] [--scene NAME]...\n"
                 "                   [--solids N] [--fragments N] [--level L] [--percentile P] [--no-pin]\n"
                 "                   [--no-pin-workers] [--runners N] [--runner-counts]\n"
                 "                   [--interleave B [--rounds R] [--held R1,R2...]]\n"
                 "       bench_frame --point STAGE:SCENE:FRAME... [--course full|short] [--route upper|lower]\n"
                 "                   [--fast-threads N] [--one-play] [--fast-on CPUS] [--time-on CPUS]\n"
                 "                   [--lock FILE]\n"
                 "       bench_frame --scan [--course full|short] [--route upper|lower] [--level L] [--top N]\n"
                 "  --repeat R  runs every thread count R times, interleaved, and reports the\n"
                 "              median run (a shared machine varies from run to run)\n"
                 "  --scene     may be given more than once; without it: frame and fragments\n"
                 "  --percentile P  reports the frame at P %% instead of the median (50); a low P is\n"
                 "              steadier on a busy machine\n"
                 "  --level L   the play's level 0-4 (the fragment mode: 4 is \"future\"), for every scene\n"
                 "  --no-pin    leaves the main thread unpinned (the game pins it to the first processor)\n"
                 "  --no-pin-workers  leaves the workers unpinned\n"
                 "  --runners N  gives every phase N threads (at most the run's), whatever the\n"
                 "              runner trial would choose\n"
                 "  --runner-counts  prints each run's frames by the runners they had\n"
                 "  --held R1,R2  with --interleave, blocks on the most threads held at each of\n"
                 "              these runner counts too, each set against the runner trial there\n"
                 "  --interleave B  a scene's thread counts in one process, in blocks of B frames\n"
                 "              (1, 2, 4, 8, then back), R rounds (--rounds, 40) after one warm-up,\n"
                 "              on one play; each count has its own scheduler and runner trial; per count the\n"
                 "              median frame and the quartiles of its blocks' ratios to the\n"
                 "              previous count's (--frames, --repeat unused)\n"
                 "  --point     a frame of the course (stage name or position 1-8, scene, frame in the\n"
                 "              scene from 0: stage04:1:900) at --level (1), reached by playing the course\n"
                 "              on the most threads of --threads, then timed as a scene; may be repeated\n"
                 "  --fast-threads N  plays the course to a point on N threads instead\n"
                 "  --one-play  plays the course to a point once; the thread counts (and --repeat's\n"
                 "              rounds) then time the frames that follow, one count after another\n"
                 "  --fast-on CPUS, --time-on CPUS  plays the course to a point on processors CPUS\n"
                 "              (0-6 or 1,3,8-11), times its frames on others\n"
                 "  --lock FILE  takes the lock FILE (flock) only while a point's frames are timed\n"
                 "  --scan      plays the course once at level 4 (or --level) on the most threads of\n"
                 "              --threads and names its N (--top, 20) heaviest frames by step time and\n"
                 "              by fragment count\n");
    for (const simrun::NamedScene& s : simrun::namedScenes()) std::fprintf(stderr, "    %-10s %s\n", s.name, s.what);
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600, repeat = 1, interleave = 0, rounds = 40;
    std::vector<int> threadCounts = {1, 2, 4, 8}, heldCounts;
    std::vector<const simrun::NamedScene*> scenes;
    long solids = -1, fragments = -1, level = -1, top = 20, fast = 0;
    std::vector<simrun::CoursePoint> points;
    simrun::CoursePoint point;
    bool scanning = false, onePlay = false;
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
        else if (a == "--point" && hasValue && simrun::parsePoint(argv[i + 1], point)) points.push_back(point), ++i;
        else if (a == "--scan") scanning = true;
        else if (a == "--one-play") onePlay = true;
        else if (a == "--fast-threads" && hasValue && simrun::parseNumber(argv[i + 1], 1, 64, v)) fast = v, ++i;
        else if (a == "--top" && hasValue && simrun::parseNumber(argv[i + 1], 1, 10000, v)) top = v, ++i;
        else if (a == "--course" && hasValue && (!std::strcmp(argv[i + 1], "full") || !std::strcmp(argv[i + 1], "short")))
            courseOptions.shortCourse = !std::strcmp(argv[++i], "short");
        else if (a == "--route" && hasValue && (!std::strcmp(argv[i + 1], "upper") || !std::strcmp(argv[i + 1], "lower")))
            courseOptions.lowerRoute = !std::strcmp(argv[++i], "lower");
        else if (a == "--fast-on" && hasValue && parseProcessors(argv[i + 1], fastMask)) fastMaskSet = true, ++i;
        else if (a == "--time-on" && hasValue && parseProcessors(argv[i + 1], timeMask)) timeMaskSet = true, ++i;
        else if (a == "--lock" && hasValue) lockPath = argv[++i];
        else if (a == "--runners" && hasValue && simrun::parseNumber(argv[i + 1], 1, 64, v)) forcedRunners = v, ++i;
        else if (a == "--runner-counts") runnerCounts = true;
        else if (a == "--interleave" && hasValue && simrun::parseNumber(argv[i + 1], 1, 100000, v)) interleave = static_cast<int>(v), ++i;
        else if (a == "--rounds" && hasValue && simrun::parseNumber(argv[i + 1], 1, 100000, v)) rounds = static_cast<int>(v), ++i;
        else if (a == "--no-pin") pinMain = false;
        else if (a == "--no-pin-workers") pinWorkers = false;
        else if ((a == "--threads" || a == "--held") && hasValue) {
            std::vector<int>& list = a == "--held" ? heldCounts : threadCounts;
            list.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                const long n = std::strtol(p, &end, 10);
                if (end == p || n < 1 || n > 64) {
                    usage();
                    return 2;
                }
                list.push_back(static_cast<int>(n));
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            usage();
            return 2;
        }
    }
    const int most = *std::max_element(threadCounts.begin(), threadCounts.end());
    if (scanning) {
        courseOptions.level = level >= 0 ? static_cast<int32_t>(level) : 4;
        std::printf("bench_frame: scan, %d processors, load %s\n", vek::processorCount(), loadAverage().c_str());
        try {
            scan(most, static_cast<size_t>(top));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_frame: %s\n", e.what());
            return 1;
        }
        std::printf("\nload at the end %s\n", loadAverage().c_str());
        return 0;
    }
    if (scenes.empty() && points.empty()) scenes = {simrun::findScene("frame"), simrun::findScene("fragments")};

    std::printf("bench_frame: %d frames, %d run(s) per thread count, %d processors, load %s\n", frames,
                repeat, vek::processorCount(), loadAverage().c_str());
    try {
        if (!scenes.empty()) enterTiming();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_frame: %s\n", e.what());
        return 1;
    }
    for (const simrun::NamedScene* named : scenes) {
        simrun::SceneOptions scene = named->options;
        if (solids >= 0) scene.solids = static_cast<int>(solids);
        if (fragments >= 0) scene.fragments = static_cast<int>(fragments);
        if (level >= 0) scene.level = static_cast<int32_t>(level);
        std::printf("\nscene %s: %d solids, %d fragments in +-%.0f, level %d%s; %s in ms\n", named->name, scene.solids,
                    scene.fragments, scene.extent, scene.level, pinWorkers ? "" : ", workers unpinned", percentile == 50 ? "medians" : ("p" + std::to_string(percentile)).c_str());
        if (interleave > 0) {
            // The held counts after the thread counts, on the most threads.
            std::vector<int> counts = threadCounts, held(threadCounts.size(), 0);
            for (int h : heldCounts) {
                counts.push_back(most);
                held.push_back(std::min(h, most));
            }
            printInterleaved(counts, held, runInterleaved(counts, held, interleave, rounds, scene, named->spawn));
            continue;
        }
        std::vector<std::vector<Run>> runs(threadCounts.size());
        for (int r = 0; r < repeat; ++r)
            for (size_t k = 0; k < threadCounts.size(); ++k) runs[k].push_back(runOnce(threadCounts[k], frames, scene, named->spawn));

        printRuns(threadCounts, runs);
    }
    courseOptions.level = level >= 0 ? static_cast<int32_t>(level) : 1;
    fastThreads = fast > 0 ? static_cast<int>(fast) : most;
    for (const simrun::CoursePoint& p : points) {
        std::printf("\npoint %s of the %s course, level %d, %s route%s; %s in ms\n", simrun::pointText(p).c_str(),
                    courseOptions.shortCourse ? "short" : "full", static_cast<int>(courseOptions.level),
                    courseOptions.lowerRoute ? "lower" : "upper", pinWorkers ? "" : ", workers unpinned",
                    percentile == 50 ? "medians" : ("p" + std::to_string(percentile)).c_str());
        std::vector<std::vector<Run>> runs(threadCounts.size());
        try {
            if (onePlay) runs = runPointOnce(threadCounts, repeat, frames, p);
            else
                for (int r = 0; r < repeat; ++r)
                    for (size_t k = 0; k < threadCounts.size(); ++k) runs[k].push_back(runPoint(threadCounts[k], frames, p));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_frame: %s\n", e.what());
            return 1;
        }
        std::printf("reached in %.1f s on %d threads; %zu frames timed\n", fastSeconds, fastThreads,
                    runs[0][0].frames.size());
        printRuns(threadCounts, runs, !onePlay);
    }
    std::printf("\nload at the end %s\n", loadAverage().c_str());
    return 0;
}
