// stage04 in a play drawn by the App under Xvfb: one picture of each scene of
// both routes ("screens_stage04_<route>_scene<N>.png"), the route chosen by
// where the ship is held up to Scene1's frame 900.
#include <string>

#include "game/stages/spawn_kit.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

GameObject* stage04First(int32_t position) { return position == 1 ? stage04::createStage() : nullptr; }

class Stage04Screens : public BackgroundScreens {
protected:
    void SetUp() override {
        BackgroundScreens::SetUp();
        courseStageFactory() = stage04First;
    }

    // Pictures at the given scene frames of scenes 1 to 5 (index 1 to 5).
    void playRoute(const std::string& route, float y, const int32_t (&at)[6]) {
        Player* ship = startPlay();
        ASSERT_NE(ship, nullptr);
        StageBase* stage = static_cast<StageBase*>(game->getStageObject());
        ASSERT_NE(stage, nullptr);
        long last = -1;
        for (int32_t scene = 1; scene <= 5; ++scene) {
            SCOPED_TRACE(scene);
            for (int i = 0; i < 12000; ++i) {
                ship->setInvincible(100);
                SceneBase* s = stage->getCurrentScene();
                if (stage->getSceneCount() == 1 && (!s || s->getSceneFrame() <= 900))
                    ship->setPosition(vek::vector4(-200.0f, y, 0.0f, 1.0f));
                frame();
                s = stage->getCurrentScene();
                if (stage->getSceneCount() == scene && s && s->getSceneFrame() == at[scene]) break;
            }
            game->waitParallelPhase();
            ASSERT_EQ(stage->getSceneCount(), scene);
            app->draw();
            const Light l = lightOf(shot("stage04_" + route + "_scene" + std::to_string(scene)));
            EXPECT_EQ(glErrors(), 0u);
            EXPECT_GT(l.lit, 640 * 480 / 20) << "the background and what the scene made";
            EXPECT_NE(l.total, last);
            last = l.total;
        }
    }
};

TEST_F(Stage04Screens, UpperRoute) { playRoute("upper", 120.0f, {0, 1200, 300, 800, 400, 600}); }

TEST_F(Stage04Screens, LowerRoute) { playRoute("lower", -120.0f, {0, 1200, 200, 500, 300, 600}); }

} // namespace
} // namespace screenstest
