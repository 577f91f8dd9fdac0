// Replay scripts: the text the replay tools make replay files from.
//
// '#' starts a comment; header lines "version N", "mode N", "stage N",
// "scene N", "score N", "seed N", "fps N" (defaults 105, 1, 0, 1, 0, 0, 60);
// "session NAME" starts a session; every other token is a word, optionally
// repeated: "0x10", "right+b0*30", "none*600". Word names: up down left right
// b0..b11 none; with steering allowed also "aim" (the recorder picks up or
// down toward the enemy ahead of the ship).
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "game/frame/input/replay.h"

namespace replayscript {

struct Session {
    std::string name;
    std::vector<uint16_t> words;
    std::vector<bool> aim;   // per word, with steering only
};

struct Script {
    strivalon::ReplayHeader header;
    std::vector<Session> sessions;
};

// Parses the script; false with "NAME:LINE: what" in error on a fault.
bool parse(std::istream& in, const std::string& name, bool steering, Script& out, std::string& error);

// Writes the replay file atomically; false when it cannot be written.
bool write(const std::string& path, const strivalon::ReplayHeader& header, const std::vector<Session>& sessions);

// "up+b0", "none".
std::string wordNames(uint16_t w);

} // namespace replayscript
