// Cue and bank engine over OpenAL Soft and libsndfile.
//
// A manifest (manifest.h) names the categories and two banks: music cues,
// streamed from their files in a few refilled buffers, and effect cues,
// decoded into memory when the engine opens. A cue's gain is its own volume
// times its category's volume (categories do not multiply with their
// parents); pausing a category pauses every cue in it or below it.
//
// Every operation takes one lock, so any thread may call the engine. Before
// open() succeeds, and after close(), requests do nothing. OpenAL's current
// context is process-wide: open one engine at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/manifest.h"

namespace platform {
namespace audio {

constexpr std::uint16_t kInvalidIndex = 0xFFFF;

enum class Bank { Music = 0, Effects = 1 };

enum class Status {
    Ok = 0,
    AlreadyOpen,
    NoDevice,     // no output device, or no context on it
    NotFound,     // manifest or a sound file missing
    BadManifest,  // manifest unreadable or malformed
    BadSound,     // a sound file that cannot be decoded or does not fit its declaration
};
const char* statusText(Status s);

// Cue state bits.
enum : unsigned {
    kCuePreparing = 0x02,
    kCuePlaying = 0x08,
    kCueStopped = 0x20,
    kCuePaused = 0x40,
};

// Identifies one started cue; 0 is no cue.
using CueId = std::uint32_t;

struct WaveInfo {
    std::string name;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 16;
    std::uint32_t durationSamples = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    bool streaming = false;
};

// Buffers of a streaming cue and the frames in each.
constexpr int kStreamBuffers = 4;
constexpr int kStreamBufferFrames = 8192;
// Voices playing at once over both banks.
constexpr int kMaxVoices = 48;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens the default output device and loads "<dir>/<manifestName>". On a
    // failure everything opened so far is closed again; lastError() tells why.
    Status open(const std::string& dir, const std::string& manifestName = "manifest.txt");
    void close();
    bool isOpen() const;
    std::string lastError() const;

    std::uint16_t findCategory(const std::string& name) const;
    bool setCategoryVolume(std::uint16_t category, float volume);
    float getCategoryVolume(std::uint16_t category) const;
    bool pauseCategory(std::uint16_t category, bool pause);

    std::uint16_t findCue(Bank bank, const std::string& name) const;
    bool getWaveInfo(Bank bank, std::uint16_t cue, WaveInfo& out) const;

    // Starts a cue. A kept cue lives until destroyCue, also after it ended; one
    // that is not kept is forgotten when it ends. Returns 0 when nothing started.
    CueId play(Bank bank, std::uint16_t cue, bool keep);
    // Stops and forgets a started cue; false when it is unknown.
    bool destroyCue(CueId id);
    // Stops every started cue of a cue index.
    bool stopCue(Bank bank, std::uint16_t cue);
    // State bits of a started cue; kCueStopped for an unknown or ended one.
    unsigned getCueState(CueId id) const;
    // Cue variables: "Pitch" sets the playback rate through the cue's pitch map
    // (cues without one keep their rate). False for an unknown cue or variable.
    bool setCueVariable(CueId id, const std::string& name, float value);

    // Housekeeping: refills streams, restarts starved ones, forgets ended cues.
    void doWork();

    int activeVoices() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace audio
}  // namespace platform
