#pragma once
// The state hash of every frame of a course stage's scenes, played from its
// first scene until scene `lastScene` is over (or `maxFrames`).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/frame/input/inputclient.h"

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/stages/course_stage.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

namespace simruntest {

// A Game of `record` on the course factory as it stands, its ship flown by
// `before` (called ahead of each update with the frame number) or left alone.
inline std::vector<uint64_t> playHashes(int threads, const strivalon::GameStartRecord& record, int32_t lastScene,
                                        int maxFrames,
                                        const std::function<void(strivalon::Game&, int)>& before = {}) {
    using namespace strivalon;
    std::vector<uint64_t> hashes;
    vek::Scheduler scheduler(threads, false);
    Game game(record);
    const int32_t base = game.getObjects().empty() ? 0 : game.getObjects().front()->getSerial();
    StageBase* stage = static_cast<StageBase*>(game.getStageObject());
    for (int f = 0; f < maxFrames && stage->getSceneCount() <= lastScene; ++f) {
        if (before) before(game, f);
        game.update();
        game.waitParallelPhase();
        hashes.push_back(simrun::hashState(game, base));
    }
    game.destroyAllObjects();
    return hashes;
}

inline std::vector<uint64_t> stageHashes(int threads, int32_t startStage, int32_t lastScene, int maxFrames) {
    using namespace strivalon;
    const CourseStageFactory saved = courseStageFactory();
    installCourseStages();
    GameStartRecord record;
    record.startStage = startStage;
    const std::vector<uint64_t> hashes = playHashes(threads, record, lastScene, maxFrames);
    courseStageFactory() = saved;
    return hashes;
}

// The same for one stage alone, made by Make.
template <strivalon::StageBase* (*Make)()>
std::vector<uint64_t> stageOnlyHashes(int threads, int32_t lastScene, int maxFrames,
                                      const std::function<void(strivalon::Game&, int)>& before = {}) {
    using namespace strivalon;
    struct Only {
        static GameObject* make(int32_t) { return Make(); }
    };
    const CourseStageFactory saved = courseStageFactory();
    courseStageFactory() = Only::make;
    setInputClient(std::make_shared<InputClientLocal>("stage"));
    const std::vector<uint64_t> hashes = playHashes(threads, GameStartRecord(), lastScene, maxFrames, before);
    resetInputClient();
    courseStageFactory() = saved;
    return hashes;
}

} // namespace simruntest
