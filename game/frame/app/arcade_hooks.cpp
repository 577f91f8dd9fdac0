/*
 * Connects the arcade front end to the running game through callbacks for input, pause, sound,
 * screens and play status. The game callbacks look up the current Game at each call, so they can
 * be called while none exists. App installs them once the resource store is built and removes them
 * before releasing it.
 */
#include "game/frame/app/arcade_hooks.h"

#include <cstdio>

#include <SDL/SDL.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/testmode_launch.h"
#include "game/frame/input/input.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/screens/panels.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"
#include "game/frame/sound/xactsound.h"

namespace strivalon {

namespace {

// Without a Game the result is a default PlayStatus.
PlayStatus currentPlayStatus() {
    PlayStatus st;
    if (IGame* game = getGame()) {
        st.stage = game->getStage();
        st.score = game->getScore();
        st.continues = game->getContinueCount();
    }
    return st;
}

void installScreenHost() {
    ScreenHost& h = GetScreenHost();
    // the frame's input word: the keys and the pad (at a desk the keys steer the screens)
    h.padInput = [] { return static_cast<uint16_t>(getKeyboardInput() | getPadInput()); };
    h.gameExists = [] { return getGame() != nullptr; };
    // A replay counts as an existing game but not as a live one.
    h.gameIsLive = [] {
        IGame* game = getGame();
        return game && !game->isReplay();
    };
    h.pauseGame = [](bool on) {
        if (IGame* game = getGame()) game->setPause(on);
    };
    h.muteSound = [] {
        c_XactSound& x = c_XactSound::instance();
        x.setBgmVolume(0);
        x.setSeBaseVolume(0);
        x.muteAll();
    };
    h.unmuteSound = [] { c_XactSound::instance().restoreVolumes(); };
    h.playCue = [](const char* name) { playSound(name, true); };
    h.openTitle = [] { createTitlePanel(); };
}

} // namespace

void installArcadeHooks(Resource* resource, bool arcadeMode) {
    SetArcadeMode(arcadeMode);
    SetPlayStatusSource(&currentPlayStatus);
    installScreenHost();
    RefPtr<Sound> coin;
    if (resource) {
        // A missing coin sound is not fatal: the error is printed, coin stays null and the
        // callback plays nothing.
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
    // Replacing the callback also gives up the sound reference it captured, so this belongs before
    // the resource store's release.
    CreditState::SetCoinSound(nullptr);
    TestModeLauncher::SetHooks(nullptr, nullptr);
    SetPlayStatusSource(nullptr);
    // Assigning a fresh ScreenHost clears all its callbacks at once, including any added later to
    // installScreenHost.
    GetScreenHost() = ScreenHost();
}

} // namespace strivalon
