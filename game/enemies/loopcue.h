#pragma once
// A looping cue that a gimmick keeps while it turns or rolls: started once,
// stopped, and given its "Pitch" every frame. The bench swaps the sound
// engine for a recorder.
#include <string>

#include "game/frame/sound/xactsound.h"

namespace strivalon {

class LoopCue {
public:
    explicit LoopCue(const char* name) : name_(name) {}
    // Stops a cue still playing.
    ~LoopCue();
    LoopCue(const LoopCue&) = delete;
    LoopCue& operator=(const LoopCue&) = delete;

    bool isPlaying() const;
    // Plays the sound of the game's resources; the handle is kept.
    void start();
    void stop();
    void setPitch(float v);
    // The gears' rule: on above the threshold, off at or below it, and while
    // it plays "Pitch" = v.
    void follow(float v, float threshold);

    const char* getName() const { return name_; }
    const XactCueHandle& getHandle() const { return cue_; }

private:
    const char* name_;
    XactCueHandle cue_;
};

namespace seam {
// What the cues do; the default goes to the game's resources and the engine.
class CueDriver {
public:
    virtual ~CueDriver() = default;
    virtual XactCueHandle play(const char* name);
    virtual bool isPlaying(const XactCueHandle& h);
    virtual void stop(const XactCueHandle& h);
    virtual void setPitch(const XactCueHandle& h, float v);
};
// Null puts the engine back.
void setCueDriver(CueDriver* d);
} // namespace seam

} // namespace strivalon
