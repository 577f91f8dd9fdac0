// Draw benchmark of course points: the game program's App in a scratch run
// directory (the built resource tree, no cabinet) with its 640 x 480 window,
// the course played up to a point as bench_frame --point reaches it, then its
// frames played and drawn through the root view as the game draws them, with
// "shader" 0 and then 1. Every other frame is split into background (draw
// priority 0 and below), objects, fragments (the fragment batch), particles
// (priorities 5 to 7), overlays (10 and above, and the head-up display) and
// the front end (the root view's clear, its other windows and the buffer
// swap), with glFinish between the parts; the frames between are timed whole,
// without the glFinish calls (--by-type: the split frames also split by the
// objects' types, with glFinish before each object). --paced plays the
// frames under the App's pacer instead and counts its late frames; it times
// the parts as they come, with the main thread's processor time beside, and
// lists the frames over 30 ms with the types first drawn in them.
#include <GL/glew.h>
#include <cxxabi.h>
#include <sched.h>
#include <SDL/SDL.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "bench/common/bench_common.h"
#include "game/frame/app/app.h"
#include "game/frame/app/counters.h"
#include "game/frame/app/startup.h"
#include "game/frame/app/view.h"
#include "game/frame/config/config.h"
#include "game/frame/play/game.h"
#include "game/objects/fraction.h"
#include "kgui/view.h"
#include "platform/datadir/datadir.h"
#include "tools/simrun/course.h"
#include "tools/simrun/scene.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

typedef std::chrono::steady_clock Clock;

enum Part { kBackground, kObjects, kFragments, kParticles, kOverlays, kFrontEnd, kParts };
const char* const partNames[kParts] = {"background", "objects", "fragments", "particles", "overlays", "front end"};

Part partOf(GameObject* o) {
    if (!o) return kOverlays;   // the head-up display
    if (dynamic_cast<Fraction::Drawer*>(o)) return kFragments;
    const float p = o->getDrawPriority();
    if (p <= 0.0f) return kBackground;
    if (p >= 10.0f) return kOverlays;
    if (p >= 5.0f && p < 7.0f) return kParticles;
    return kObjects;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The calling thread's processor time in ms.
double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using bench::loadAverage;

// Draws the course's Game where the game's panel would be, as the panel does.
class CourseWindow : public kgui::Window {
public:
    explicit CourseWindow(kgui::Window* root)
        : kgui::Window(0, root, vek::vector2(0, 0), vek::vector2(640, 480), L"course") {}

    Game* game = nullptr;
    bool split = false;
    bool byType = false;
    std::map<std::string, double> typeMs;   // summed over the split frames
    double parts[kParts] = {};
    double drawMs = 0.0;   // the last draw, without the front end
    bool lightSplit = false;   // the parts timed as they come, without glFinish
    double wallParts[kParts] = {}, cpuParts[kParts] = {};
    std::string firstDrawn;   // the types drawn for the first time in the last draw
    std::map<std::type_index, double> typeCpu;   // the main thread's processor time by drawn type, last draw

    // The update reads the view's matrices: it runs in the panel's
    // projection, as the game's panel runs it.
    template <class F>
    auto inProjection(F&& f) {
        vek::ViewStateSaver saver;
        setupProjection();
        return f();
    }

    // The Game's warm-up in the state its draw has (see draw()); ms.
    double warmUp() {
        return inProjection([&] {
            glEnable(GL_LIGHTING);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            const double t = game->warmUpDraw();
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            return t;
        });
    }

    void draw() override {
        if (!game) return;
        const Clock::time_point start = Clock::now();
        if (split) {
            glFinish();
            current_ = kBackground;
            mark_ = Clock::now();
            type_ = "background";
            game->setDrawProbe([this](GameObject* o) {
                const Part p = partOf(o);
                if (p == current_ && !byType) return;
                glFinish();
                const Clock::time_point now = Clock::now();
                parts[current_] += ms(now - mark_);
                if (byType) {
                    typeMs[type_] += ms(now - mark_);
                    type_ = o ? typeName(*o) : "head-up display";
                }
                current_ = p;
                mark_ = now;
            });
        } else if (lightSplit) {
            current_ = kBackground;
            mark_ = Clock::now();
            cpuMark_ = threadCpuMs();
            std::fill(std::begin(wallParts), std::end(wallParts), 0.0);
            std::fill(std::begin(cpuParts), std::end(cpuParts), 0.0);
            firstDrawn.clear();
            typeCpu.clear();
            lastType_ = &typeid(void);
            game->setDrawProbe([this](GameObject* o) {
                // Looked up where the type changes (the draw order keeps a type's objects together).
                if (o && typeid(*o) != *lastType_) {
                    const double cpu = threadCpuMs();
                    if (*lastType_ != typeid(void)) typeCpu[std::type_index(*lastType_)] += cpu - typeMark_;
                    typeMark_ = cpu;
                    lastType_ = &typeid(*o);
                    if (seen_.insert(std::type_index(*lastType_)).second) firstDrawn += " " + typeName(*o);
                }
                if (!o && *lastType_ != typeid(void)) {
                    typeCpu[std::type_index(*lastType_)] += threadCpuMs() - typeMark_;
                    lastType_ = &typeid(void);
                }
                const Part p = partOf(o);
                if (p == current_) return;
                const Clock::time_point now = Clock::now();
                const double cpu = threadCpuMs();
                wallParts[current_] += ms(now - mark_);
                cpuParts[current_] += cpu - cpuMark_;
                current_ = p;
                mark_ = now;
                cpuMark_ = cpu;
            });
        } else {
            game->setDrawProbe(nullptr);
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        game->draw();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        kgui::Window::draw();

        if (lightSplit && !split) {
            wallParts[current_] += ms(Clock::now() - mark_);
            cpuParts[current_] += threadCpuMs() - cpuMark_;
            game->setDrawProbe(nullptr);
        }
        if (split) {
            glFinish();
            parts[current_] += ms(Clock::now() - mark_);
            if (byType) typeMs[type_] += ms(Clock::now() - mark_);
            game->setDrawProbe(nullptr);
        }
        drawMs = ms(Clock::now() - start);
    }

private:
    static std::string typeName(GameObject& o) {
        const char* mangled = typeid(o).name();
        int status = 0;
        char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        std::string name = status == 0 && d ? d : mangled;
        std::free(d);
        return name;
    }
    Part current_ = kBackground;
    std::unordered_set<std::type_index> seen_;
    const std::type_info* lastType_ = &typeid(void);
    double typeMark_ = 0.0;
    std::string type_;
    Clock::time_point mark_;
    double cpuMark_ = 0.0;
};

struct Figures {
    std::vector<double> whole, split, parts[kParts];
    simrun::Counts counts;
    uint64_t hash = 0;   // folded over the drawn frames
};

// Plays the course to the point, then plays and draws `frames` frames of it.
Figures drawPoint(CourseWindow& window, const simrun::CourseOptions& options, const simrun::CoursePoint& point,
                  int frames, double& fastSeconds) {
    Figures out;
    simrun::CourseRun course(options);
    const Clock::time_point t0 = Clock::now();
    if (!window.inProjection([&] { return simrun::playTo(course, point); }))
        throw std::runtime_error("the course ends before " + simrun::pointText(point));
    fastSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    kgui::View* root = kgui::View::getRoot();
    window.game = &course.game();
    const int warm = 10;
    for (int f = 0; f < warm + frames && !course.ended(); ++f) {
        window.inProjection([&] { course.step(); });
        out.hash = simrun::foldHash(out.hash, course.frameHash());
        if (f == warm) out.counts = course.counts();
        window.split = f % 2 == 1;
        std::fill(std::begin(window.parts), std::end(window.parts), 0.0);
        glFinish();
        const Clock::time_point a = Clock::now();
        root->draw();
        glFinish();
        const double total = ms(Clock::now() - a);
        if (f < warm) continue;
        if (!window.split) {
            out.whole.push_back(total);
            continue;
        }
        double inGame = 0.0;
        for (int p = 0; p < kFrontEnd; ++p) inGame += window.parts[p];
        window.parts[kFrontEnd] = total - inGame;
        out.split.push_back(total);
        for (int p = 0; p < kParts; ++p) out.parts[p].push_back(window.parts[p]);
    }
    window.game = nullptr;
    return out;
}

// --phase-before-draw: the update's parallel phase ends before the draw.
bool phaseBeforeDraw = false;
// --no-warm-up: the paced play starts without the Game's draw warm-up.
bool noWarmUp = false;

// The course played on from the point under the App's 60 Hz pacer, as the
// game plays it: the update leaves its parallel phase running through the
// draw, the next update waits for it.
class PacedPlay : public PacingHost {
public:
    struct Frame {
        double wait = 0, update = 0, draw = 0, frontEnd = 0;
        double idle = 0;   // from the end of the frame before (the pacer's wait)
        double start = 0;   // on the monotonic clock, s
        double cpuUpdate = 0, cpuDraw = 0;   // the main thread's processor time in them
        double wallParts[kParts] = {}, cpuParts[kParts] = {};   // the draw's parts, without glFinish
        simrun::CoursePoint point;
        size_t objects = 0, fragments = 0;
        bool late = false;
        std::string firstDrawn;
        std::map<std::type_index, double> typeCpu;
        double total() const { return wait + update + draw + frontEnd; }
    };

    PacedPlay(simrun::CourseRun& course, CourseWindow& window, int frames)
        : course_(course), window_(window), limit_(static_cast<size_t>(frames)) {}

    void stepUpdate() override {
        Game& game = course_.game();
        const double start = monotonicSeconds();
        const double cpu0 = threadCpuMs();
        const Clock::time_point a = Clock::now();
        game.waitParallelPhase();
        const Clock::time_point b = Clock::now();
        if (played_) course_.afterFrame(false);
        window_.inProjection([&] {
            course_.beforeFrame();
            game.update();
        });
        played_ = true;
        current_ = Frame();
        current_.start = start;
        if (!frames.empty()) current_.idle = ms(a - lastEnd_);
        current_.wait = ms(b - a);
        current_.update = ms(Clock::now() - b);
        current_.cpuUpdate = threadCpuMs() - cpu0;
        current_.point = course_.point();
    }
    void stepDraw() override {
        if (phaseBeforeDraw) {
            const Clock::time_point w = Clock::now();
            course_.game().waitParallelPhase();
            current_.wait += ms(Clock::now() - w);
        }
        const Clock::time_point a = Clock::now();
        const double cpu0 = threadCpuMs();
        kgui::View::getRoot()->draw();   // the swap is its last call
        current_.cpuDraw = threadCpuMs() - cpu0;
        std::copy(std::begin(window_.wallParts), std::end(window_.wallParts), std::begin(current_.wallParts));
        std::copy(std::begin(window_.cpuParts), std::end(window_.cpuParts), std::begin(current_.cpuParts));
        current_.draw = window_.drawMs;
        current_.firstDrawn = window_.firstDrawn;
        current_.typeCpu = window_.typeCpu;
        current_.frontEnd = ms(Clock::now() - a) - window_.drawMs;
        // The front end is the rest of the frame, its swap included.
        current_.wallParts[kFrontEnd] = current_.frontEnd;
        double inGame = 0.0;
        for (int p = 0; p < kFrontEnd; ++p) inGame += current_.cpuParts[p];
        current_.cpuParts[kFrontEnd] = current_.cpuDraw - inGame;
        const simrun::Counts c = course_.counts();
        current_.objects = c.objects;
        current_.fragments = c.fragments;
        frames.push_back(current_);
        lastEnd_ = Clock::now();
    }
    bool isExitRequested() const override { return frames.size() >= limit_ || course_.ended(); }
    bool isVsyncOn() const override { return false; }
    bool is30fpsOn() const override { return false; }
    void switchVsyncOff() override {}
    int getFramesLastSecond() const override { return 0; }
    void sleepMs(uint32_t t) override { SDL_Delay(t); }
    // The period after a frame is late when that frame overran it.
    void notePeriod(bool late) override {
        ++periods;
        if (!late) return;
        ++lates;
        if (!frames.empty()) frames.back().late = true;
    }

    std::vector<Frame> frames;
    uint64_t periods = 0, lates = 0;

private:
    simrun::CourseRun& course_;
    CourseWindow& window_;
    size_t limit_;
    bool played_ = false;
    Frame current_;
    Clock::time_point lastEnd_;
};

void printSplit(const char* what, const std::vector<const PacedPlay::Frame*>& frames) {
    std::vector<double> wait, update, draw, front, total, idle, cpuUpdate, cpuDraw;
    double maxTotal = 0.0;
    for (const PacedPlay::Frame* f : frames) {
        idle.push_back(f->idle);
        cpuUpdate.push_back(f->cpuUpdate);
        cpuDraw.push_back(f->cpuDraw);
        wait.push_back(f->wait);
        update.push_back(f->update);
        draw.push_back(f->draw);
        front.push_back(f->frontEnd);
        total.push_back(f->total());
        maxTotal = std::max(maxTotal, total.back());
    }
    std::printf("  %s (%zu): frame %.2f ms (max %.2f): logic %.2f (phase wait %.2f, update %.2f), draw %.2f, "
                "front end with the swap %.2f; the pacer's wait before it %.2f (medians)\n",
                what, frames.size(), median(total), maxTotal, median(wait) + median(update), median(wait),
                median(update), median(draw), median(front), median(idle));
    std::printf("    the main thread's processor time: update %.2f, draw with the front end %.2f ms (medians)\n",
                median(cpuUpdate), median(cpuDraw));
    std::printf("    the draw's parts as they come (wall / main thread's processor, means):");
    for (int k = 0; k < kParts; ++k) {
        double w = 0, c = 0;
        for (const PacedPlay::Frame* f : frames) w += f->wallParts[k], c += f->cpuParts[k];
        const double n = frames.empty() ? 1.0 : static_cast<double>(frames.size());
        std::printf(" %s %.2f/%.2f", partNames[k], w / n, c / n);
    }
    std::printf("\n");
}

// Where --paced writes its frames, when asked.
std::string frameLog;
// --slow: the frames listed with their parts are those over this many ms.
double slowMs = 30.0;
// The processors the benchmark was given, before the App pins its threads.
cpu_set_t givenCpus;

int pacedInProcess(CourseWindow& window, const simrun::CourseOptions& options, const simrun::CoursePoint& p,
                   int frames) {
    simrun::CourseRun course(options);
    if (!window.inProjection([&] { return simrun::playTo(course, p); }))
        throw std::runtime_error("the course ends before " + simrun::pointText(p));
    window.game = &course.game();
    window.lightSplit = true;
    // As the game panel does before its first frame.
    const double warm = noWarmUp ? 0.0 : window.warmUp();
    const std::string load = loadAverage();
    PacedPlay play(course, window, frames);
    const bench::ProcessorTicks before = bench::processorTicks(givenCpus);
    const double start = monotonicSeconds();
    App::timedLoop(play, [] { return SDL_GetTicks(); }, 50, 1, false);
    const double end = monotonicSeconds();
    const bench::ProcessorTicks after = bench::processorTicks(givenCpus);
    course.game().waitParallelPhase();
    window.game = nullptr;
    std::printf("\npaced play from %s of the %s course, level %d, to %s: %" PRIu64 " of %" PRIu64
                " paced frames late; load %s (at the end %s)\n",
                simrun::pointText(p).c_str(), options.shortCourse ? "short" : "full", static_cast<int>(options.level),
                simrun::pointText(course.point()).c_str(), play.lates, play.periods, load.c_str(),
                loadAverage().c_str());
    // A host that runs other machines' work on these processors delays frames the game cannot help.
    if (after.total > before.total) {
        const double all = static_cast<double>(after.total - before.total);
        std::printf("  the %d processors' time during the play: %.1f %% taken by the host, %.1f %% idle\n",
                    CPU_COUNT(&givenCpus), 100.0 * static_cast<double>(after.stolen - before.stolen) / all,
                    100.0 * static_cast<double>(after.idle - before.idle) / all);
    }
    // For perf report --time with perf record -k CLOCK_MONOTONIC.
    std::printf("  the draw's warm-up before the play: %s\n", noWarmUp ? "off" : (std::to_string(warm) + " ms").c_str());
    std::printf("  the paced play ran from %.6f to %.6f s on the monotonic clock\n", start, end);
    std::vector<const PacedPlay::Frame*> all, late;
    for (const PacedPlay::Frame& f : play.frames) {
        all.push_back(&f);
        if (f.late) late.push_back(&f);
    }
    printSplit("all frames", all);
    if (!late.empty()) printSplit("late frames", late);
    // Late frames whose own work fit the period began late: the pacer's wait overshot.
    size_t fitting = 0;
    for (const PacedPlay::Frame* f : late) fitting += f->total() < 50.0 / 3.0;
    std::printf("  late frames whose own work fits the period: %zu\n", fitting);
    // Each scene's late frames and their split.
    for (size_t i = 0; i < play.frames.size();) {
        const simrun::CoursePoint& at = play.frames[i].point;
        std::vector<const PacedPlay::Frame*> lateHere;
        size_t n = 0;
        for (; i < play.frames.size() && play.frames[i].point.position == at.position &&
               play.frames[i].point.scene == at.scene;
             ++i, ++n)
            if (play.frames[i].late) lateHere.push_back(&play.frames[i]);
        simrun::CoursePoint scene = at;
        scene.frame = 0;
        std::string name = simrun::pointText(scene);
        name = name.substr(0, name.size() - 2) + " late of " + std::to_string(n);
        if (lateHere.empty()) std::printf("  %s (0)\n", name.c_str());
        else printSplit(name.c_str(), lateHere);
    }
    // --frame-log: a line a frame (stage scene frame, wait update draw front
    // end, the pacer's wait before it in ms, late, objects, fragments, the
    // main thread's processor time in the update and in the draw, the
    // frame's start in s on the monotonic clock).
    if (!frameLog.empty()) {
        if (FILE* out = std::fopen(frameLog.c_str(), "w")) {
            for (const PacedPlay::Frame& f : play.frames)
                std::fprintf(out, "%d %d %d %.3f %.3f %.3f %.3f %.3f %d %zu %zu %.3f %.3f %.6f\n", static_cast<int>(f.point.position),
                             static_cast<int>(f.point.scene), static_cast<int>(f.point.frame), f.wait, f.update, f.draw,
                             f.frontEnd, f.idle, f.late ? 1 : 0, f.objects, f.fragments, f.cpuUpdate, f.cpuDraw, f.start);
            std::fclose(out);
        } else {
            std::fprintf(stderr, "bench_course_draw: cannot write %s\n", frameLog.c_str());
        }
    }
    // The first 20 slow frames: their split, processor time and the types first drawn in them.
    size_t slow = 0;
    for (const PacedPlay::Frame& f : play.frames) {
        const double total = f.total();
        if (total <= slowMs || ++slow > 20) continue;
        std::printf("  slow at %s: %.2f ms, update %.2f (processor %.2f), draw %.2f and front end %.2f (processor "
                    "%.2f); parts:",
                    simrun::pointText(f.point).c_str(), total, f.update, f.cpuUpdate, f.draw, f.frontEnd, f.cpuDraw);
        for (int k = 0; k < kParts; ++k) std::printf(" %s %.2f/%.2f", partNames[k], f.wallParts[k], f.cpuParts[k]);
        std::printf("; first drawn:%s\n", f.firstDrawn.empty() ? " none" : f.firstDrawn.c_str());
        // The drawn types whose processor time is over twice their median.
        std::printf("    types over twice their median (ms, median):");
        for (const auto& t : f.typeCpu) {
            std::vector<double> all;
            for (const PacedPlay::Frame& g : play.frames) {
                const auto it = g.typeCpu.find(t.first);
                if (it != g.typeCpu.end()) all.push_back(it->second);
            }
            const double m = median(all);
            if (t.second > 2.0 * m && t.second > 0.3) {
                int status = 0;
                char* d = abi::__cxa_demangle(t.first.name(), nullptr, nullptr, &status);
                std::printf(" %s %.2f (%.2f)", status == 0 && d ? d : t.first.name(), t.second, m);
                std::free(d);
            }
        }
        std::printf("\n");
    }
    // The first 15 late frames of each scene.
    size_t shown = 0;
    for (size_t i = 0; i < late.size(); ++i) {
        const PacedPlay::Frame* f = late[i];
        const bool sameScene = i > 0 && late[i - 1]->point.position == f->point.position &&
                               late[i - 1]->point.scene == f->point.scene;
        shown = sameScene ? shown + 1 : 1;
        if (shown > 15) continue;
        std::printf("  late at %s: %zu objects, %zu fragments; logic %.2f (wait %.2f), draw %.2f, front end %.2f; "
                    "pacer's wait before %.2f ms\n",
                    simrun::pointText(f->point).c_str(), f->objects, f->fragments, f->wait + f->update, f->wait,
                    f->draw, f->frontEnd, f->idle);
    }
    return 0;
}

void drawFigures(CourseWindow& window, const simrun::CourseOptions& options, const simrun::CoursePoint& p, int shader,
                 int frames) {
    const std::string load = loadAverage();
    double fast = 0.0;
    const Figures f = drawPoint(window, options, p, frames, fast);
    std::printf("\npoint %s of the %s course, level %d, %s route, shader %d: reached in %.1f s; "
                "%zu objects, %zu fragments, state hash %016" PRIx64 "; load %s\n",
                simrun::pointText(p).c_str(), options.shortCourse ? "short" : "full", static_cast<int>(options.level),
                options.lowerRoute ? "lower" : "upper", shader, fast, f.counts.objects, f.counts.fragments, f.hash,
                load.c_str());
    std::printf("  whole frame %.2f ms (median of %zu); split frames %.2f ms (%zu):", median(f.whole), f.whole.size(),
                median(f.split), f.split.size());
    for (int k = 0; k < kParts; ++k) std::printf(" %s %.2f", partNames[k], median(f.parts[k]));
    std::printf(" (medians, ms)\n");
    if (!window.byType || f.split.empty()) return;
    std::vector<std::pair<double, std::string>> types;
    for (const auto& t : window.typeMs) types.push_back({t.second / static_cast<double>(f.split.size()), t.first});
    std::sort(types.rbegin(), types.rend());
    std::printf("  by type (split frames, mean ms; each object waited for):\n");
    for (const auto& t : types)
        if (t.first >= 0.01) std::printf("    %7.2f %s\n", t.first, t.second.c_str());
}

// The App, its window and one point's frames drawn with one setting.
int drawInProcess(const simrun::CourseOptions& options, const simrun::CoursePoint& p, int shader, int frames,
                  int threads, bool paced, bool byType) {
    const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
    App* app = bench::openScratchApp("bench_course_draw", resource.c_str(), threads);
    if (!app) return 1;
    const std::string dir = std::filesystem::current_path().string();  // the scratch run directory
    const char* lp = std::getenv("LP_NUM_THREADS");
    std::printf("bench_course_draw: %s, %s, LP_NUM_THREADS %s, %d game threads, %d frames a point\n",
                glGetString(GL_RENDERER), glGetString(GL_VERSION), lp ? lp : "unset", threads, frames);
    // The root view keeps its own windows (counters, coin overlay); the
    // first screen gives way to the course's play.
    View* view = app->getGameView();
    for (kgui::Window* w : std::vector<kgui::Window*>(view->getChildren().begin(), view->getChildren().end()))
        if (w != view->getFPSCounter() && w != view->getObjCounter() && w != view->getCoinOverlay()) w->setVisible(false);
    CourseWindow* window = new CourseWindow(view);
    window->byType = byType;
    int status = 0;
    try {
        app->getConfig()->shader = shader != 0;
        if (paced) {
            std::printf("shader %d\n", shader);
            status = pacedInProcess(*window, options, p, frames);
        } else {
            drawFigures(*window, options, p, shader, frames);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_course_draw: %s\n", e.what());
        status = 1;
    }
    delete window;
    app->release();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_course_draw --point STAGE:SCENE:FRAME... [--level L] [--course full|short]\n"
                 "                         [--route upper|lower] [--frames N] [--shader 0|1] [--threads N] [--paced]\n"
                 "                         [--frame-log FILE] [--slow MS] [--by-type]\n"
                 "                         [--phase-before-draw] [--no-warm-up]\n"
                 "  --point   a frame of the course as bench_frame --point takes it; may be repeated\n"
                 "  --frames  frames drawn from the point (default 120: half split, half whole)\n"
                 "  --shader  only that setting (default both)\n"
                 "  --threads the game's task threads (default 7)\n"
                 "  --paced   plays --frames frames from the point under the App's 60 Hz pacer instead (shader 0\n"
                 "            unless --shader): the late count, the frame split of all and of the late frames, the\n"
                 "            main thread's processor time and the draw's parts as they come (no glFinish)\n"
                 "  --frame-log with --paced: each frame's point, split, lateness and counts, a line a frame\n"
                 "  --slow    with --paced: the frames over this many ms listed with their parts (default 30)\n"
                 "  --by-type the split frames' draw also by the objects' types (a glFinish before each object)\n"
                 "  --phase-before-draw with --paced: the update's parallel phase is waited for before the draw\n"
                 "            (its wait counted in the phase wait), not left running beside it\n"
                 "  --no-warm-up with --paced: without the Game's draw warm-up before the first frame\n");
}

} // namespace

int main(int argc, char** argv) {
    simrun::CourseOptions options;
    std::vector<simrun::CoursePoint> points;
    simrun::CoursePoint point;
    int frames = 120, threads = 7, onlyShader = -1;
    bool paced = false, byType = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        const bool hasValue = i + 1 < argc;
        if (a == "--point" && hasValue && simrun::parsePoint(argv[i + 1], point)) points.push_back(point), ++i;
        else if (a == "--level" && hasValue && simrun::parseNumber(argv[i + 1], 0, 4, v)) options.level = static_cast<int32_t>(v), ++i;
        else if (a == "--frames" && hasValue && simrun::parseNumber(argv[i + 1], 2, 100000, v)) frames = static_cast<int>(v), ++i;
        else if (a == "--threads" && hasValue && simrun::parseNumber(argv[i + 1], 1, 64, v)) threads = static_cast<int>(v), ++i;
        else if (a == "--shader" && hasValue && simrun::parseNumber(argv[i + 1], 0, 1, v)) onlyShader = static_cast<int>(v), ++i;
        else if (a == "--paced") paced = true;
        else if (a == "--by-type") byType = true;
        else if (a == "--phase-before-draw") phaseBeforeDraw = true;
        else if (a == "--no-warm-up") noWarmUp = true;
        else if (a == "--frame-log" && hasValue) frameLog = argv[++i];
        else if (a == "--slow" && hasValue && simrun::parseNumber(argv[i + 1], 1, 1000, v)) slowMs = static_cast<double>(v), ++i;
        else if (a == "--course" && hasValue && (!std::strcmp(argv[i + 1], "full") || !std::strcmp(argv[i + 1], "short")))
            options.shortCourse = !std::strcmp(argv[++i], "short");
        else if (a == "--route" && hasValue && (!std::strcmp(argv[i + 1], "upper") || !std::strcmp(argv[i + 1], "lower")))
            options.lowerRoute = !std::strcmp(argv[++i], "lower");
        else {
            usage();
            return 2;
        }
    }
    if (points.empty()) {
        usage();
        return 2;
    }

    if (paced && onlyShader < 0) onlyShader = 0;
    CPU_ZERO(&givenCpus);
    if (sched_getaffinity(0, sizeof givenCpus, &givenCpus) != 0) CPU_ZERO(&givenCpus);
    // Each point and setting in a process of its own: a fresh App, window and
    // GL state.
    int status = 0;
    for (const simrun::CoursePoint& p : points) {
        for (int shader = 0; shader <= 1; ++shader) {
            if (onlyShader >= 0 && shader != onlyShader) continue;
            std::fflush(stdout);
            const pid_t child = fork();
            if (child < 0) {
                std::perror("bench_course_draw: fork");
                return 1;
            }
            if (child == 0) {
                const int s = drawInProcess(options, p, shader, frames, threads, paced, byType);
                std::fflush(stdout);
                _exit(s);
            }
            int ws = 0;
            if (waitpid(child, &ws, 0) != child || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) status = 1;
        }
    }
    std::printf("\nload at the end %s\n", loadAverage().c_str());
    return status;
}
