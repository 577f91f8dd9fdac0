// A generated digit texture for the coin display: 29 frames, digits 8x16,
// labels 16x16, frame k filled with the colour digitColour(k).
#pragma once
#include <cstdint>

#include "pictures.h"

inline uint32_t digitColour(int k) { return 0xFF000000u | uint32_t(k * 8) << 16 | uint32_t(255 - k * 8) << 8 | 0x40; }
inline int digitWidth(int k) { return (k <= 9 || (k >= 15 && k <= 24)) ? 8 : 16; }

inline Bytes makeDigitTexture() {
  std::vector<KddsPicture> pics;
  for (int k = 0; k < 29; ++k) {
    const uint32_t w = uint32_t(digitWidth(k)), h = 16, c = digitColour(k);
    KddsPicture p{21, w, h, w * 4, {}, {}};
    for (uint32_t i = 0; i < w * h; ++i)
      for (int b = 0; b < 4; ++b) p.pixels.push_back(uint8_t(c >> (8 * b)));
    pics.push_back(p);
  }
  return makeKdds(pics);
}
