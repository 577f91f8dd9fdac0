// Stage 2 under Xvfb in a play: its cubes, and its lit grounds drawn by their
// renderer once a frame in the Game's draw, once more for the glow when the
// gate is open. In a process of its own: the resource store keeps its
// shaders for the process, and they belong to the first test's GL context.
// Pictures: build/tests/screens_bg_stage2_{cubes,lit,glow}.png.
#include "game/objects/box.h"
#include "game/objects/lit_ground.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

// A flat lit box that counts its draws.
struct CountedGround : Box<HavePosition<IEffect>>, stage2::ILightDirection {
    CountedGround(const vek::vector4& p, int kind) {
        setPosition(p);
        setBox(vek::Box(vek::vector4(60, 15, 60, 1), vek::vector4(-60, -15, -60, 1)));
        setLightDirection(kind);
        getGame()->addObject(this);
        stage2::LightGroundDrawer::add(this);
    }
    float getDrawPriority() override { return -1.0f; }
    void draw() override {
        ++draws;
        Box<HavePosition<IEffect>>::draw();
    }
    int draws = 0;
};

TEST_F(BackgroundScreens, Stage2LitGroundsAreDrawnOnceAFrameAndOnceMoreForTheirGlow) {
    ASSERT_NE(startPlay(), nullptr);
    IConfig* config = app->getConfig();
    stage2::Background* bg = new stage2::Background();
    for (int i = 0; i < 61; ++i) frame();
    config->shader = true;
    run(bg, 3, "stage 2 has no glow of its own");
    config->shader = false;
    drawOnce(bg, "shader 0");
    EXPECT_GT(lightOf(shot("bg_stage2_cubes")).lit, 640 * 480 / 50) << "lit cubes show";

    const vek::vector4 t = game->getCamera()->getTarget();
    std::vector<CountedGround*> grounds;
    for (int k = 0; k < 5; ++k) grounds.push_back(new CountedGround(offset(t, -240.0f + 120.0f * k, -150), k));
    stage2::LightGroundDrawer* drawer = stage2::LightGroundDrawer::current();
    ASSERT_NE(drawer, nullptr);
    const struct {
        bool shader;
        int perFrame;
        const char* picture;
    } cases[] = {{false, 1, "bg_stage2_lit"}, {true, 2, "bg_stage2_glow"}};
    Light light[2];
    app->draw();   // the panel's first draw, with its warm-up's draws
    for (int n = 0; n < 2; ++n) {
        const auto& c = cases[n];
        config->shader = c.shader;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 4; ++i) {
            std::vector<int> before;
            for (CountedGround* g : grounds) before.push_back(g->draws);
            frame(true);
            for (size_t g = 0; g < grounds.size(); ++g) EXPECT_EQ(grounds[g]->draws - before[g], c.perFrame) << c.picture;
        }
        drawOnce(drawer, c.picture);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("no such uniform"), std::string::npos) << err;
        EXPECT_EQ(drawer->hasGlow(), c.shader);
        screenshot(c.picture);
        light[n] = lightOf(grabBackBuffer());
    }
    EXPECT_GT(light[1].blue, light[0].blue + light[0].blue / 20) << "the grounds glow";
    EXPECT_EQ(glErrors(), 0u);
    config->shader = false;
}

} // namespace
} // namespace screenstest
