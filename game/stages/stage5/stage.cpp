#include "game/bosses/bosses.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage5/background.h"
#include "game/stages/stage5/scenes.h"

namespace strivalon {
namespace stage5 {

StageRandom random;
BackgroundBase* background = nullptr;

namespace {
// The boss scene brings the scenery at its frame 200.
void makeBackground() { attachBackground(background, new Background()); }

const StageValues values{"stage7.ogg", false, {50.0f, 50.0f}, {-50.0f, -50.0f}, true, {0, 0, 0}, true, {0, -0.01f, 0},
                         &random, &background, false};
// No boss music: the stage's goes on. The boss comes at frame 260.
const BossSceneValues boss{L"\"main\"", nullptr, stage5::createBoss, false, {0, 0}, {0, 0}, true, false, true,
                           260, true, makeBackground};
} // namespace

class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    SceneBase* createScene(int32_t n) override {
        if (n == 1) return new Scene1();
        return courseScene(n, 1, boss, kCourseEndScene, background);
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace stage5
} // namespace strivalon
