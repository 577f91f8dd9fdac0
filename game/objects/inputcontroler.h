#pragma once
// The player's controller: one session's input word each frame becomes the
// ship's movement and actions, by the operator's control type (0..13).
#include <cstdint>

#include "game/frame/input/input.h"
#include "game/objects/controler.h"

namespace strivalon {

class Player;

class InputControler : public TControler<Player> {
public:
    explicit InputControler(const RefPtr<InputStream>& stream) : stream_(stream) {}
    void onUpdate(UpdateMessage* m) override;
    InputStream* getStream() const { return stream_.get(); }

private:
    RefPtr<InputStream> stream_;
};

typedef void (*ControlType)(InputStream& in, Player& ship, const vek::vector4& move);
extern const ControlType controlTypes[14];

// Runs the control type of the setting (type 0 in replays and outside 0..13).
void applyControlType(InputControler& c, Player& ship, const vek::vector4& move);
// The control type a setting names in a live play or a replay.
int controlTypeIndex(int32_t inputType, bool replay);

} // namespace strivalon
