// Sound effects by cue name.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "game/frame/sound/xactsound.h"
#include "game/objects/refcounter.h"
#include "platform/audio/engine.h"

namespace strivalon {

class ISound {
public:
    virtual ~ISound() {}
    // Starts the effect. A looping effect comes back as a handle that the
    // caller keeps to stop it; any other effect gives an empty handle.
    virtual XactCueHandle play() = 0;
    // Stops the cue of a kept handle; false when the handle holds none.
    virtual bool stop(const XactCueHandle& cue) = 0;

    // Callers may pass further arguments to play; they are ignored.
    template <class A, class... B>
    XactCueHandle play(A&&, B&&...) { return play(); }
};

class Sound : public RefCounter, public ISound {
public:
    explicit Sound(const std::string& cueName);
    ~Sound() override;

    using ISound::play;
    XactCueHandle play() override;
    bool stop(const XactCueHandle& cue) override;

    const std::string& getName() const { return name_; }

private:
    std::string name_;
    std::mutex lookupLock_;  // the coin thread plays sounds too
    std::uint16_t cueIndex_ = platform::audio::kInvalidIndex;
    bool lookedUp_ = false;
    platform::audio::WaveInfo wave_;
};

}  // namespace strivalon
