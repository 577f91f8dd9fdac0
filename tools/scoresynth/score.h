// Text scores and their rendering: voices of notes mixed into one 16-bit
// RIFF WAVE with only a "fmt " and a "data" chunk.
//
// A score is lines of "key value..." ("#" starts a comment):
//   rate 44100            samples a second (8000..96000)
//   channels 2            1 or 2 (every voice in both)
//   tempo 120             quarter notes a minute
//   voice                 starts a voice; the keys below belong to it
//   wave sine|triangle|square|saw
//   level 0.3             peak of each note, 0..1
//   attack 5              ms
//   decay 0               ms of exponential decay, 0 = held
//   release 40            ms faded out at the end of each note
//   notes C5 4 R 8 F#4 2  note (A0..C8, "R" rest) and length (1 whole, 2, 4,
//                         8, 16, optionally dotted "4.")
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace scoresynth {

struct Note {
  double hz = 0;     // 0: rest
  double beats = 0;  // quarter notes
};

struct Voice {
  int wave = 0;  // 0 sine, 1 triangle, 2 square, 3 saw
  double level = 0.3, attackMs = 5, decayMs = 0, releaseMs = 40;
  std::vector<Note> notes;
};

struct Score {
  int rate = 44100, channels = 1;
  double tempo = 120;
  std::vector<Voice> voices;
};

// Parses a score; false with a message "line N: ..." on the first error.
bool parseScore(const std::string& text, Score& out, std::string& error);
// Interleaved 16-bit samples of the mixed voices (clipped), as long as the
// longest voice.
std::vector<int16_t> render(const Score& s);
// The RIFF WAVE bytes of 16-bit samples.
std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, int rate, int channels);

}  // namespace scoresynth
