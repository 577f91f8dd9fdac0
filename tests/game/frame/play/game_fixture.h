// A real Game with its task threads, made for each test and torn down after.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "game/frame/play/game.h"
#include "vek/scheduler.h"

namespace test {

struct GameFixture : ::testing::Test {
    explicit GameFixture(int threads = 4) : threads_(threads) {}
    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<strivalon::Game> game;
    void SetUp() override {
        scheduler.reset(new vek::Scheduler(threads_, false));
        game.reset(new strivalon::Game(strivalon::GameStartRecord()));
    }
    void TearDown() override {
        game->destroyAllObjects();
        game.reset();
        scheduler.reset();
    }
    // A fresh Game for the next row of a table.
    void restart() {
        TearDown();
        SetUp();
    }
    // One frame with its parallel phase finished.
    void frame() {
        game->update();
        game->waitParallelPhase();
    }

private:
    int threads_;
};

} // namespace test
