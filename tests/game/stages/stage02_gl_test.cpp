// stage02 in a play drawn by the App under Xvfb: one picture of each scripted
// scene with its terrain and enemies over the background
// ("screens_stage02_scene<N>.png").
#include <string>
#include <vector>

#include "game/stages/spawn_kit.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

GameObject* stage02First(int32_t position) { return position == 1 ? stage02::createStage() : nullptr; }

// The kit's terrain and enemies of the running play, newest last.
std::vector<std::pair<GameObject*, int32_t>>& made() {
    static std::vector<std::pair<GameObject*, int32_t>> v;
    return v;
}

class Stage02Screens : public BackgroundScreens {
protected:
    void SetUp() override {
        BackgroundScreens::SetUp();
        courseStageFactory() = stage02First;
        made().clear();
        seam::spawnRecorder = [](const char*, GameObject* o) { made().emplace_back(o, o->getSerial()); };
    }
    void TearDown() override {
        seam::spawnRecorder = nullptr;
        BackgroundScreens::TearDown();
    }
    // The bright pixels around the screen points of the live kit objects.
    long litAroundLive() {
        const vek::Bitmap b = grabBackBuffer();
        long lit = 0;
        for (const auto& m : made()) {
            if (!liveBySerial(m.second)) continue;
            auto* s = dynamic_cast<Solid*>(m.first);
            if (!s) continue;
            const vek::vector2 c = screen(s->getPosition());
            if (c.x < 0 || c.x >= 640 || c.y < 0 || c.y >= 480) continue;
            lit += sumAround(b, c, 3, &Px::r) + sumAround(b, c, 3, &Px::g) + sumAround(b, c, 3, &Px::b) > 49 * 90;
        }
        return lit;
    }
};

TEST_F(Stage02Screens, EachSceneShowsItsTerrainAndEnemies) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    StageBase* stage = static_cast<StageBase*>(game->getStageObject());
    ASSERT_NE(stage, nullptr);
    // A scene frame late enough for its rows to be on screen.
    const int32_t at[5] = {0, 800, 460, 800, 960};
    for (int32_t scene = 1; scene <= 4; ++scene) {
        SCOPED_TRACE(scene);
        for (int i = 0; i < 12000; ++i) {
            ship->setInvincible(100);
            frame();
            if (stage->getSceneCount() == scene && stage->getCurrentScene() &&
                stage->getCurrentScene()->getSceneFrame() == at[scene])
                break;
        }
        game->waitParallelPhase();
        ASSERT_EQ(stage->getSceneCount(), scene);
        screenshot("stage02_scene" + std::to_string(scene));
        EXPECT_EQ(glErrors(), 0u);
        EXPECT_GE(litAroundLive(), 3) << "enemies or terrain drawn where they are";
    }
}

} // namespace
} // namespace screenstest
