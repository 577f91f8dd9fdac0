// The backgrounds of bobbing blocks (stage 4, stage04, ending, stage 5) under
// Xvfb in a play: pictures with "shader" 0 and 1, the standing GL state after
// every draw, and no glow resources while the gate is closed.
// Pictures: build/tests/screens_bg_<stage>_{lit,glow}.png.
#include <functional>

#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/stage5/background.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

TEST_F(BackgroundScreens, EachSceneGlowBackgroundShowsItsLitPassAndGlowsOnlyThroughTheGate) {
    ASSERT_NE(startPlay(), nullptr);
    IConfig* config = app->getConfig();
    const struct {
        const char* name;
        std::function<SceneGlowBackground*()> make;
        int settle;   // frames until faded in (stage 5: and its fog opened)
    } cases[] = {
        {"stage4", [] { return new stage4::Background(); }, 61},
        {"stage04", [] { return new stage04::Background(); }, 61},
        {"ending", [] { return new clear_demo::Background(); }, 61},
        {"stage5", [] { return new stage5::Background(); }, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneGlowBackground* bg = c.make();
        for (int i = 0; i < c.settle; ++i) frame();
        config->shader = false;
        config->simplebg = false;
        run(bg, 3, "shader 0");
        config->shader = true;
        config->simplebg = true;
        run(bg, 2, "simplebg 1");
        EXPECT_FALSE(bg->hasGlow()) << "no targets, programs or line textures with the gate closed";

        testing::internal::CaptureStderr();
        config->simplebg = false;
        run(bg, 10, "shader 1");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("no such uniform"), std::string::npos) << err;
        EXPECT_TRUE(bg->hasGlow());
        config->shader = false;
        drawOnce(bg, "shader 0");
        const Light lit = lightOf(shot(std::string("bg_") + c.name + "_lit"));
        config->shader = true;
        drawOnce(bg, "shader 1");
        const Light glow = lightOf(shot(std::string("bg_") + c.name + "_glow"));
        EXPECT_GT(lit.lit, 640 * 480 / 50) << "lit blocks show";
        EXPECT_GT(glow.blue, lit.blue + lit.blue / 10) << "the glow adds blue light";
        config->shader = false;
        getGame()->getThreadSpecificMethod()->destroy(nullptr, bg, 0);
        frame();
    }
    EXPECT_EQ(glErrors(), 0u);
}

} // namespace
} // namespace screenstest
