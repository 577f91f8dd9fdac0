// Stage 4's four scenes from the course's stage: the state hash of every
// frame is the same at one and at eight threads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/stages/course_stage.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

namespace {

using namespace strivalon;

std::vector<uint64_t> stage4Hashes(int threads) {
    const CourseStageFactory saved = courseStageFactory();
    installCourseStages();
    std::vector<uint64_t> hashes;
    {
        vek::Scheduler scheduler(threads, false);
        GameStartRecord record;
        record.startStage = 4;
        Game game(record);
        const int32_t base = game.getObjects().empty() ? 0 : game.getObjects().front()->getSerial();
        StageBase* stage = static_cast<StageBase*>(game.getStageObject());
        // Scenes 1 to 4 take about 15040 frames; the boss scene follows.
        for (int f = 0; f < 15200 && stage->getSceneCount() <= 4; ++f) {
            game.update();
            game.waitParallelPhase();
            hashes.push_back(simrun::hashState(game, base));
        }
        game.destroyAllObjects();
    }
    courseStageFactory() = saved;
    return hashes;
}

} // namespace

TEST(Stage4Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = stage4Hashes(1);
    ASSERT_GT(one.size(), 15000u);
    EXPECT_EQ(stage4Hashes(8), one);
}
