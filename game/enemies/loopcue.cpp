#include "game/enemies/loopcue.h"

#include <exception>

#include "game/frame/app/app.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"

namespace strivalon {

namespace seam {
namespace {
CueDriver engineDriver;
CueDriver* driver = &engineDriver;
} // namespace

XactCueHandle CueDriver::play(const char* name, RefPtr<Sound>& sound) {
    if (!sound) {
        App* app = getApp();
        Resource* r = app ? app->getResource() : nullptr;
        if (!r) return XactCueHandle();
        try {
            sound = r->getSound(name);
        } catch (const std::exception&) {
            return XactCueHandle();
        }
    }
    return sound ? sound->play() : XactCueHandle();
}
bool CueDriver::isPlaying(const XactCueHandle& h) { return h && XactIsCuePlaying(h); }
void CueDriver::stop(const RefPtr<Sound>& sound, const XactCueHandle& h) {
    if (sound) sound->stop(h);
    else XactDestroyCue(h);
}
void CueDriver::setPitch(const XactCueHandle& h, float v) { XactSetCuePitch(h, v); }

void CueDriver::playOnce(const char* name) { playSound(name); }
void playOnce(const char* name) { driver->playOnce(name); }

void setCueDriver(CueDriver* d) { driver = d ? d : &engineDriver; }
} // namespace seam

LoopCue::~LoopCue() {
    if (cue_) seam::driver->stop(sound_, cue_);
}

bool LoopCue::isPlaying() const { return seam::driver->isPlaying(cue_); }

void LoopCue::start() { cue_ = seam::driver->play(name_, sound_); }

void LoopCue::stop() {
    if (cue_) seam::driver->stop(sound_, cue_);
    cue_.reset();
}

void LoopCue::setPitch(float v) { seam::driver->setPitch(cue_, v); }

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
