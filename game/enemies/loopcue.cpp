/*
 * Keeps one named looping sound under control through a replaceable driver that all cues share.
 * The kept handle decides what there is to stop, and follow ties starting, stopping and pitch to a
 * single value.
 */
#include "game/enemies/loopcue.h"

#include "game/frame/resource/resource.h"

namespace strivalon {

namespace seam {
namespace {
CueDriver engineDriver;
CueDriver* driver = &engineDriver;
} // namespace

XactCueHandle CueDriver::play(const char* name) { return playSound(name); }
bool CueDriver::isPlaying(const XactCueHandle& h) { return h && XactIsCuePlaying(h); }
// What Sound::stop does with a kept handle.
void CueDriver::stop(const XactCueHandle& h) { XactDestroyCue(h); }
void CueDriver::setPitch(const XactCueHandle& h, float v) { XactSetCuePitch(h, v); }

void setCueDriver(CueDriver* d) { driver = d ? d : &engineDriver; }
} // namespace seam

LoopCue::~LoopCue() {
    if (cue_) seam::driver->stop(cue_);
}

bool LoopCue::isPlaying() const { return seam::driver->isPlaying(cue_); }

void LoopCue::start() { cue_ = seam::driver->play(name_); }

void LoopCue::stop() {
    if (cue_) seam::driver->stop(cue_);
    cue_.reset();
}

void LoopCue::setPitch(float v) { seam::driver->setPitch(cue_, v); }

// With a threshold of 0.1, a value of 0.2 starts a silent cue and sets its pitch in the same call,
// while exactly 0.1 stops it. Playing is asked again after the start, so a cue that failed to
// start gets no pitch.
void LoopCue::follow(float v, float threshold) {
    bool playing = isPlaying();
    if (v > threshold && !playing) {
        start();
        playing = isPlaying();
    } else if (v <= threshold && playing) {
        stop();
        playing = false;
    }
    if (playing) setPitch(v);
}

} // namespace strivalon
