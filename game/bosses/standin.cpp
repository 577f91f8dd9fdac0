/*
 * Runs a boss that drifts through a fixed countdown: each update ages it by one frame and reports
 * the seconds left to the game, and at 1800 frames it is killed with the time set to 0. The
 * factories of stages 2 and 5 both hand it out.
 */
#include "game/bosses/standin.h"

#include "game/bosses/bosses.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/sound/music.h"

namespace strivalon {

StandInBoss::StandInBoss() {
    setLife(kLife);
    setCredit(0.0f);
    setBox(vek::Box(vek::vector4(60.0f, 60.0f, 60.0f)));
    setPosition(vek::vector4(220.0f, 0.0f, 0.0f, 1.0f));
}

void StandInBoss::onUpdate(UpdateMessage* m) {
    Enemy::onUpdate(m);
    if (isDead()) return;
    ++frame_;
    IGame* g = getGame();
    // Rounded up: frame 1740 still shows 1, frame 1741 too, frame 1800 shows 0.
    if (g) g->setBossTimeLeft(getSecondsLeft());
    if (frame_ < kEscapeSeconds * 60) return;
    // Escaped: no time left for the result.
    if (g) g->setBossTimeLeft(0);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

void StandInBoss::onDestroy(DestroyMessage* m) {
    if (IGame* g = getGame()) g->setBossTimeLeft(getSecondsLeft());
    fadeOutMusic(6000);
    Enemy::onDestroy(m);
}

namespace {
GameObject* standIn() { return new StandInBoss(); }
} // namespace

namespace stage2 { GameObject* createBoss() { return standIn(); } }
namespace stage5 { GameObject* createBoss() { return standIn(); } }

} // namespace strivalon
