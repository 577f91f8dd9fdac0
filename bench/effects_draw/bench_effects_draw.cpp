// Draw benchmark: the destruction scene runs headless; every 50th frame its
// fragment batch and particle batches are drawn into a 640 x 480 window
// (untextured, no resource store) and the draw is timed to glFinish, in three
// parts: building the fragment vertices, submitting them, the particles.
// --rings instead: the radial zoom's rings over a picture through an impact's
// fade (lifetime 100, brightness 1, 0.7 and 0.4), each frame timed to glFinish,
// all four rings against the rings that show.
//   bench_effects_draw [FRAMES] [--level L]   (default 1500 frames, the scene's level 4)
//   bench_effects_draw --rings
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
#include "game/objects/impact.h"
#include "game/objects/sparks.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {
// A kind whose set does not exist at the moment is skipped, so it adds next to nothing to the
// timed particle part.
template <class T>
void drawSet() {
    if (ParticleSet<T>* s = ParticleSet<T>::getCurrent()) s->draw();
}
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Takes its vector by value, so sorting leaves the caller's samples in frame order. With an even
// count it gives the upper of the two middle values: 30 samples give index 15, the 16th smallest.
// No samples give 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The rings' fill through a fade, drawn as ImpactBase::draw draws them.
void benchRings() {
    std::vector<unsigned char> picture(640 * 480 * 4);
    uint32_t x = 12345;
    // Noise from a linear congruential generator with a fixed start, so each run draws the same
    // picture. The 32-bit product wraps by design, and the top byte is kept because the low bits
    // of such a generator repeat after short periods.
    for (unsigned char& c : picture) c = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Needed as well as the magnifying filter: the default minifying filter expects mipmaps, and
    // with only level 0 loaded the texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glViewport(0, 0, 640, 480);
    glEnable(GL_BLEND);
    const vek::vector2 c0(0, 0), c1(640, 480), a(4, 6), b(6, 4);
    for (float brightness : {1.0f, 0.7f, 0.4f}) {
        double ms[2] = {0.0, 0.0};
        int rings[2] = {0, 0};
        // Side 0 draws from ring 1 on, side 1 from the first ring that shows; both go through the
        // same 101 ages, so their sums compare directly.
        for (int side = 0; side < 2; ++side)
            for (int age = 0; age <= 100; ++age) {
                // The cube makes the fade steep: at age 50 and brightness 0.7, alpha is 0.35 and
                // a3 about 0.043. At age 100 both are 0.
                const float alpha = (1.0f - static_cast<float>(age) / 100.0f) * brightness, a3 = alpha * alpha * alpha;
                const int first = side == 0 ? 1 : firstShownZoomRing(a3);
                glDisable(GL_TEXTURE_2D);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, copy);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                // Finishes the clear and the previous swap's leftovers before the clock starts, so
                // that they are not charged to the rings.
                glFinish();
                const auto t = std::chrono::steady_clock::now();
                if (first < 5) drawZoomRings(c0, c1, a, b, a3, first);
                glFinish();
                ms[side] += msSince(t);
                // Rings are numbered 1 to 4, so a first of 1 counts four and a first of 5 counts
                // none. Side 0 thus ends at 404 for each brightness.
                rings[side] += 5 - first;
                SDL_GL_SwapBuffers();
            }
        std::printf("brightness %.1f, 101 frames: all rings %d, %.2f ms; the rings that show %d, %.2f ms\n", brightness,
                    rings[0], ms[0], rings[1], ms[1]);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDeleteTextures(1, &copy);
}
} // namespace

int main(int argc, char** argv) {
    // A level of -1 means none was given, and the scene's own is used.
    int frames = 1500, level = -1;
    bool rings = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rings") == 0) {
            rings = true;
        } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            level = std::atoi(argv[++i]);
            if (level < 0 || level > 4) {
                std::fprintf(stderr, "bench_effects_draw: --level 0-4\n");
                return 2;
            }
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            // Raised to at least 50, as a shorter run would never reach a drawn frame.
            frames = std::max(50, std::atoi(argv[i]));
        } else {
            std::fprintf(stderr, "usage: bench_effects_draw [FRAMES] [--level L] | --rings\n");
            return 2;
        }
    }
    // The order matters: glewInit needs the current GL context that SDL_SetVideoMode creates, and
    // the first failure stops the chain.
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) || glewInit() != GLEW_OK) {
        std::fprintf(stderr, "bench_effects_draw: no GL window: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("bench_effects_draw: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    if (rings) {
        benchRings();
        SDL_Quit();
        return 0;
    }
    setInputClient(std::make_shared<InputClientLocal>("bench"));
    {
        // Declared before the game, so it is destroyed after it; the block ends both before the
        // input client is reset.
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
            // The batches are read only once the parallel phase is over, on drawn and undrawn
            // frames alike.
            game->waitParallelPhase();
            if (f % 50 != 0) continue;
            glViewport(0, 0, 640, 480);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // 1600 by 1200 units on 640 by 480 pixels is 0.4 pixels a unit both ways, so shapes
            // keep their proportions.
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
            // The cast is unchecked: it relies on the current fragment batch being a
            // Fraction::Drawer. A null pointer stays null and skips both steps.
            Fraction::Drawer* d = static_cast<Fraction::Drawer*>(BatchDrawer<Fraction>::getCurrent());
            if (d) d->build();
            // Taken without a glFinish, so this is the time until build returns; GL work still
            // pending then would fall to the submit part.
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
            // Measured from t0 rather than summed, so it also holds the small gaps between the
            // parts.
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
        // Each median is taken on its own and may come from a different frame, so the parts need
        // not add up to the median draw.
        if (!times.empty())
            std::printf("median draw %.2f ms (build %.2f, submit %.2f, particles %.2f)\n", median(times), median(builds),
                        median(submits), median(particles));
        game->destroyAllObjects();
    }
    resetInputClient();
    SDL_Quit();
    return 0;
}
