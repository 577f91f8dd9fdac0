// Draw benchmark of the backgrounds: the game program's App in a scratch run
// directory (the built resource tree, no cabinet), a Game without stages, and
// each background (title, stage 1, 2, 3, 4, 5, stage02, stage04, ending) updated
// and drawn alone into the 640 x 480 window, then stage 2's lit-ground renderer
// with 20 grounds, timed to glFinish, with "shader" 0 and then 1.
// Usage: bench_backgrounds_draw [FRAMES] (default 200, the first 20 not timed).
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/screens/title_background.h"
#include "bench/common/bench_common.h"
#include "game/frame/app/app.h"
#include "game/frame/app/startup.h"
#include "game/frame/config/config.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/objects/box.h"
#include "game/objects/lit_ground.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/stage5/background.h"
#include "platform/datadir/datadir.h"
#include "tests/support/gl/standing_state.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// Times each background by handing an update callback and a draw callback to one shared loop,
// which keeps only the draw on the clock and returns the median. Objects are built one after
// another inside a single live Game, measured, then destroyed before the next is made, so a figure
// covers one subject at a time. The shader setting is changed before a pass builds anything, and
// the Game must be gone before the App is released.
GameObject* noStage(int32_t) { return nullptr; }

// A flat box in front of the view, registered with the lit-ground renderer.
struct FlatGround : Box<HavePosition<IEffect>>, stage2::ILightDirection {
    // Needs a live Game, because the constructor registers the object there as well as with the
    // renderer. The box reaches 20, 15 and 60 units either side of its position, so it is 40 wide.
    FlatGround(float x, int kind) {
        setPosition(vek::vector4(x, -150, 0, 1));
        setBox(vek::Box(vek::vector4(20, 15, 60, 1), vek::vector4(-20, -15, -60, 1)));
        setLightDirection(kind);
        getGame()->addObject(this);
        stage2::LightGroundDrawer::add(this);
    }
    float getDrawPriority() override { return -1.0f; }
};

// Median draw time in ms over the timed frames.
double timeDraws(int frames, const std::function<void()>& update, const std::function<void()>& draw) {
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        update();
        setStandingState();
        // Drains GL work left from the update and the previous swap, so that it is not charged to
        // this draw.
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // With 200 frames, 180 times are kept and the result is the one at index 90 after sorting,
        // the upper of the two middle values.
        if (f >= 20) times.push_back(ms);
        SDL_GL_SwapBuffers();
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The floor of 40 leaves at least 20 timed frames after the warm-up; text that is not a number
    // parses as 0 and also gives 40.
    const int frames = argc > 1 ? std::max(40, std::atoi(argv[1])) : 200;
    // The scratch directory links to this path, so a relative one would be resolved from there and
    // not from the starting directory.
    const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
    App* app = bench::openScratchApp("bench_backgrounds_draw", resource.c_str(), 2);
    if (!app) return 1;
    const std::string dir = std::filesystem::current_path().string();  // the scratch run directory
    std::printf("bench_backgrounds_draw: %s, %s, %d frames\n", glGetString(GL_RENDERER), glGetString(GL_VERSION), frames);
    courseStageFactory() = noStage;
    IConfig* config = app->getConfig();
    {
        std::unique_ptr<Game> game(new Game(GameStartRecord()));
        // Waiting for the parallel phase here keeps the update's task work from overlapping the
        // timed draw.
        auto play = [&game] {
            game->update();
            game->waitParallelPhase();
        };
        const struct {
            const char* name;
            // A factory and not an instance, so each background is constructed at its turn, under
            // the shader setting of that pass.
            std::function<BackgroundBase*()> make;
        } stages[] = {
            {"stage1", [] { return new stage1::Background(); }},
            {"stage2", [] { return new stage2::Background(); }},
            {"stage3", [] { return new stage3::Background(); }},
            {"stage4", [] { return new stage4::Background(); }},
            {"stage5", [] { return new stage5::Background(); }},
            {"stage02", [] { return new stage02::Background(); }},
            {"stage04", [] { return new stage04::Background(); }},
            {"ending", [] { return new clear_demo::Background(); }},
        };
        for (int shader = 0; shader <= 1; ++shader) {
            config->shader = shader != 0;
            {
                // Owned here and updated directly, without the Game's update or camera, hence the
                // default camera applied in its draw.
                std::unique_ptr<title::Background> t(title::createBackground());
                const double ms = timeDraws(frames, [&t] { t->update(); }, [&t] {
                    vek::PerspectiveCamera c;
                    c.apply();
                    t->draw();
                });
                std::printf("title   shader=%d: median draw %.2f ms\n", shader, ms);
            }
            for (const auto& s : stages) {
                BackgroundBase* bg = s.make();
                const double ms = timeDraws(frames, play, [&game, bg] {
                    game->getCamera()->apply();
                    bg->draw();
                });
                std::printf("%-7s shader=%d: median draw %.2f ms\n", s.name, shader, ms);
                // The Game disposes of the background, so the pointer must not be used after this;
                // one more update runs before the next is built.
                game->getThreadSpecificMethod()->destroy(nullptr, bg, 0);
                play();
            }
            {
                std::vector<FlatGround*> grounds;
                // Centres run from -400 to 360 in steps of 40, the width of a box, so neighbours
                // meet edge to edge. The light kinds cycle 0 to 3, five grounds each.
                for (int i = 0; i < 20; ++i) grounds.push_back(new FlatGround(-400.0f + 40.0f * i, i % 4));
                const double ms = timeDraws(frames, play, [&game] {
                    game->getCamera()->apply();
                    // One call draws the whole set, since the grounds added themselves to the
                    // renderer when constructed.
                    stage2::LightGroundDrawer::current()->draw();
                });
                std::printf("grounds shader=%d: median draw %.2f ms\n", shader, ms);
                for (FlatGround* g : grounds) game->getThreadSpecificMethod()->destroy(nullptr, g, 0);
                for (int i = 0; i < 3; ++i) play();
            }
        }
        game->destroyAllObjects();
    }
    app->release();
    std::error_code ec;
    // With the error code overload, a failed removal is ignored and does not throw or change the
    // exit status.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
