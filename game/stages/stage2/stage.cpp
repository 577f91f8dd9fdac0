/*
 * Describes this stage to the shared course code: a table of stage values, a table for the boss,
 * and a factory that makes scenes 1 and 2 itself and leaves other numbers to courseScene.
 */
#include "game/bosses/bosses.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage2/scenes.h"

namespace strivalon {
namespace stage2 {

StageRandom random;
BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
// Holds the addresses of random and background, so it refers to those variables and not to copies.
const StageValues values{"stage3.ogg", false, {0, 0}, {0, 0}, true, {0, 0, 0}, false, {0, 0, 0}, &random, &background,
                         true, makeBackground};
const BossSceneValues boss{L"\"function\"", "boss1.ogg", stage2::createBoss, false, {0, 0}, {0, 0}, true, false, true};
} // namespace

class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    SceneBase* createScene(int32_t n) override {
        switch (n) {
        case 1: return new Scene1();
        case 2: return new Scene2();
        default: return courseScene(n, 2, boss, kShortCourseEndScene, background);
        }
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace stage2
} // namespace strivalon
