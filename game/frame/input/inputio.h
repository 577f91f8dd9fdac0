// Little-endian 32-bit fields of the game's gzip streams.
#pragma once
#include <cstdint>
#include <zlib.h>

namespace strivalon {

inline bool readInt32(gzFile in, int32_t& v) {
  unsigned char b[4];
  if (gzread(in, b, 4) != 4) return false;
  v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

inline bool writeInt32(gzFile out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return gzwrite(out, b, 4) == 4;
}

}  // namespace strivalon
