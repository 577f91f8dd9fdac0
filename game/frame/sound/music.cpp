/*
 * Starts a cue on construction and forwards fades to the shared engine, keeping no cue itself.
 */
#include "game/frame/sound/music.h"

#include "game/frame/sound/xactsound.h"

namespace strivalon {

Music::Music(const std::string& cueName) { c_XactSound::instance().playBgm(cueName); }

Music::~Music() {}

bool fadeOutMusic(int lengthMs) {
    c_XactSound::instance().fadeOutMusic(lengthMs);
    return true;
}

}  // namespace strivalon
