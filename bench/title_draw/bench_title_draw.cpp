// Cost of the title screen: the game program's App in a scratch run directory
// run to the title (the attract demo held back), then frames drawn back to
// back as the game draws them. Per frame: the process's processor time (all
// threads, Mesa's included) and the wall time of the whole frame, of the root
// view with the title panel hidden (the clear, the 2D layers and the swap),
// and of the 3D background alone to glFinish; the background's samples that
// pass the depth test and the screen pixels it lights.
// Usage: bench_title_draw [FRAMES] (default 300, the first 30 not timed).
//   DISPLAY=:122 LIBGL_ALWAYS_SOFTWARE=1 taskset -c 7-14 build/bin/bench_title_draw
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include "arcade/frontend/screens/title_background.h"
#include "bench/common/bench_common.h"
#include "game/frame/app/app.h"
#include "game/frame/screens/panels.h"
#include "arcade/io/cabinet_io_link.h"
#include "kgui/view.h"

using namespace strivalon;

namespace {

double processMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Voluntary switches of Mesa's rasteriser threads so far.
long rasteriserSwitches() {
    long n = 0;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
        std::FILE* f = std::fopen((t.path() / "comm").c_str(), "r");
        char comm[64] = "";
        if (f) {
            if (!std::fgets(comm, sizeof comm, f)) comm[0] = 0;
            std::fclose(f);
        }
        if (std::strncmp(comm, "llvmpipe", 8) != 0) continue;
        f = std::fopen((t.path() / "status").c_str(), "r");
        if (!f) continue;
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) n += std::atol(line + 24);
        std::fclose(f);
    }
    return n;
}

struct Figure {
    double cpu, wall, switches;
};

// Medians over the timed frames.
Figure timeFrames(int frames, const std::function<void()>& frame) {
    std::vector<double> cpu, wall;
    const long switches = rasteriserSwitches();
    for (int f = 0; f < frames; ++f) {
        const double c0 = processMs(), w0 = wallMs();
        frame();
        const double c1 = processMs(), w1 = wallMs();
        if (f >= 30) {
            cpu.push_back(c1 - c0);
            wall.push_back(w1 - w0);
        }
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    if (cpu.empty()) return {0, 0, 0};
    return {cpu[cpu.size() / 2], wall[wall.size() / 2], static_cast<double>(rasteriserSwitches() - switches) / frames};
}

void print(const char* what, const Figure& f) {
    std::printf("%-32s cpu %6.2f ms  wall %6.2f ms  (%4.1f %% of a core at 60 Hz)  rasteriser sleeps %.1f\n", what,
                f.cpu, f.wall, f.cpu * 6.0, f.switches);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 300;
    const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
    App* app = bench::openScratchApp("bench_title_draw", resource.c_str(), 1, true);
    if (!app) return 1;
    GetCabinetIOLink().Open();  // the desk's cabinet, as the program boots
    const std::string dir = std::filesystem::current_path().string();
    std::printf("bench_title_draw: %s, %s, %d frames; load %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION),
                frames, bench::loadAverage().c_str());
    attractDemoBroken = true;  // the title stays
    for (int i = 0; i < 5000 && !TitlePanel::current(); ++i) {
        app->update();
        app->draw();
    }
    TitlePanel* title = TitlePanel::current();
    if (!title || !title->getBackground()) {
        std::fprintf(stderr, "bench_title_draw: no title\n");
        return 1;
    }
    print("title frame", timeFrames(frames, [app] {
              app->update();
              app->draw();
          }));
    title->setVisible(false);
    print("frame without the panel", timeFrames(frames, [app] {
              app->update();
              app->draw();
          }));
    for (kgui::Window* w : kgui::View::getRoot()->getChildren()) {
        if (!w->isVisible()) continue;
        w->setVisible(false);
        const Figure f = timeFrames(frames, [app] {
            app->update();
            app->draw();
        });
        w->setVisible(true);
        print(("  without " + std::string(typeid(*w).name())).c_str(), f);
    }
    print("clear and swap", timeFrames(frames, [] {
              glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
              SDL_GL_SwapBuffers();
          }));
    print("swap", timeFrames(frames, [] { SDL_GL_SwapBuffers(); }));
    print("clear to glFinish", timeFrames(frames, [] {
              glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
              glFinish();
          }));
    print("update", timeFrames(frames, [app] { app->update(); }));
    title->setVisible(true);

    // The background alone, as the panel draws it.
    title::Background* bg = const_cast<title::Background*>(title->getBackground());
    GLuint query = 0;
    glGenQueries(1, &query);
    for (bool skipping : {false, true}) {
        bg->setSkipping(skipping);
        std::vector<double> passed, skipped;
        print(skipping ? "background, hidden left out" : "background, every block", timeFrames(frames, [&] {
                  bg->update();
                  glFinish();
                  glBeginQuery(GL_SAMPLES_PASSED, query);
                  title::drawBackground3D(*bg, *title, 0.8f);
                  glEndQuery(GL_SAMPLES_PASSED);
                  glFinish();
                  GLuint n = 0;
                  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
                  passed.push_back(n);
                  skipped.push_back(bg->skipped());
                  SDL_GL_SwapBuffers();
              }));
        std::sort(passed.begin(), passed.end());
        std::sort(skipped.begin(), skipped.end());
        std::printf("  samples passing the depth test: median %.0f; blocks left out: median %.0f of %zu\n",
                    passed[passed.size() / 2], skipped[skipped.size() / 2], bg->blocks().size());
    }
    // The blocks' matrices by matrix calls and from the program's slots, in
    // turns of 30 frames, processor time a frame.
    {
        std::vector<double> cpu[2];
        for (int turn = 0; turn < 2 * std::max(2, frames / 30); ++turn) {
            const int slotted = turn % 2;
            bg->setSlotted(slotted != 0);
            for (int f = 0; f < 30; ++f) {
                const double c0 = processMs();
                bg->update();
                title::drawBackground3D(*bg, *title, 0.8f);
                glFinish();
                if (f >= 5) cpu[slotted].push_back(processMs() - c0);
                SDL_GL_SwapBuffers();
            }
        }
        for (std::vector<double>& v : cpu) std::sort(v.begin(), v.end());
        std::printf("background by matrix calls      cpu %6.2f ms\nbackground from slots           cpu %6.2f ms (%s)\n",
                    cpu[0][cpu[0].size() / 2], cpu[1][cpu[1].size() / 2], bg->slotted() ? "slotted" : "no slots");
    }
    // Not timed: the fragments the blocks give (depth test always passing)
    // against the pixels they light.
    {
        std::vector<double> rasterised, lit;
        std::vector<float> depth(640 * 480);
        for (int f = 0; f < 60; ++f) {
            bg->update();
            title::drawBackground3D(*bg, *title, 0.8f);
            glReadPixels(0, 0, 640, 480, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
            lit.push_back(static_cast<double>(std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1; })));
            glDepthFunc(GL_ALWAYS);
            glBeginQuery(GL_SAMPLES_PASSED, query);
            title::drawBackground3D(*bg, *title, 0.8f);
            glEndQuery(GL_SAMPLES_PASSED);
            glDepthFunc(GL_LESS);
            GLuint n = 0;
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
            rasterised.push_back(n);
        }
        std::sort(rasterised.begin(), rasterised.end());
        std::sort(lit.begin(), lit.end());
        std::printf("  fragments rasterised: median %.0f; pixels lit: median %.0f\n", rasterised[30], lit[30]);
    }
    glDeleteQueries(1, &query);
    app->release();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
