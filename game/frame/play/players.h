// Player bookkeeping of the Game over its player records: last positions,
// respawning with lives, the continue panel of a single player, and the end
// of a play of several players.
//
// A record needs: `player` (pointer to the ship, null while none lives; the
// ship has getPosition(), setPosition() and isDead()), `position` (the last
// position), `lives` and `deadFrames` (int32).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "vek/vector.h"

namespace strivalon {

struct PlayerRules {
    static constexpr int32_t kContinueFrames = 150;   // single player: the continue panel
    static constexpr int32_t kRespawnFrames = 120;    // several players: the next ship
    static constexpr int32_t kGameOverFrames = 150;   // several players, all out: game-over overlay
    static constexpr int32_t kTitleFrames = 360;      // ... and back to the title
};

// What bookkeeping asks of the Game.
class IPlayerHost {
public:
    virtual ~IPlayerHost() = default;
    virtual void spawnPlayer(int index) = 0;
    virtual void openContinuePanel() = 0;
    virtual void showGameOver() = 0;
    // Control code 8 to the input client.
    virtual void returnToTitle() = 0;
};

// Nothing when the record has a ship; otherwise one from make(record), placed
// at the last position, and the dead count starts again.
template <class Record, class Make>
void spawnPlayerRecord(Record& r, Make make)
{
    if (r.player) return;
    r.player = make(r);
    if (r.player) r.player->setPosition(r.position);
    r.deadFrames = 0;
}

// The record's ship, or null when it has none or the ship is dead.
template <class Record>
auto livePlayer(std::vector<Record>& records, int index) -> decltype(records[0].player)
{
    if (index < 0 || index >= static_cast<int>(records.size())) return nullptr;
    auto p = records[index].player;
    return p && !p->isDead() ? p : nullptr;
}

template <class Record>
std::vector<vek::vector4> lastPositions(const std::vector<Record>& records)
{
    std::vector<vek::vector4> out;
    for (const Record& r : records) out.push_back(r.position);
    return out;
}

// Once a frame. A dead ship is forgotten, not deleted: the Game disposes of it.
template <class Record>
void updatePlayerRecords(std::vector<Record>& records, IPlayerHost& host)
{
    if (records.size() == 1) {
        Record& r = records[0];
        if (r.player) {
            r.position = r.player->getPosition();
            if (r.player->isDead()) r.player = nullptr;
        } else if (++r.deadFrames == PlayerRules::kContinueFrames) {
            host.openContinuePanel();
        }
        return;
    }
    bool allOut = !records.empty();
    int32_t leastDead = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        if (r.player) {
            r.position = r.player->getPosition();
            if (r.player->isDead()) r.player = nullptr;
        } else {
            ++r.deadFrames;
            if (r.deadFrames == PlayerRules::kRespawnFrames && r.lives > 0) {
                --r.lives;
                r.deadFrames = 0;
                host.spawnPlayer(static_cast<int>(i));
            }
        }
        // The play ends once no record has a ship or a life left.
        if (r.player || r.lives > 0) allOut = false;
        else leastDead = i == 0 ? r.deadFrames : std::min(leastDead, r.deadFrames);
    }
    if (!allOut) return;
    if (leastDead == PlayerRules::kGameOverFrames) host.showGameOver();
    if (leastDead == PlayerRules::kTitleFrames) host.returnToTitle();
}

} // namespace strivalon
