/*
 * Stores five words as 20 bytes, low byte first, in a gzip file; saving goes through
 * writeGzFileAtomic, while loading reads the file directly.
 */
#include "game/frame/config/clearflag.h"

#include "game/frame/input/inputio.h"

#include <cstdio>
#include <unistd.h>
#include <zlib.h>

namespace strivalon {

namespace {
const char* const kFlagFile = "flag";
}

uint32_t* ClearFlag::getFlag(int mode) {
  if (mode < 0 || mode > 4) return nullptr;
  return &flags[mode];
}

bool ClearFlag::save() {
  unsigned char bytes[20];
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(flags[i] >> (8 * b));
  return writeGzFileAtomic(kFlagFile, [&](gzFile gz) { return gzwrite(gz, bytes, sizeof bytes) == static_cast<int>(sizeof bytes); });
}

void ClearFlag::load() {
  gzFile gz = gzopen(kFlagFile, "rb");
  if (!gz) return;
  for (int i = 0; i < 5; ++i) {
    unsigned char b[4];
    // A short file ends the loop: with 10 bytes, words 0 and 1 are read and the others stay.
    if (gzread(gz, b, 4) != 4) break;
    flags[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  gzclose(gz);
}

}  // namespace strivalon
