// Stage 2 in a play drawn by the App under Xvfb, the glow on: shots of its
// scenes with their lit grounds ("screens_stage2_scene*.png").
#include <cstdio>
#include <string>

#include "game/frame/play/course.h"
#include "game/objects/lit_ground.h"
#include "game/stages/stage2/scenes.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

class Stage2Screens : public ShipScreens {
protected:
    void SetUp() override {
        ShipScreens::SetUp();
        saved = courseStageFactory();
        courseStageFactory() = [](int32_t position) -> GameObject* {
            return position == 1 ? strivalon::stage2::createStage() : nullptr;
        };
    }
    void TearDown() override {
        courseStageFactory() = saved;
        ShipScreens::TearDown();
    }
    CourseStageFactory saved = nullptr;
};

TEST_F(Stage2Screens, EachSceneOnScreenWithItsGlowingGrounds) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    app->getConfig()->shader = true;
    StageBase* stage = static_cast<StageBase*>(game->getStageObject());
    ASSERT_NE(stage, nullptr);
    // The resting ground among the blocks; the first grids of phase 2; the
    // walls of phase 7's descent; the hatches and turtles of phase 9.
    const struct {
        int32_t scene, frame;
    } shots[] = {{1, 400}, {2, 830}, {2, 4400}, {2, 7300}};
    int n = 0;
    for (const auto& s : shots) {
        bool there = false;
        for (int i = 0; i < 20000 && !there; ++i) {
            if (Player* p = dynamic_cast<Player*>(game->getPlayer(0))) p->setInvincible(100);
            SceneBase* scene = stage->getCurrentScene();
            there = stage->getSceneCount() == s.scene && scene && scene->getSceneFrame() == s.frame;
            frame(there);
        }
        ASSERT_TRUE(there) << "scene " << s.scene << " frame " << s.frame;
        game->waitParallelPhase();
        const std::string name = "stage2_scene" + std::to_string(s.scene) + "_" + std::to_string(++n);
        screenshot(name);
        const Light l = lightOf(grabBackBuffer());
        EXPECT_EQ(glErrors(), 0u) << name;
        EXPECT_GT(l.lit, 640 * 480 / 50) << name;
        stage2::LightGroundDrawer* drawer = stage2::LightGroundDrawer::current();
        ASSERT_NE(drawer, nullptr) << name;
        EXPECT_FALSE(drawer->grounds.empty()) << name;
        EXPECT_TRUE(drawer->hasGlow()) << name;
    }
}

} // namespace
} // namespace screenstest
