// The stage backgrounds drawn under Xvfb in a play: a picture with "shader" 0
// (the lit pass) and one with 1 (the glow added), the standing GL state after
// every draw, and no glow resources while the gate is closed. Pictures:
// build/tests/screens_bg_<stage>_{lit,glow}.png.
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

// Pixels the glow's lines make bluer, at the least (a two-hundredth of the screen).
const long kGlowPixels = 640 * 480 / 200;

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
        const vek::Bitmap litShot = shot(std::string("bg_") + c.name + "_lit");
        const Light lit = lightOf(litShot);
        config->shader = true;
        drawOnce(c.bg, "shader 1");
        const vek::Bitmap glowShot = shot(std::string("bg_") + c.name + "_glow");
        EXPECT_GT(lit.lit, 640 * 480 / 50) << "lit blocks show";
        // The glow's light is where its lines run. The slabs and the lines are
        // cosmetic draws seeded from the clock: the picture's total light
        // differs from run to run, the lines' own pixels show in every one.
        EXPECT_GT(bluerPixels(litShot, glowShot, 16), kGlowPixels) << "the glow adds blue light";
        config->shader = false;
    }

    // stage 1 glows in the Game's own draw too (which then draws into its back buffer)
    for (const auto& c : cases)
        if (c.bg != first) getGame()->getThreadSpecificMethod()->destroy(nullptr, c.bg, 0);
    config->shader = true;
    for (int i = 0; i < 5; ++i) frame(true);
    config->shader = false;
    app->draw();
    const vek::Bitmap plain = grabBackBuffer();
    config->shader = true;
    screenshot("bg_play_stage1_glow");
    EXPECT_GT(bluerPixels(plain, grabBackBuffer(), 16), kGlowPixels);
    EXPECT_EQ(glErrors(), 0u);
    config->shader = false;
}

} // namespace
} // namespace screenstest
