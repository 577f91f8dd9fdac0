/*
 * Creates the stage's three scenes by number and passes other numbers to the shared course code,
 * together with the boss table. No state passes between the scenes here, so each is built without
 * arguments.
 */
#include "game/bosses/bosses.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage1/scenes.h"

namespace strivalon {
namespace stage1 {

StageRandom random;
BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
// Holds the addresses of random and background, not their values, so whatever is stored in them
// later is seen through this table.
const StageValues values{"stage1.ogg", true, {0, 50.0f}, {0, -50.0f}, false, {0, 0, 0}, false, {0, 0, 0}, &random, &background,
                         true, makeBackground};
const BossSceneValues boss{L"\"constructor\"", "boss1.ogg", stage1::createBoss, true, {50.0f, 100.0f}, {-50.0f, -100.0f}, false, false, false};
} // namespace

class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    SceneBase* createScene(int32_t n) override {
        switch (n) {
        case 1: return new Scene1();
        case 2: return new Scene2();
        case 3: return new Scene3();
        default: return courseScene(n, 3, boss, kEndScene, background);
        }
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace stage1
} // namespace strivalon
