/*
 * Gives each test its own temporary directory as the platform's data directory and puts the
 * course's stage factory back afterwards. A derived test installs its factory after SetUp(), calls
 * start() to build the scheduler and the Game, then frame() for each step, which also waits out
 * the parallel phase. WrappedStage can serve as the stage such a factory returns.
 */
#pragma once
// A Game on a temporary data drive, with the stage factory of the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "platform/datadir/datadir.h"
#include "game/stages/stage.h"
#include "vek/scheduler.h"

namespace stagestest {

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/stageplay-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir + "/data");
        platform::setDataDir(dir + "/data");
        saved = strivalon::courseStageFactory();
    }
    void TearDown() override {
        stop();
        strivalon::courseStageFactory() = saved;
        platform::setDataDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start(const strivalon::GameStartRecord& r = strivalon::GameStartRecord(), int threads = 1) {
        stop();
        scheduler.reset(new vek::Scheduler(threads, false));
        game.reset(new strivalon::Game(r));
    }
    // Objects are destroyed while their game still exists, and the game goes before the scheduler
    // it was built after. Calling this with nothing running is harmless, so start() and TearDown()
    // both do.
    void stop() {
        if (game) game->destroyAllObjects();
        game.reset();
        scheduler.reset();
    }
    void frame() {
        game->update();
        game->waitParallelPhase();
    }
    strivalon::StageBase* stage() { return static_cast<strivalon::StageBase*>(game->getStageObject()); }

    std::string dir;
    strivalon::CourseStageFactory saved = nullptr;
    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<strivalon::Game> game;
};

// A stage on the scene source given whose scenes 1, 2, ... are the test's
// wrappers of the scene classes listed; nothing after the last.
template <template <class> class Wrap, class... Scenes>
class WrappedStage : public strivalon::StageBase {
public:
    explicit WrappedStage(strivalon::StageRandom& random) : random_(random) { strivalon::setupStageRandom(random_); }
    ~WrappedStage() override { random_.reset(); }
    strivalon::SceneBase* createScene(int32_t n) override {
        strivalon::SceneBase* s = nullptr;
        // The fold counts i up along the list: n = 2 skips the first class and builds the second
        // one wrapped, while n = 0 or an n past the last class matches nothing and returns null.
        int32_t i = 0;
        ((++i == n ? void(s = new Wrap<Scenes>(n)) : void()), ...);
        return s;
    }

private:
    strivalon::StageRandom& random_;
};

} // namespace stagestest
