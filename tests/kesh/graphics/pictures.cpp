/*
 * Builds BMP, TGA, KDDS and ZDW pictures in memory. The small writers append integers byte by
 * byte, so the result does not depend on the host's byte order; ZDW fields are stored high byte
 * first, those of the other three low byte first. Each builder works out its offsets from the
 * sizes of the parts, writes the header and appends the parts unchanged. Nothing is checked
 * against the stated width and height, so row padding is up to the caller.
 */
#include "pictures.h"

namespace {
void le16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void le32(Bytes& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void be16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void be32(Bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}
}  // namespace

Bytes makeBmp(int32_t w, int32_t h, uint16_t bits, const Bytes& rows, const Bytes& palette, uint32_t colours) {
  Bytes b{'B', 'M'};
  le32(b, uint32_t(54 + palette.size() + rows.size()));
  le32(b, 0);
  le32(b, uint32_t(54 + palette.size()));
  le32(b, 40);
  le32(b, uint32_t(w));
  // A negative height keeps its bit pattern through the cast; in a BMP it marks rows stored
  // top-down.
  le32(b, uint32_t(h));
  le16(b, 1);
  le16(b, bits);
  le32(b, 0);
  le32(b, uint32_t(rows.size()));
  le32(b, 0);
  le32(b, 0);
  le32(b, colours);
  le32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

Bytes makeTga(uint16_t w, uint16_t h, uint8_t bits, const Bytes& rows, bool footer, uint8_t type, uint8_t idLength,
              const Bytes& colourMap, uint8_t mapBits) {
  // The map length bytes 0, 1 read as 256 entries. idLength is only announced here: the id bytes
  // must lead the data passed in.
  Bytes b{idLength, uint8_t(colourMap.empty() ? 0 : 1), type, 0, 0, 0, 1, mapBits, 0, 0, 0, 0};
  le16(b, w);
  le16(b, h);
  b.push_back(bits);
  b.push_back(0);
  b.insert(b.end(), colourMap.begin(), colourMap.end());
  b.insert(b.end(), rows.begin(), rows.end());
  if (footer) {
    le32(b, 0);
    le32(b, 0);
    std::string sig = "TRUEVISION-XFILE.";
    b.insert(b.end(), sig.begin(), sig.end());
    b.push_back(0);
  }
  return b;
}

Bytes makeKdds(const std::vector<KddsPicture>& pictures) {
  Bytes b{'K', 'D', 'D', 'S'};
  le32(b, 0);
  le32(b, uint32_t(pictures.size()));
  // Offsets count from the start of the file: with two pictures the first begins at 12 + 8 = 20.
  uint32_t at = uint32_t(12 + 4 * pictures.size());
  for (const auto& p : pictures) {
    le32(b, at);
    at += uint32_t(16 + p.palette.size() + p.pixels.size());
  }
  for (const auto& p : pictures) {
    le32(b, p.format);
    le32(b, p.w);
    le32(b, p.h);
    le32(b, p.pitch);
    b.insert(b.end(), p.palette.begin(), p.palette.end());
    b.insert(b.end(), p.pixels.begin(), p.pixels.end());
  }
  return b;
}

Bytes makeZdw(uint16_t w, uint16_t h, const Bytes& pixels, uint16_t cols, uint16_t rows, const Bytes& table,
              const Bytes& palettes) {
  Bytes b{'Z', 'D', 'W', '.', 0, 0, 0, 0};
  const uint32_t pixelsAt = 64, tableAt = uint32_t(pixelsAt + pixels.size()), palAt = uint32_t(tableAt + table.size());
  be16(b, 8);
  be32(b, pixelsAt);
  be16(b, w);  // pitch
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);
  be32(b, tableAt);
  be32(b, 0);
  be16(b, 0);
  be16(b, cols);
  be16(b, rows);
  be32(b, palAt);
  // The fields end at byte 42; zeros fill up to 64 so that pixelsAt holds true.
  b.resize(pixelsAt, 0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), palettes.begin(), palettes.end());
  return b;
}

Bytes zdwPalettes() {
  Bytes b;
  for (int p = 0; p < 16; ++p)
    for (int i = 0; i < 256; ++i) {
      b.push_back(255);
      b.push_back(uint8_t(p * 16));
      b.push_back(uint8_t(i));
      b.push_back(uint8_t(255 - i));
    }
  return b;
}
