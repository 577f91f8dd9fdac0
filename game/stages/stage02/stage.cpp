/*
 * Builds the stage object for stage02. Scene numbers 1 to 4 construct the scripted scenes, and the
 * others go to courseScene together with the boss values. The random source and the background
 * pointer are defined here and reach the base class by address, through the values table.
 */
#include "game/bosses/bosses.h"
#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage02/scenes.h"

namespace strivalon {
namespace stage02 {

StageRandom random;
// Null until something stores a background through the address held in values, next to
// makeBackground.
BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
const StageValues values{"stage2.ogg", false, {50.0f, 50.0f}, {-50.0f, -50.0f}, true, {0, 0, 0}, true, {0, -0.01f, 0}, &random, &background,
                         true, makeBackground};
const BossSceneValues boss{L"\"allocator\"", "boss2.ogg", stage2ex::createBoss, true, {50.0f, 100.0f}, {-50.0f, -100.0f}, false, false, false};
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
        default: return courseScene(n, 4, boss, kEndScene, background);
        }
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace stage02
} // namespace strivalon
