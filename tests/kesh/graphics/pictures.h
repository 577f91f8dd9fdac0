// Picture containers written byte by byte for the texture tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// 54-byte header, palette (8 bits: `palette` as B,G,R,0 quads), rows as given (bottom-up).
Bytes makeBmp(int32_t w, int32_t h, uint16_t bits, const Bytes& rows, const Bytes& palette = {}, uint32_t colours = 0);
// 18-byte header (type, colour-map entry bits, depth), colour map, rows, optional 2.0 footer.
Bytes makeTga(uint16_t w, uint16_t h, uint8_t bits, const Bytes& rows, bool footer = false, uint8_t type = 2,
              uint8_t idLength = 0, const Bytes& colourMap = {}, uint8_t mapBits = 0);
struct KddsPicture {
  uint32_t format, w, h, pitch;
  Bytes pixels;
  Bytes palette;  // P8: 1024 bytes B,G,R,A
};
Bytes makeKdds(const std::vector<KddsPicture>& pictures);
// 8-bit picture, top-down; `table` of cols x rows palette numbers; `palettes` 16 x 1024 (A,R,G,B).
Bytes makeZdw(uint16_t w, uint16_t h, const Bytes& pixels, uint16_t cols, uint16_t rows, const Bytes& table,
              const Bytes& palettes);
// 16 palettes of 256 entries, palette p entry i = A 255, R p*16, G i, B 255 - i.
Bytes zdwPalettes();
