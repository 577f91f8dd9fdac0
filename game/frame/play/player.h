// The player as the Game and the other objects see it, the Game's record of
// each input session, and the factory that makes a ship for a record.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "game/frame/input/input.h"
#include "game/objects/interfaces.h"
#include "game/objects/object.h"
#include "vek/vector.h"

namespace strivalon {

struct PlayerRecord {
    int32_t index = 0;                   // session index
    std::string name;
    RefPtr<InputStream> stream;
    IPlayer* player = nullptr;           // null while none lives
    vek::vector4 position{0.0f, 0.0f, 0.0f, 1.0f};   // last position
    int32_t lives = 2;
    int32_t deadFrames = 0;
};

// Makes the ship of a session; it joins the Game itself.
using PlayerFactory =
    std::function<IPlayer*(int32_t session, const std::string& name, const RefPtr<InputStream>& stream)>;

// The ship work installs its factory here; until then a minimal player.
PlayerFactory& playerFactory();
IPlayer* createPlayer(int32_t session, const std::string& name, const RefPtr<InputStream>& stream);

// What the Game does when a play runs out of players; the panels install
// these (empty: nothing happens). The game-over band of a play of several
// players is the Game's own overlay.
struct PlayEndActions {
    std::function<void()> openContinuePanel;
    std::function<void()> openEnding;   // after the last stage
};
PlayEndActions& playEndActions();

} // namespace strivalon
