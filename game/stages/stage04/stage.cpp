/*
 * Builds the stage's scenes on request and gives the course base the tables it runs on. The chosen
 * route lives in the stage object. The first scene and the joining scene get its address, while
 * scenes 2 to 4 are picked by its value at the moment they are created, so scene 1 must settle it
 * first.
 */
#include "game/bosses/bosses.h"
#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage04/scenes.h"

namespace strivalon {
namespace stage04 {

StageRandom random;
BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
const StageValues values{"stage4.ogg", false, {50.0f, 50.0f}, {-50.0f, -50.0f}, true, {0, 0, 0}, true, {0, -0.01f, 0},
                         &random, &background, true, makeBackground};
const BossSceneValues boss{L"\"branch\"", "boss2.ogg", stage4ex::createBoss, true, {50.0f, 100.0f}, {-50.0f, -100.0f},
                           false, false, false};
} // namespace

class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    // Scene 1 chooses the route of scenes 2 to 4; scene 5 joins them again.
    SceneBase* createScene(int32_t n) override {
        switch (n) {
        case 1: return new Scene1(&route);
        // The cast gives both arms of ?: one type; two unrelated scene pointers would not compile.
        case 2: return route == 0 ? static_cast<SceneBase*>(new Scene2_1()) : new Scene2_A();
        case 3: return route == 0 ? static_cast<SceneBase*>(new Scene2_2()) : new Scene2_B();
        case 4: return route == 0 ? static_cast<SceneBase*>(new Scene2_3()) : new Scene2_C();
        case 5: return new Scene3(&route);
        default: return courseScene(n, 5, boss, kEndScene, background);
        }
    }
    // Scenes 1 and 5 hold this address, so the stage must outlive them.
    int32_t route = 0;
};

StageBase* createStage() { return new Stage(); }

} // namespace stage04
} // namespace strivalon
