// Draw benchmark: the destruction scene runs headless; every 50th frame its
// fragment batch and particle batches are drawn into a 640 x 480 window
// (untextured, no resource store) and the draw is timed to glFinish.
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(50, std::atoi(argv[1])) : 1500;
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
        record.level = scene->options.level;
        std::unique_ptr<Game> game(new Game(record));
        scene->spawn(*game);
        std::vector<double> times;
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
            if (BatchDrawer<Fraction>* d = BatchDrawer<Fraction>::getCurrent()) d->draw();
            drawSet<Explode>();
            drawSet<CubeExplode>();
            drawSet<Flash>();
            drawSet<RedRing>();
            glFinish();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            times.push_back(ms);
            const size_t n = BatchDrawer<Fraction>::getCurrent() ? BatchDrawer<Fraction>::getCurrent()->members.size() : 0;
            std::printf("frame %d: %zu fragments, draw %.2f ms\n", f, n, ms);
            SDL_GL_SwapBuffers();
        }
        std::sort(times.begin(), times.end());
        if (!times.empty()) std::printf("median draw %.2f ms\n", times[times.size() / 2]);
        game->destroyAllObjects();
    }
    resetInputClient();
    SDL_Quit();
    return 0;
}
