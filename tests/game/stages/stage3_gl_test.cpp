// Stage 3 in a play drawn by the App under Xvfb: one shot of each of its
// four scenes ("screens_stage3_scene*.png").
#include "game/stages/stage3/scenes.h"
#include "tests/game/stages/stage_screens.h"

namespace screenstest {
namespace {

TEST_F(StageScreens, EachSceneOfStage3OnScreen) {
    useStage([](int32_t position) -> GameObject* { return position == 1 ? strivalon::stage3::createStage() : nullptr; });
    ASSERT_NE(startPlay(), nullptr);
    // The ring with the layer half turned, the second chunk's pillars and
    // arrows, the fighter hatches of the last chunk, the rush hatches.
    shootScenes({{1, 1700, "stage3_scene1"}, {2, 1560, "stage3_scene2"}, {3, 2700, "stage3_scene3"},
                 {4, 1900, "stage3_scene4"}});
}

} // namespace
} // namespace screenstest
