/*
 * Moves five 32-bit words to and from a gzip file. save() fills a temporary file and renames it
 * over the real one, so a failed write leaves the old flags in place.
 */
#include "game/frame/clearflag.h"

#include <cstdio>
#include <string>
#include <fcntl.h>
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
  std::string tmp = std::string(kFlagFile) + ".tmp";
  gzFile gz = gzopen(tmp.c_str(), "wb");
  if (!gz) return false;
  unsigned char bytes[20];
  // The low byte goes first whatever the processor: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(flags[i] >> (8 * b));
  bool ok = gzwrite(gz, bytes, sizeof bytes) == static_cast<int>(sizeof bytes);
  // zlib may hold data back until the close, so a full disk can first show up here.
  if (gzclose(gz) != Z_OK) ok = false;
  if (ok) {
    // Make the new file durable before it replaces the old one.
    int fd = open(tmp.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) ok = false;
    if (fd >= 0) close(fd);
  }
  if (ok && std::rename(tmp.c_str(), kFlagFile) != 0) ok = false;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

void ClearFlag::load() {
  gzFile gz = gzopen(kFlagFile, "rb");
  if (!gz) return;
  for (int i = 0; i < 5; ++i) {
    unsigned char b[4];
    if (gzread(gz, b, 4) != 4) break;
    flags[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  gzclose(gz);
}

}  // namespace strivalon
