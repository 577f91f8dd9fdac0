// Text scores: parse, and render the ones that parse (bounded in length).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/scoresynth/score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  scoresynth::Score score;
  std::string error;
  if (!scoresynth::parseScore(std::string(reinterpret_cast<const char*>(data), size), score, error)) return 0;
  // keep each run short: at most 20 s of the slowest tempo at the lowest rate
  double beats = 0;
  for (const auto& v : score.voices)
    for (const auto& n : v.notes) beats += n.beats;
  if (beats * 60.0 / score.tempo * score.rate > 2e6) return 0;
  const auto pcm = scoresynth::render(score);
  const auto wav = scoresynth::waveFile(pcm, score.rate, score.channels);
  return wav.size() >= 44 ? 0 : 1;
}
