/*
 * Puts up the input client, the scheduler and a Game of fixed seed in that order, and takes them
 * down in reverse.
 */
#include "tests/game/bosses/harness.h"

#include "game/frame/input/inputclient.h"

namespace bosstest {

Harness::Harness(int32_t level, int threads) {
    strivalon::setInputClient(std::make_shared<strivalon::InputClientLocal>("bosses"));
    scheduler.reset(new vek::Scheduler(threads, false));
    strivalon::GameStartRecord r;
    r.level = level;
    r.seed = 5;
    game.reset(new strivalon::Game(r));
}

Harness::~Harness() {
    // Needs the Game alive, so it comes before the reset.
    game->destroyAllObjects();
    game.reset();
    scheduler.reset();
    strivalon::resetInputClient();
}

} // namespace bosstest
