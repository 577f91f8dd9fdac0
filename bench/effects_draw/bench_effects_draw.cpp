// Draw benchmark: the destruction scene runs headless; every 50th frame its
// fragment batch and particle batches are drawn into a 640 x 480 window
// (untextured, no resource store) and the draw is timed to glFinish, in three
// parts: building the fragment vertices, submitting them, the particles.
//   bench_effects_draw [FRAMES] [--level L]   (default 1500 frames, the scene's level 4)
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/game.h"
#include "game/objects/fraction.h"
#include "game/objects/sparks.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {
template <class T>
void drawSet() {
    if (ParticleSet<T>* s = ParticleSet<T>::getCurrent()) s->draw();
}
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int frames = 1500, level = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            level = std::atoi(argv[++i]);
            if (level < 0 || level > 4) {
                std::fprintf(stderr, "bench_effects_draw: --level 0-4\n");
                return 2;
            }
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            frames = std::max(50, std::atoi(argv[i]));
        } else {
            std::fprintf(stderr, "usage: bench_effects_draw [FRAMES] [--level L]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) || glewInit() != GLEW_OK) {
        std::fprintf(stderr, "bench_effects_draw: no GL window: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("bench_effects_draw: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    {
        vek::Scheduler scheduler(8, false);
        GameStartRecord record;
        const simrun::NamedScene* scene = simrun::findScene("destruction");
        record.seed = 1;
        record.level = level >= 0 ? level : scene->options.level;
        std::printf("destruction scene at level %d\n", record.level);
        std::unique_ptr<Game> game(new Game(record));
        scene->spawn(*game);
        std::vector<double> times, builds, submits, particles;
        for (int f = 1; f <= frames; ++f) {
            game->update();
            game->waitParallelPhase();
            if (f % 50 != 0) continue;
            glViewport(0, 0, 640, 480);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-800, 800, -600, 600, -2000, 2000);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFinish();
            const auto t0 = std::chrono::steady_clock::now();
            Fraction::Drawer* d = static_cast<Fraction::Drawer*>(BatchDrawer<Fraction>::getCurrent());
            if (d) d->build();
            const double build = msSince(t0);
            const auto t1 = std::chrono::steady_clock::now();
            if (d) d->submit();
            glFinish();
            const double submit = msSince(t1);
            const auto t2 = std::chrono::steady_clock::now();
            drawSet<Explode>();
            drawSet<CubeExplode>();
            drawSet<Flash>();
            drawSet<RedRing>();
            glFinish();
            const double rest = msSince(t2);
            const double ms = msSince(t0);
            times.push_back(ms);
            builds.push_back(build);
            submits.push_back(submit);
            particles.push_back(rest);
            const size_t n = d ? d->members.size() : 0;
            std::printf("frame %d: %zu fragments, draw %.2f ms (build %.2f, submit %.2f, particles %.2f)\n", f, n, ms,
                        build, submit, rest);
            SDL_GL_SwapBuffers();
        }
        if (!times.empty())
            std::printf("median draw %.2f ms (build %.2f, submit %.2f, particles %.2f)\n", median(times), median(builds),
                        median(submits), median(particles));
        game->destroyAllObjects();
    }
    resetInputClient();
    SDL_Quit();
    return 0;
}
