// Little-endian 32-bit fields of the game's gzip streams.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "platform/datadir/atomic_file.h"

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

// Writes a gzip file through the atomic writer: `fill` writes the uncompressed
// bytes; false when it fails or the file cannot be written.
inline bool writeGzFileAtomic(const std::string& path, const std::function<bool(gzFile)>& fill) {
  return platform::writeFileAtomic(path, [&](FILE* f) {
    // zlib writes through its own descriptor; the writer syncs the file after it.
    int fd = dup(fileno(f));
    if (fd < 0) return false;
    gzFile gz = gzdopen(fd, "wb");
    if (!gz) {
      close(fd);
      return false;
    }
    bool ok = fill(gz);
    if (gzclose(gz) != Z_OK) ok = false;
    return ok;
  });
}

}  // namespace strivalon
