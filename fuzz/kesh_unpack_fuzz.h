// Shared body of the packed-block targets: any input, given one tag.
#pragma once
#include "kesh/data/pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Overwrites the first four bytes of a private copy with the tag, then aborts unless success gives
// a buffer and failure leaves both pointer and size zero.
inline int fuzzUnpack(const char* tag, const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  if (block.size() >= 4) std::memcpy(block.data(), tag, 4);
  unsigned char* out = nullptr;
  unsigned outSize = 0;
  if (KeshUnpackData(out, outSize, block.data(), block.size())) {
    if (!out) std::abort();
    // Touching the last byte exposes an overstated size under ASan.
    volatile unsigned char sink = outSize ? out[outSize - 1] : 0;
    (void)sink;
  } else if (out || outSize) {
    std::abort();
  }
  KeshFreeBuffer(out);
  return 0;
}
