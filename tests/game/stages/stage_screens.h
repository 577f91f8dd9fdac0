#pragma once
// A course stage alone in a play drawn by the App under Xvfb, and shots of
// its scenes at chosen scene frames ("screens_<name>.png").
#include <functional>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {

class StageScreens : public ShipScreens {
protected:
    struct Shot {
        int32_t scene, frame;
        std::string name;
    };
    // The stage of the play (the course's first position).
    void useStage(CourseStageFactory stage) {
        saved = courseStageFactory();
        restore = true;
        courseStageFactory() = stage;
    }
    void TearDown() override {
        if (restore) courseStageFactory() = saved;
        ShipScreens::TearDown();
    }
    // Plays to each shot with the ship invincible, saves it and checks that it
    // is lit and left no GL error; `check` looks at the play there.
    void shootScenes(const std::vector<Shot>& shots, const std::function<void(const std::string&)>& check = nullptr) {
        StageBase* stage = static_cast<StageBase*>(game->getStageObject());
        ASSERT_NE(stage, nullptr);
        for (const Shot& s : shots) {
            bool there = false;
            for (int i = 0; i < 20000 && !there; ++i) {
                if (Player* p = dynamic_cast<Player*>(game->getPlayer(0))) p->setInvincible(100);
                SceneBase* scene = stage->getCurrentScene();
                there = stage->getSceneCount() == s.scene && scene && scene->getSceneFrame() == s.frame;
                frame(there);
            }
            ASSERT_TRUE(there) << s.name;
            game->waitParallelPhase();
            screenshot(s.name);
            const Light l = lightOf(grabBackBuffer());
            EXPECT_EQ(glErrors(), 0u) << s.name;
            EXPECT_GT(l.lit, 640 * 480 / 50) << s.name;
            if (check) check(s.name);
        }
    }
    CourseStageFactory saved = nullptr;
    bool restore = false;
};

} // namespace screenstest
