// The game's sound set, synthesised: effects as WAV, music as Ogg Vorbis, and
// the manifest that describes both banks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sfxgen/synth.h"

namespace sfxgen {

struct Effect {
    std::string name, category;
    double volume = 1.0;
    int voices = 3;
    std::uint32_t loopStart = 0, loopLength = 0;
    std::string pitch;  // "base,slope,min,max" or empty
    Buffer pcm;
};

struct Piece {
    std::string name;  // cue name, also the file name
    Buffer pcm;        // loops as a whole
};

std::vector<Effect> makeEffects();
std::vector<Piece> makeMusic();

// Rewrites the stream serial number of every page of an Ogg file and fixes the
// page checksums, so that two encodings of the same samples are the same bytes.
bool fixOggSerial(std::vector<unsigned char>& bytes, std::uint32_t serial);

}  // namespace sfxgen
