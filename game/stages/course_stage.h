#pragma once
// What the stages of the course differ in: their values, their globals and
// their scene lists. Each stage's folder gives its own.
#include <cstdint>

#include "game/stages/bossscene.h"
#include "game/stages/stage.h"

namespace strivalon {

struct StageValues {
    const char* music;
    bool quietDuringTitleMusic = false;   // stage 1 under the attract demo
    float cameraMax[2] = {0, 0}, cameraMin[2] = {0, 0};
    bool scroll = false;
    float scrollVector[3] = {0, 0, 0};
    bool drift = false;
    float driftVector[3] = {0, 0, 0};
    StageRandom* random = nullptr;         // null: the stage has no source
    BackgroundBase** background = nullptr;
    bool backgroundAtStart = true;         // stage 5 makes its own in the boss scene
    BackgroundBase* (*makeBackground)() = nullptr;   // null: the plain fades
};

// A stage of the course: the constructor and destructor rule every stage follows.
class CourseStage : public StageBase {
public:
    explicit CourseStage(const StageValues& values);
    ~CourseStage() override;

protected:
    const StageValues& values_;
};

// Scenes 1 to `ordinary` are the stage's timelines (a pending scene where one
// is not built yet), then its boss scene and its end scene; null past them.
SceneBase* courseScene(int32_t n, int32_t ordinary, const BossSceneValues& boss, const EndSceneValues& end,
                       BackgroundBase* const& background);

// The stage factories in course order (position 1 to 8).
namespace stage1 { StageBase* createStage(); }
namespace stage02 { StageBase* createStage(); }
namespace stage2 { StageBase* createStage(); }
namespace stage04 { StageBase* createStage(); }
namespace stage3 { StageBase* createStage(); }
namespace stage4 { StageBase* createStage(); }
namespace stage5 { StageBase* createStage(); }
namespace clear_demo { StageBase* createStage(); }

// The Game builds its stages through these from now on.
void installCourseStages();

} // namespace strivalon
