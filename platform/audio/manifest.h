// Text description of the sound banks: categories, music cues and effect cues.
//
//   soundbank 1
//   category <name> [parent=<name>]
//   music  <cue> file=<path> category=<name> [volume=<f>] [loopstart=<frame>]
//   effect <cue> file=<path> category=<name> [volume=<f>] [loop=<start>,<length>]
//          [pitch=<base>,<slope>,<min>,<max>] [voices=<n>]
//
// One declaration a line; '#' starts a comment; tokens are separated by blanks.
// Paths are relative to the manifest's directory and may not leave it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace audio {

struct CategoryDecl {
    std::string name;
    int parent = -1;  // index into Manifest::categories, -1 for a root
};

// Playback rate from a cue's "Pitch" value v: clamp(base + slope * |v|, min, max).
struct PitchMap {
    bool enabled = false;
    float base = 1.0f, slope = 0.0f, min = 1.0f, max = 1.0f;
    float rate(float v) const;
};

struct CueDecl {
    std::string name;
    std::string file;
    int category = -1;
    float volume = 1.0f;
    std::uint32_t loopStart = 0;   // frames
    std::uint32_t loopLength = 0;  // frames; 0 = plays once (effects only)
    PitchMap pitch;                // effects only
    int voices = 4;                // effects only
};

struct Manifest {
    std::vector<CategoryDecl> categories;
    std::vector<CueDecl> music;
    std::vector<CueDecl> effects;
};

constexpr int kMaxVoicesPerCue = 16;
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// Parses a manifest; on failure returns false with "line N: reason" in error.
bool parseManifest(const std::string& text, Manifest& out, std::string& error);

// A path that stays below its base: relative, no "." or ".." parts, plain characters.
bool isSafeRelativePath(const std::string& path);

}  // namespace audio
}  // namespace platform
