#include "game/stages/course_stage.h"

namespace strivalon {
namespace clear_demo {

BackgroundBase* background = nullptr;

namespace {
const StageValues values{"stage2.ogg", false, {0, 0}, {0, 0}, true, {-0.1f, 0, 0}, true, {-0.1f, 0, 0},
                         nullptr, &background};
} // namespace

// The ending demo: the strip of ending pictures, then a scene that ends at once.
class Stage : public CourseStage {
public:
    Stage() : CourseStage(values) {}
    SceneBase* createScene(int32_t n) override {
        return n == 1 || n == 2 ? new PendingScene() : nullptr;
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace clear_demo
} // namespace strivalon
