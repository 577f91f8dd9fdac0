/*
 * Applies a stage's value table when the stage starts, undoes its shared parts when it ends, and
 * picks scenes and stages by number. The constructor sets up the random source, background, music,
 * camera, drift and scroll from the table; the destructor reads the same table again.
 * installCourseStages puts buildStage behind the factory hook.
 */
#include "game/stages/course_stage.h"

#include <new>

#include "game/frame/play/course.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/scrollstate.h"
#include "game/frame/screens/fade.h"

namespace strivalon {

// Keeps a reference to the values, not a copy, so the table must outlive the stage.
CourseStage::CourseStage(const StageValues& values) : values_(values) {
    if (values_.random) setupStageRandom(*values_.random);
    if (values_.background && values_.backgroundAtStart)
        attachBackground(*values_.background,
                         values_.makeBackground ? values_.makeBackground() : new PlainBackground());
    if (!(values_.quietDuringTitleMusic && titleMusicPlaying)) playStageMusic(values_.music);
    if (IGame* g = getGame())
        g->setCameraRange(values_.cameraMax[0], values_.cameraMax[1], values_.cameraMin[0], values_.cameraMin[1]);
    if (values_.drift) setDrift(values_.driftVector[0], values_.driftVector[1], values_.driftVector[2]);
    if (values_.scroll) setScroll(values_.scrollVector[0], values_.scrollVector[1], values_.scrollVector[2]);
}

CourseStage::~CourseStage() {
    if (values_.random) values_.random->reset();
    // The background is the Game's: it goes after its fade-out.
    if (values_.background) *values_.background = nullptr;
}

SceneBase* courseScene(int32_t n, int32_t ordinary, const BossSceneValues& boss, const EndSceneValues& end,
                       BackgroundBase* const& background) {
    // With ordinary = 3, n from 1 to 3 gives pending scenes, 4 the boss scene, 5 the end scene,
    // and 0 or 6 null.
    if (n >= 1 && n <= ordinary) return new PendingScene();
    if (n == ordinary + 1) return new BossScene(boss);
    if (n == ordinary + 2) return new EndScene(end, background);
    return nullptr;
}

namespace {
GameObject* buildStage(int32_t position) {
    // The namespace numbers do not follow the positions: position 3 is stage2 and position 5 is
    // stage3.
    switch (position) {
    case 1: return stage1::createStage();
    case 2: return stage02::createStage();
    case 3: return stage2::createStage();
    case 4: return stage04::createStage();
    case 5: return stage3::createStage();
    case 6: return stage4::createStage();
    case 7: return stage5::createStage();
    case 8: return clear_demo::createStage();
    default: return nullptr;
    }
}
} // namespace

void installCourseStages() { courseStageFactory() = buildStage; }

} // namespace strivalon
