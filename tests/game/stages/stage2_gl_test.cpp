// Stage 2 in a play drawn by the App under Xvfb, the glow on: shots of its
// scenes with their lit grounds ("screens_stage2_*.png").
#include "game/objects/lit_ground.h"
#include "game/stages/stage2/scenes.h"
#include "tests/game/stages/stage_screens.h"

namespace screenstest {
namespace {

TEST_F(StageScreens, EachSceneOfStage2OnScreenWithItsGlowingGrounds) {
    useStage([](int32_t position) -> GameObject* { return position == 1 ? strivalon::stage2::createStage() : nullptr; });
    ASSERT_NE(startPlay(), nullptr);
    app->getConfig()->shader = true;
    // The resting ground among the blocks; the first grids of phase 2; the
    // walls of phase 7's descent; the hatches and turtles of phase 9.
    shootScenes({{1, 400, "stage2_scene1"}, {2, 830, "stage2_phase2"}, {2, 4400, "stage2_phase7"},
                 {2, 7300, "stage2_phase9"}},
                [](const std::string& name) {
                    stage2::LightGroundDrawer* drawer = stage2::LightGroundDrawer::current();
                    ASSERT_NE(drawer, nullptr) << name;
                    EXPECT_FALSE(drawer->grounds.empty()) << name;
                    EXPECT_TRUE(drawer->hasGlow()) << name;
                });
}

} // namespace
} // namespace screenstest
