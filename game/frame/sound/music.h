// Music by cue name (the cue names are the file names, "stage1.ogg").
#pragma once
#include <string>

#include "game/objects/refcounter.h"

namespace strivalon {

class IMusic {
public:
    virtual ~IMusic() {}
    virtual bool isOk() = 0;
    // Music loops by itself; the repeat count callers pass changes nothing.
    bool play(int /*repeat*/) { return isOk(); }
};

// Constructing one stops the music that plays and starts this one at once,
// clearing a finished fade. Releasing it stops nothing.
class Music : public RefCounter, public IMusic {
public:
    explicit Music(const std::string& cueName);
    ~Music() override;
    bool isOk() override { return true; }
};

// Starts a music fade-out unless one runs or the music has faded out already.
bool fadeOutMusic(int lengthMs);

}  // namespace strivalon
