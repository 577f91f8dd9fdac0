// stage04's two routes from the course's stage: the state hash of every frame
// is the same at one and at eight threads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/stages/course_stage.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

namespace {

using namespace strivalon;

GameObject* stage04Only(int32_t) { return stage04::createStage(); }

// The ship is held at height y up to the route choice, then left alone.
std::vector<uint64_t> stage04Hashes(int threads, float y) {
    const CourseStageFactory saved = courseStageFactory();
    courseStageFactory() = stage04Only;
    setInputClient(std::make_shared<InputClientLocal>("stage04"));
    std::vector<uint64_t> hashes;
    {
        vek::Scheduler scheduler(threads, false);
        Game game{GameStartRecord()};
        const int32_t base = game.getObjects().empty() ? 0 : game.getObjects().front()->getSerial();
        StageBase* stage = static_cast<StageBase*>(game.getStageObject());
        // Scenes 1 to 5 take at most 9640 frames; the boss scene follows.
        for (int f = 0; f < 9700 && stage->getSceneCount() <= 5; ++f) {
            if (f <= 900)
                if (IPlayer* p = game.getPlayer(0)) p->setPosition(vek::vector4(0.0f, y, 0.0f, 1.0f));
            game.update();
            game.waitParallelPhase();
            hashes.push_back(simrun::hashState(game, base));
        }
        game.destroyAllObjects();
    }
    resetInputClient();
    courseStageFactory() = saved;
    return hashes;
}

} // namespace

TEST(Stage04Scenes, TheStateHashesOfBothRoutesAreTheSameAtOneAndEightThreads) {
    for (float y : {0.0f, -50.0f}) {
        const std::vector<uint64_t> one = stage04Hashes(1, y);
        ASSERT_GT(one.size(), 9000u) << y;
        EXPECT_EQ(stage04Hashes(8, y), one) << y;
    }
}
