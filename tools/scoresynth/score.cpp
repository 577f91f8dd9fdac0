/*
 * Turns a text score into 16-bit WAVE bytes in three steps. parseScore builds the voices, with
 * notes held as a frequency and a length in beats; render mixes them and clips the sum; waveFile
 * adds the header. Notes and voice settings go to the latest voice, so "voice" must come first,
 * while rate, channels and tempo belong to the whole score. render runs after all lines are read,
 * so a setting also governs notes written above it. It relies on the ranges parseScore enforces,
 * such as a tempo above zero.
 */
#include "tools/scoresynth/score.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/sfxgen/synth.h"

namespace scoresynth {
namespace {

// Accepts lo and hi themselves, and refuses empty text, trailing characters, NaN and infinity. out
// changes only on success, so a caller can pass a field directly.
bool number(const std::string& s, double lo, double hi, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// "C5", "F#4", "Bb3" -> Hz; "R" -> 0.
bool noteHz(const std::string& s, double& hz) {
  if (s == "R") {
    hz = 0;
    return true;
  }
  // Octaves start at C, so A and B sit at the top of theirs, at 9 and 11.
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  int semi = kSemis[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#') ++semi, ++i;
  else if (s[i] == 'b') --semi, ++i;
  // Exactly one octave digit must be left at this point.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return false;
  // "Bb3": B is 11, the flat makes it 10, and 12 * (3 + 1) + 10 = 58.
  const int midi = 12 * (s[i] - '0' + 1) + semi;
  // 21 to 108 is A0 to C8, the range of a piano.
  if (midi < 21 || midi > 108) return false;
  hz = sfxgen::midiHz(midi);
  return true;
}

// A quarter note is one beat, so "4" gives 1 and "8." gives 4 / 8 * 1.5 = 0.75.
bool length(const std::string& s, double& beats) {
  std::string d = s;
  const bool dotted = !d.empty() && d.back() == '.';
  if (dotted) d.pop_back();
  int div = 0;
  if (d == "1") div = 1;
  else if (d == "2") div = 2;
  else if (d == "4") div = 4;
  else if (d == "8") div = 8;
  else if (d == "16") div = 16;
  else return false;
  beats = 4.0 / div * (dotted ? 1.5 : 1.0);
  return true;
}

}  // namespace

bool parseScore(const std::string& text, Score& out, std::string& error) {
  out = Score();
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.size() > 4096) {
      error = "line " + std::to_string(n) + ": too long";
      return false;
    }
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    auto fail = [&](const char* what) {
      error = "line " + std::to_string(n) + ": " + what;
      return false;
    };
    const std::string& key = w[0];
    double v = 0;
    if (key == "voice") {
      if (w.size() != 1) return fail("voice takes no value");
      if (out.voices.size() >= 16) return fail("more than 16 voices");
      out.voices.emplace_back();
      continue;
    }
    if (key == "notes") {
      if (out.voices.empty()) return fail("notes before any voice");
      // The key plus whole pairs makes an odd count: "notes C5 4 R 8" has five words.
      if (w.size() % 2 != 1) return fail("notes come in pairs of note and length");
      Voice& voice = out.voices.back();
      for (size_t i = 1; i + 1 < w.size(); i += 2) {
        Note note;
        if (!noteHz(w[i], note.hz)) return fail("bad note");
        if (!length(w[i + 1], note.beats)) return fail("bad length");
        // Counts the whole voice, since several "notes" lines add to the same list.
        if (voice.notes.size() >= 4096) return fail("more than 4096 notes in a voice");
        voice.notes.push_back(note);
      }
      continue;
    }
    // Every key from here on takes exactly one value.
    if (w.size() != 2) return fail("expected one value");
    if (key == "rate") {
      if (!number(w[1], 8000, 96000, v)) return fail("bad rate");
      // A fraction is cut off: 44100.5 becomes 44100.
      out.rate = int(v);
    } else if (key == "channels") {
      if (w[1] != "1" && w[1] != "2") return fail("channels must be 1 or 2");
      out.channels = w[1] == "1" ? 1 : 2;
    } else if (key == "tempo") {
      if (!number(w[1], 20, 400, out.tempo)) return fail("bad tempo");
    } else {
      if (out.voices.empty()) return fail("voice setting before any voice");
      Voice& voice = out.voices.back();
      if (key == "wave") {
        static const char* kWaves[4] = {"sine", "triangle", "square", "saw"};
        // -1 marks "no match yet". The index found here selects from kWave in render, so both
        // tables must keep the same order.
        voice.wave = -1;
        for (int i = 0; i < 4; ++i)
          if (w[1] == kWaves[i]) voice.wave = i;
        if (voice.wave < 0) return fail("unknown wave");
      } else if (key == "level") {
        if (!number(w[1], 0, 1, voice.level)) return fail("bad level");
      } else if (key == "attack") {
        if (!number(w[1], 0, 10000, voice.attackMs)) return fail("bad attack");
      } else if (key == "decay") {
        if (!number(w[1], 0, 100000, voice.decayMs)) return fail("bad decay");
      } else if (key == "release") {
        if (!number(w[1], 0, 10000, voice.releaseMs)) return fail("bad release");
      } else {
        return fail("unknown key");
      }
    }
  }
  if (out.voices.empty()) {
    error = "no voice";
    return false;
  }
  return true;
}

std::vector<int16_t> render(const Score& s) {
  // Seconds per beat: tempo 120 gives 0.5.
  const double beat = 60.0 / s.tempo;
  size_t frames = 0;
  for (const Voice& v : s.voices) {
    double beats = 0;
    for (const Note& n : v.notes) beats += n.beats;
    // The longest voice sets the length; shorter ones are silent to the end. No tail is added
    // because a release ends inside its note.
    frames = std::max(frames, size_t(std::llround(beats * beat * s.rate)));
  }
  std::vector<double> mix(frames, 0.0);
  static const sfxgen::Wave kWave[4] = {sfxgen::Wave::Sine, sfxgen::Wave::Triangle, sfxgen::Wave::Square,
                                        sfxgen::Wave::Saw};
  for (const Voice& v : s.voices) {
    double at = 0;
    for (const Note& n : v.notes) {
      // Both edges are rounded from the running beat total, not from single note lengths, so
      // rounding errors don't pile up and each note starts where the last one ended.
      const size_t first = size_t(std::llround(at * beat * s.rate));
      at += n.beats;
      const size_t end = std::min(frames, size_t(std::llround(at * beat * s.rate)));
      // A rest has 0 Hz. The position has already moved on, so skipping it leaves silence.
      if (n.hz <= 0) continue;
      const double len = double(end - first) / s.rate;
      // Milliseconds to seconds. The release is cut to the note's length so that its ramp cannot
      // begin before the note.
      const double attack = v.attackMs / 1000, release = std::min(v.releaseMs / 1000, len);
      for (size_t i = first; i < end; ++i) {
        const double t = double(i - first) / s.rate;
        double env = attack > 0 && t < attack ? t / attack : 1.0;
        // decayMs is a time constant: with 200, the level is down to about 37% at 200 ms after the
        // attack. 0 holds the level.
        if (v.decayMs > 0 && t > attack) env *= std::exp(-(t - attack) * 1000 / v.decayMs);
        // Multiplies instead of replacing, so a release that overlaps the attack or decay causes
        // no jump.
        if (release > 0 && t > len - release) env *= (len - t) / release;
        // hz * t is the phase in cycles and starts at 0 for each note.
        mix[i] += v.level * env * sfxgen::osc(kWave[v.wave], n.hz * t);
      }
    }
  }
  std::vector<int16_t> out(frames * s.channels);
  for (size_t i = 0; i < frames; ++i) {
    // Clipped after mixing because voices add up: two at 0.8 can reach 1.6. Full scale is 32767
    // both ways, so -32768 never occurs.
    const double c = std::max(-1.0, std::min(1.0, mix[i]));
    // Both channels of a stereo file get the same sample, interleaved.
    for (int ch = 0; ch < s.channels; ++ch) out[i * s.channels + ch] = int16_t(std::lround(c * 32767));
  }
  return out;
}

// Writes numbers byte by byte, lowest first, so the little-endian layout does not depend on the
// host.
std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, int rate, int channels) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t data = uint32_t(samples.size() * 2);
  tag("RIFF");
  // Counts everything after this field: "WAVE", the fmt chunk with its 8-byte head, and the data
  // chunk with its own, so 36 + data.
  u32(4 + 8 + 16 + 8 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  // Format 1 is plain PCM.
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The next field is the size of
  // one frame, here 4.
  u32(uint32_t(rate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  tag("data");
  u32(data);
  for (int16_t s : samples) u16(uint16_t(s));
  return b;
}

}  // namespace scoresynth
