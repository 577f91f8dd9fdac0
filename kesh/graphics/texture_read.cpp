// Picture containers and pixel conversion of the texture controller.
#include "kesh/data/reader.h"
#include "kesh/graphics/texture.h"

#include <cstring>

using namespace d3d9;

namespace {

using kesh::need;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The bytes are widened to unsigned before shifting, since a high byte shifted by 24 would not fit
// a signed int. Reading byte by byte also works at unaligned offsets.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// `count` entries (256 for 0) of 3 or 4 bytes at `at` into red, green, blue, alpha.
void readPalette(const uint8_t* data, size_t size, size_t& at, unsigned entryBytes, bool alphaFromData,
                 bool blueFirst, unsigned count, KdxgTLoadImgState& pic) {
  // A BMP header may give 0 used colours, which stands for the full 256.
  if (count == 0) count = 256;
  need((entryBytes == 3 || entryBytes == 4) && count <= 256);
  // Checking at against size first keeps size - at from wrapping around.
  need(at <= size && size_t(count) * entryBytes <= size - at);
  // The table is always full size, so any 8-bit pixel finds an entry; entries past count stay
  // transparent black.
  pic.palette.assign(1024, 0);
  const uint8_t* p = data + at;
  for (unsigned i = 0; i < count; ++i, p += entryBytes) {
    uint8_t* e = &pic.palette[i * 4];
    // Three layouts are read: blue first with an optional fourth byte, alpha first followed by
    // red, green and blue, and plain red, green, blue. The fourth byte of the first layout counts
    // as alpha only if the caller says so; otherwise the entry is opaque.
    if (blueFirst) {
      e[0] = p[2], e[1] = p[1], e[2] = p[0];
      e[3] = entryBytes == 4 && alphaFromData ? p[3] : 255;
    } else if (entryBytes == 4) {
      e[3] = p[0], e[0] = p[1], e[1] = p[2], e[2] = p[3];
    } else {
      e[0] = p[0], e[1] = p[1], e[2] = p[2], e[3] = 255;
    }
  }
  // Leaves at just behind the palette, where the callers that keep pixels there take their pixel
  // offset from.
  at += size_t(count) * entryBytes;
}

// A 100 x 30 picture gets a 128 x 32 texture, or 128 x 128 on a device that only takes squares.
void fit(KdxgTLoadImgState& pic, bool squareOnly) {
  pic.texWidth = KdxgFitTextureSize(pic.width);
  pic.texHeight = KdxgFitTextureSize(pic.height);
  if (squareOnly) pic.texWidth = pic.texHeight = pic.texWidth > pic.texHeight ? pic.texWidth : pic.texHeight;
}

// The pixels of the picture lie inside the data.
void needPixels(const KdxgTLoadImgState& pic, size_t size) {
  // Worked out in 64 bits so large header values cannot wrap. The last row needs only its pixels,
  // not a full pitch: 3 rows of 10 bytes at pitch 16 need 2 * 16 + 10 = 42 bytes.
  const uint64_t row = uint64_t(pic.width) * (pic.bits / 8);
  need(pic.offset <= size);
  if (pic.width == 0 || pic.height == 0) return;
  need(uint64_t(pic.height - 1) * pic.pitch + row <= size - pic.offset);
}

// The picture count is at byte 8 and a table of 32-bit offsets at byte 12. Each offset leads to a
// 16-byte header of format, width, height and pitch, followed by a palette for 8-bit pictures and
// then the pixels.
void readKdds(const uint8_t* d, size_t size, std::vector<KdxgTLoadImgState>& out) {
  need(size >= 12);
  uint32_t n = le32(d + 8);
  // Dividing the space left, rather than multiplying n by 4, avoids overflow with a huge count.
  need(n <= (size - 12) / 4);
  for (uint32_t i = 0; i < n; ++i) {
    size_t at = le32(d + 12 + 4 * i);
    need(at <= size && size - at >= 16);
    KdxgTLoadImgState pic;
    // The number in the data is used directly as a Format; the switch below turns away those it
    // does not list.
    pic.format = Format(le32(d + at));
    pic.width = le32(d + at + 4);
    pic.height = le32(d + at + 8);
    pic.pitch = le32(d + at + 12);
    switch (pic.format) {
      case FmtA8R8G8B8: case FmtX8R8G8B8: pic.bits = 32; break;
      case FmtR5G6B5: case FmtX1R5G5B5: case FmtA1R5G5B5: case FmtA4R4G4B4: pic.bits = 16; break;
      case FmtP8: pic.bits = 8; break;
      default: need(false);
    }
    size_t px = at + 16;
    if (pic.format == FmtP8) readPalette(d, size, px, 4, true, true, 256, pic);
    pic.offset = px;
    fit(pic, false);
    needPixels(pic, size);
    out.push_back(std::move(pic));
  }
}

void readBmp(const uint8_t* d, size_t size, KdxgTLoadImgState& pic) {
  // 54 bytes are the 14-byte file header and the 40-byte info header.
  need(size >= 54);
  int32_t w = int32_t(le32(d + 18)), h = int32_t(le32(d + 22));
  need(w >= 0 && h >= 0);  // top-down (negative height) pictures are not read
  pic.width = uint32_t(w);
  pic.height = uint32_t(h);
  pic.bits = le16(d + 28);
  size_t at = 54;
  switch (pic.bits) {
    case 8: pic.format = FmtP8; readPalette(d, size, at, 4, false, true, le32(d + 46), pic); break;
    case 16: pic.format = FmtR5G6B5; break;
    case 24: pic.format = FmtR8G8B8; break;
    case 32: pic.format = FmtX8R8G8B8; break;
    default: need(false);
  }
  pic.offset = at;
  pic.pitch = pic.width * (pic.bits / 8);
  // The first stored row is the bottom one; KdxgCopyPicture turns the rows over.
  pic.bottomUp = true;
}

void readTga(const uint8_t* d, size_t size, KdxgTLoadImgState& pic) {
  // Only uncompressed colour-mapped (1) and true-colour (2) images are accepted.
  need(size >= 18 && (d[2] == 1 || d[2] == 2));
  pic.width = le16(d + 12);
  pic.height = le16(d + 14);
  pic.bits = d[16];
  size_t at = 18;
  switch (pic.bits) {
    // Byte 7 is the palette entry size in bits: 24 gives 3 bytes and opaque entries, 32 gives 4
    // with alpha, and readPalette rejects other sizes.
    case 8: pic.format = FmtP8; readPalette(d, size, at, d[7] / 8u, d[7] == 32, true, 256, pic); break;
    case 16: pic.format = FmtX1R5G5B5; break;
    case 24: pic.format = FmtR8G8B8; break;
    case 32: pic.format = FmtA8R8G8B8; break;
    default: need(false);
  }
  pic.offset = at;
  pic.pitch = pic.width * (pic.bits / 8);
  pic.bottomUp = true;
}

// All header numbers are big-endian. The result has one picture for each palette the cell table
// uses, all sharing the same pixels, in palette order: if the cells name palettes 0 and 3, frame 0
// has palette 0 and frame 1 has palette 3.
void readZdw(const uint8_t* d, size_t size, bool squareOnly, std::vector<KdxgTLoadImgState>& out) {
  need(size >= 42 && be16(d + 8) == 8);
  KdxgTLoadImgState base;
  base.format = FmtP8;
  base.bits = 8;
  base.offset = be32(d + 10);
  base.pitch = be16(d + 14);
  base.height = be16(d + 20);
  base.width = be16(d + 22);
  fit(base, squareOnly);
  needPixels(base, size);
  size_t table = be32(d + 24), cells = size_t(be16(d + 34)) * be16(d + 36);
  size_t palettes = be32(d + 38);
  need(table <= size && cells <= size - table);
  bool used[16] = {};
  for (size_t i = 0; i < cells; ++i)
    if (d[table + i] < 16) used[d[table + i]] = true;  // other numbers name no palette
  for (unsigned p = 0; p < 16; ++p) {
    if (!used[p]) continue;
    KdxgTLoadImgState pic = base;
    size_t at = palettes + size_t(p) * 1024;
    // The second test catches a sum that wrapped around; readPalette checks the end of the palette
    // itself.
    need(palettes <= size && at >= palettes);
    readPalette(d, size, at, 4, true, false, 256, pic);
    out.push_back(std::move(pic));
  }
}

// A source pixel as A, R, G, B bytes.
void toArgb(const KdxgTLoadImgState& pic, const uint8_t* s, uint8_t& a, uint8_t& r, uint8_t& g, uint8_t& b) {
  // These widen 5, 6 and 4 bits to 8 so that zero stays 0 and the largest value becomes 255: for 5
  // bits, 31 gives 248 + 7 = 255 and 16 gives 128 + 3 = 131.
  auto c5 = [](unsigned x) { return uint8_t(x * 8 + x * 56 / 248); };
  auto c6 = [](unsigned x) { return uint8_t(x * 4 + x * 12 / 252); };
  auto c4 = [](unsigned x) { return uint8_t(x * 16 + x * 240 / 240); };
  switch (pic.bits) {
    case 8: {
      // Needs a 1024-byte palette, which KdxgCopyPicture checks before converting.
      const uint8_t* e = &pic.palette[size_t(s[0]) * 4];
      r = e[0], g = e[1], b = e[2], a = e[3];
      return;
    }
    case 16: {
      unsigned p = le16(s);
      switch (pic.format) {
        case FmtR5G6B5: a = 255, r = c5(p >> 11), g = c6((p >> 5) & 63), b = c5(p & 31); return;
        case FmtA4R4G4B4: a = c4(p >> 12), r = c4((p >> 8) & 15), g = c4((p >> 4) & 15), b = c4(p & 15); return;
        default:  // X1R5G5B5, A1R5G5B5
          a = pic.format == FmtA1R5G5B5 ? ((p & 0x8000) ? 255 : 0) : 255;
          r = c5((p >> 10) & 31), g = c5((p >> 5) & 31), b = c5(p & 31);
          return;
      }
    }
    case 24: b = s[0], g = s[1], r = s[2], a = 255; return;
    default: b = s[0], g = s[1], r = s[2], a = s[3]; return;
  }
}

}  // namespace

uint32_t KdxgFitTextureSize(uint32_t v) {
  // Larger sizes are left alone, which also keeps the doubling below from overflowing.
  if (v > 2048) return v;
  uint32_t t = 8;
  while (t < v) t <<= 1;
  return t;
}

bool KdxgReadPictures(const uint8_t* data, size_t size, bool squareOnly, std::vector<KdxgTLoadImgState>& out) {
  out.clear();
  try {
    need(data && size >= 2);
    // KDDS, BMP and ZDW are known by their first bytes. TGA has no such signature, so it comes
    // last and needs either the TRUEVISION footer or a zero first byte.
    if (size >= 4 && !std::memcmp(data, "KDDS", 4)) {
      readKdds(data, size, out);
      // readKdds sized its pictures without the square rule, so they are fitted again here.
      if (squareOnly)
        for (auto& p : out) fit(p, true);
    } else if (!std::memcmp(data, "BM", 2) || (size >= 4 && !std::memcmp(data, "ZDW.", 4))) {
      if (data[0] == 'B') {
        KdxgTLoadImgState pic;
        readBmp(data, size, pic);
        fit(pic, squareOnly);
        needPixels(pic, size);
        out.push_back(std::move(pic));
      } else {
        readZdw(data, size, squareOnly, out);
      }
    } else {
      bool footer = size >= 18 && !std::memcmp(data + size - 18, "TRUEVISION", 10);
      need(footer || data[0] == 0);
      KdxgTLoadImgState pic;
      readTga(data, size, pic);
      fit(pic, squareOnly);
      needPixels(pic, size);
      out.push_back(std::move(pic));
    }
  } catch (VornError<bool>* e) {
    delete e;
    // Pictures read before the failure are dropped too, so the caller gets all of them or none.
    out.clear();
    return false;
  }
  return true;
}

bool KdxgCopyPicture(const KdxgTLoadImgState& pic, const uint8_t* data, size_t size, Format format, uint8_t* dst,
                     int32_t dstPitch) {
  const unsigned sb = pic.bits / 8;
  const size_t row = size_t(pic.width) * sb;
  // The range is checked again here, so the copy does not depend on who filled in pic.
  if (pic.offset > size || (pic.height && uint64_t(pic.height - 1) * pic.pitch + row > size - pic.offset)) return false;
  // Without a palette, 8-bit pixels can only be copied unchanged.
  if (pic.bits == 8 && pic.palette.size() < 1024 && format != pic.format) return false;
  const bool same = format == pic.format;
  if (!same && format != FmtA8R8G8B8 && format != FmtA4R4G4B4) return false;
  for (uint32_t r = 0; r < pic.height; ++r) {
    const uint8_t* s = data + pic.offset + size_t(r) * pic.pitch;
    // In a bottom-up picture of height 4, source row 0 goes to texture row 3. Only the picture's
    // own width is written, so the rest of each texture row keeps what the caller put there.
    uint8_t* o = dst + size_t(pic.bottomUp ? pic.height - 1 - r : r) * dstPitch;
    if (same) {
      std::memcpy(o, s, row);
      continue;
    }
    for (uint32_t x = 0; x < pic.width; ++x, s += sb) {
      uint8_t a, rr, g, b;
      toArgb(pic, s, a, rr, g, b);
      if (format == FmtA8R8G8B8) {
        // A8R8G8B8 is a little-endian 32-bit value, so blue comes first in memory and alpha last.
        o[4 * x] = b, o[4 * x + 1] = g, o[4 * x + 2] = rr, o[4 * x + 3] = a;
      } else {
        // Keeps the upper four bits of each channel: alpha 255, red 131, green 64 and blue 16 give
        // 0xF841, stored low byte first.
        uint16_t p = uint16_t((a >> 4) << 12 | (rr >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        o[2 * x] = uint8_t(p), o[2 * x + 1] = uint8_t(p >> 8);
      }
    }
  }
  return true;
}
