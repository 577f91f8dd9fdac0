// Shared body of the texture-container targets: read the pictures of any
// input given one container's first bytes, then convert each into memory.
#pragma once
#include "kesh/graphics/texture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

inline int fuzzPictures(const char* magic, size_t magicSize, const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size);
  if (in.size() >= magicSize) std::memcpy(in.data(), magic, magicSize);
  std::vector<KdxgTLoadImgState> pics;
  if (!KdxgReadPictures(in.data(), in.size(), false, pics)) return 0;
  for (const auto& p : pics) {
    if (uint64_t(p.texWidth) * p.texHeight > (1u << 22)) continue;
    for (d3d9::Format f : {d3d9::FmtA8R8G8B8, d3d9::FmtA4R4G4B4}) {
      const int32_t pitch = int32_t(p.texWidth * d3d9::bytesPerPixel(f));
      std::vector<uint8_t> dst(size_t(pitch) * p.texHeight);
      if (p.width > p.texWidth || p.height > p.texHeight) std::abort();
      KdxgCopyPicture(p, in.data(), in.size(), f, dst.data(), pitch);
    }
  }
  return 0;
}
