// Logic's screen projections: the same with and without a window, whatever
// the frame's drawing leaves in the matrices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/frame/play/game.h"
#include "tests/game/frame/play/testobjects.h"
#include "tests/support/gl/gl_context.h"
#include "vek/glstate.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// Screen positions three objects' updates see over 20 frames; with `drawn`
// each frame is drawn and a 2D overlay is set up afterwards, as the GUI does.
std::vector<vek::vector2> run(bool drawn) {
    vek::Scheduler scheduler(2, false);
    std::vector<vek::vector2> seen;
    {
        Game game{GameStartRecord()};
        game.setCameraRange(200, 100, -200, -100);
        for (const vek::vector4& p : {vek::vector4(100, -50, 0, 1), vek::vector4(-300, 200, -40, 1),
                                      vek::vector4(0, 0, 100, 1)}) {
            test::Thing* t = new test::Thing;
            t->pos = p;
            t->onUpdateHook = [&seen](test::Thing& self) { seen.push_back(projectToScreen(self.pos)); };
        }
        for (int f = 0; f < 20; ++f) {
            game.update();
            if (drawn) {
                game.draw();
                vek::loadMatrix(GL_PROJECTION, vek::orthoMatrix(0, 640, 480, 0, -1, 1));
                vek::loadMatrix(GL_MODELVIEW, vek::matrix44());
            }
        }
        game.destroyAllObjects();
    }
    return seen;
}

TEST(LogicProjection, SameWithAndWithoutAWindow) {
    ASSERT_FALSE(vek::hasGLContext());
    const std::vector<vek::vector2> headless = run(false);
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    vek::setViewport(0, 0, 640, 480);
    const std::vector<vek::vector2> windowed = run(true);
    ASSERT_EQ(windowed.size(), headless.size());
    ASSERT_EQ(headless.size(), 60u);
    for (size_t i = 0; i < headless.size(); ++i) {
        EXPECT_NEAR(windowed[i].x, headless[i].x, 1e-3f) << i;
        EXPECT_NEAR(windowed[i].y, headless[i].y, 1e-3f) << i;
    }
}

} // namespace
