/*
 * Maps the course's scene numbers to objects: 1 to 4 give this stage's own scenes, and other
 * numbers go to courseScene with the boss values. The random source and the background pointer
 * reach CourseStage by address, inside one table of values.
 */
#include "game/bosses/bosses.h"
#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage4/scenes.h"

namespace strivalon {
namespace stage4 {

StageRandom random;
BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
const StageValues values{"stage6.ogg", false, {0, 0}, {0, 0}, true, {-0.6f, 0, 0}, true, {0, -0.02f, 0}, &random, &background,
                         true, makeBackground};
const BossSceneValues boss{L"\"thread\"", "boss2.ogg", stage4::createBoss, true, {50.0f, 100.0f}, {-50.0f, -100.0f}, true, true, true};
} // namespace

class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    SceneBase* createScene(int32_t n) override {
        switch (n) {
        case 1: return new Scene1();
        case 2: return new Scene2();
        case 3: return new Scene3();
        case 4: return new Scene4();
        // The 4 matches the last case above, so adding a scene changes both.
        default: return courseScene(n, 4, boss, kEndScene, background);
        }
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace stage4
} // namespace strivalon
