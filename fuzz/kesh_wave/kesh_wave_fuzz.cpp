// The WAVE chunk walk, as the memory player reads data and as a stream reads a file.
#include "kesh/sound/wave.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KdxsWaveInfo info;
  if (KdxsParseWave(data, size, info) && (info.dataOffset > size || info.dataSize > size - info.dataOffset)) std::abort();
  KdxsCheckData(data, size < 16 ? size : 16);
  KdxsWalkWave(
      [&](uint64_t at, size_t n, uint8_t* buf) {
        if (at > size) return size_t(0);
        size_t k = size - at < n ? size_t(size - at) : n;
        if (k) std::memcpy(buf, data + at, k);
        return k;
      },
      size, false, info);
  return 0;
}
