#include "game/frame/app/arcade_hooks.h"

#include <cstdio>

#include <SDL/SDL.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/testmode_launch.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"
#include "game/frame/sound/xactsound.h"

namespace strivalon {

namespace {

PlayStatus currentPlayStatus() {
    PlayStatus st;
    if (IGame* game = getGame()) {
        st.stage = game->getStage();
        st.score = game->getScore();
        st.continues = game->getContinueCount();
    }
    return st;
}

} // namespace

void installArcadeHooks(Resource* resource, bool arcadeMode) {
    SetArcadeMode(arcadeMode);
    SetPlayStatusSource(&currentPlayStatus);
    RefPtr<Sound> coin;
    if (resource) {
        try {
            coin = resource->getSound("se001");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    // The coin thread plays through its own reference, never through the App.
    CreditState::SetCoinSound([coin] {
        if (coin) coin->play();
    });
    TestModeLauncher::SetHooks([] { c_XactSound::instance().pauseAll(); },
                               [] { SDL_WM_IconifyWindow(); });
}

void removeArcadeHooks() {
    CreditState::SetCoinSound(nullptr);
    TestModeLauncher::SetHooks(nullptr, nullptr);
    SetPlayStatusSource(nullptr);
}

} // namespace strivalon
