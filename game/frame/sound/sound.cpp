/*
 * Resolves a cue name to an effect index on the first play and reuses the result, known or
 * unknown, for later plays.
 */
#include "game/frame/sound/sound.h"

#include <cstdio>

namespace strivalon {

Sound::Sound(const std::string& cueName) : name_(cueName) {}

Sound::~Sound() {}

XactCueHandle Sound::play() {
    c_XactSound& engine = c_XactSound::instance();
    // Leaves before the lookup, so a play made too early does not mark the name as unknown.
    if (!engine.isReady()) return XactCueHandle();
    std::unique_lock<std::mutex> lock(lookupLock_);
    if (!lookedUp_) {
        // Looked up once; an unknown name stays silent from then on.
        lookedUp_ = true;
        cueIndex_ = engine.findSeCue(name_);
        if (cueIndex_ == platform::audio::kInvalidIndex || !engine.getSeWaveInfo(cueIndex_, wave_)) {
            cueIndex_ = platform::audio::kInvalidIndex;
            std::fprintf(stderr, "sound: no effect cue \"%s\"\n", name_.c_str());
        }
    }
    std::uint16_t cue = cueIndex_;
    bool looping = wave_.loopLength > 0;
    // The engine call works on the copies, without holding the lock.
    lock.unlock();
    if (cue == platform::audio::kInvalidIndex) return XactCueHandle();
    return engine.playSe(cue, looping);
}

bool Sound::stop(const XactCueHandle& cue) { return XactDestroyCue(cue); }

}  // namespace strivalon
