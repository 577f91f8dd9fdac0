// Stage 4 in a play drawn by the App under Xvfb: one shot of each of its
// four scenes ("screens_stage4_scene*.png").
#include <cstdio>
#include <string>

#include "game/frame/play/course.h"
#include "game/stages/stage4/scenes.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {


class Stage4Screens : public ShipScreens {
protected:
    void SetUp() override {
        ShipScreens::SetUp();
        saved = courseStageFactory();
        courseStageFactory() = [](int32_t position) -> GameObject* {
            return position == 1 ? strivalon::stage4::createStage() : nullptr;
        };
    }
    void TearDown() override {
        courseStageFactory() = saved;
        ShipScreens::TearDown();
    }
    CourseStageFactory saved = nullptr;
};

TEST_F(Stage4Screens, EachSceneOnScreen) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    StageBase* stage = static_cast<StageBase*>(game->getStageObject());
    ASSERT_NE(stage, nullptr);
    // The fighter hatches of the gate, the first elevator and shutters, the
    // descent past the second layout, the falling blocks and the side ships.
    const struct {
        int32_t scene, frame;
    } shots[] = {{1, 900}, {2, 1200}, {3, 4200}, {4, 600}};
    for (const auto& s : shots) {
        bool there = false;
        for (int i = 0; i < 20000 && !there; ++i) {
            if (Player* p = dynamic_cast<Player*>(game->getPlayer(0))) p->setInvincible(100);
            SceneBase* scene = stage->getCurrentScene();
            there = stage->getSceneCount() == s.scene && scene && scene->getSceneFrame() == s.frame;
            frame(there);
        }
        ASSERT_TRUE(there) << "scene " << s.scene;
        game->waitParallelPhase();
        const std::string name = "stage4_scene" + std::to_string(s.scene);
        screenshot(name);
        const Light l = lightOf(grabBackBuffer());
        EXPECT_EQ(glErrors(), 0u) << name;
        EXPECT_GT(l.lit, 640 * 480 / 50) << name;
    }
}

} // namespace
} // namespace screenstest
