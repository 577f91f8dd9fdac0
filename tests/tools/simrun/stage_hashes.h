#pragma once
// A course stage played from its first scene through scene `lastScene` on
// the course's own stages: the state hash of every frame.
#include <cstdint>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/stages/course_stage.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

namespace simruntest {

inline std::vector<uint64_t> stageHashes(int32_t startStage, int32_t lastScene, int maxFrames, int threads) {
    using namespace strivalon;
    const CourseStageFactory saved = courseStageFactory();
    installCourseStages();
    std::vector<uint64_t> hashes;
    {
        vek::Scheduler scheduler(threads, false);
        GameStartRecord record;
        record.startStage = startStage;
        Game game(record);
        const int32_t base = game.getObjects().empty() ? 0 : game.getObjects().front()->getSerial();
        StageBase* stage = static_cast<StageBase*>(game.getStageObject());
        for (int f = 0; f < maxFrames && stage->getSceneCount() <= lastScene; ++f) {
            game.update();
            game.waitParallelPhase();
            hashes.push_back(simrun::hashState(game, base));
        }
        game.destroyAllObjects();
    }
    courseStageFactory() = saved;
    return hashes;
}

} // namespace simruntest
