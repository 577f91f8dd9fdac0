// The stage backgrounds drawn under Xvfb in a play: a picture with "shader" 0
// (the lit pass) and one with 1 (the glow added), the standing GL state after
// every draw, and no glow resources while the gate is closed. Pictures:
// build/tests/screens_bg_<stage>_{lit,glow}.png.
#include <string>

#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/course_stage.h"
#include "tests/game/frame/screens/shots.h"
#include "tests/support/gl/standing_state.h"

namespace strivalon {
namespace stage1 {
extern BackgroundBase* background;
}
} // namespace strivalon

namespace screenstest {
namespace {

class BackgroundScreens : public ShipScreens {
protected:
    void SetUp() override {
        installCourseStages();
        ShipScreens::SetUp();
    }

    // The background drawn alone in the Game's view over black.
    void drawOnce(BackgroundBase* bg, const std::string& what) {
        setStandingState();
        game->getCamera()->apply();
        vek::matrix44 mv, pr;
        glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
        glGetFloatv(GL_PROJECTION_MATRIX, pr.data());
        glErrors();
        bg->draw();
        EXPECT_EQ(standingStateFaults(mv, pr), "") << what;
    }
    // `frames` frames of the play, each with the background drawn.
    void run(BackgroundBase* bg, int frames, const std::string& what) {
        for (int n = 0; n < frames; ++n) {
            frame();
            game->waitParallelPhase();
            drawOnce(bg, what);
        }
    }
    vek::Bitmap shot(const std::string& name) {
        vek::Bitmap b = grabBackBuffer();
        b.save(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_" + name + ".png");
        return b;
    }
};

struct Light {
    long lit = 0, blue = 0, total = 0;
};
Light lightOf(const vek::Bitmap& b) {
    Light l;
    for (uint32_t y = 0; y < b.getHeight(); ++y)
        for (uint32_t x = 0; x < b.getWidth(); ++x) {
            const vek::Pixel& p = b(x, y);
            l.lit += p.r + p.g + p.b > 30;
            l.blue += p.b;
            l.total += p.r + p.g + p.b;
        }
    return l;
}

TEST_F(BackgroundScreens, EachBackgroundShowsItsLitPassAndGlowsOnlyThroughTheGate) {
    ASSERT_NE(startPlay(), nullptr);
    ASSERT_NE(dynamic_cast<stage1::Background*>(stage1::background), nullptr) << "stage 1 builds its own background";
    IConfig* config = app->getConfig();

    // In the Game's own draw the slabs show behind the play (black while faded)
    for (int i = 0; i < 61; ++i) frame();
    game->waitParallelPhase();
    BackgroundBase* first = stage1::background;
    ASSERT_EQ(first->fade, 0.0f);
    screenshot("bg_play_stage1");
    const Light play = lightOf(grabBackBuffer());
    first->fade = 1.0f;
    app->draw();
    const Light faded = lightOf(grabBackBuffer());
    first->fade = 0.0f;
    EXPECT_GT(play.lit, faded.lit + 640 * 480 / 50);

    const struct {
        const char* name;
        LitBlocksBackground* bg;
    } cases[] = {
        {"stage1", static_cast<LitBlocksBackground*>(stage1::background)},
        {"stage3", new stage3::Background()},
        {"stage02", new stage02::Background()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 61; ++i) frame();   // faded in
        config->shader = false;
        config->simplebg = false;
        run(c.bg, 3, "shader 0");
        config->shader = true;
        config->simplebg = true;
        run(c.bg, 2, "simplebg 1");
        EXPECT_FALSE(c.bg->hasGlow()) << "no targets, programs or line textures with the gate closed";
        EXPECT_TRUE(c.bg->glow().textures().empty());

        // past every line texture's start delay; then one frame without and with the glow
        testing::internal::CaptureStderr();
        config->simplebg = false;
        run(c.bg, 110, "shader 1");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("no such uniform"), std::string::npos) << err;
        EXPECT_TRUE(c.bg->hasGlow());
        EXPECT_EQ(c.bg->glow().textures().size(), 5u);
        config->shader = false;
        drawOnce(c.bg, "shader 0");
        const Light lit = lightOf(shot(std::string("bg_") + c.name + "_lit"));
        config->shader = true;
        drawOnce(c.bg, "shader 1");
        const Light glow = lightOf(shot(std::string("bg_") + c.name + "_glow"));
        EXPECT_GT(lit.lit, 640 * 480 / 50) << "lit blocks show";
        EXPECT_GT(glow.blue, lit.blue + lit.blue / 10) << "the glow adds blue light";
        config->shader = false;
    }
}

} // namespace
} // namespace screenstest
