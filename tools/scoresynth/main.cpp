// scoresynth SCORE OUT.wav: renders a text score into a 16-bit WAVE file.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/kbnpack/encode.h"
#include "tools/scoresynth/score.h"

// Reads the score, parses it, renders it and builds the WAVE bytes in memory; the output is
// written last, so a bad score never touches it.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scoresynth SCORE OUT.wav\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scoresynth: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  scoresynth::Score score;
  std::string error;
  if (!scoresynth::parseScore(text.str(), score, error)) {
    std::fprintf(stderr, "scoresynth: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // waveFile sees only interleaved samples, so it must get the same rate and channel count that
  // render used.
  const auto wav = scoresynth::waveFile(scoresynth::render(score), score.rate, score.channels);
  if (!keshtool::writeFile(argv[2], wav)) {
    std::fprintf(stderr, "scoresynth: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
