/*
 * Recognises sound data by its first bytes and finds the format and sample range of RIFF WAVE
 * data. One chunk walker serves files and memory through a read callback, and stops once it has
 * both a format and a data range.
 */
#include "kesh/sound/wave.h"

#include <cstring>

KdxsDataKind KdxsCheckData(const uint8_t* h, size_t n) {
  if (!h) return KdxsDataKind::Unknown;
  if (n >= 4 && !std::memcmp(h, "OggS", 4)) return KdxsDataKind::Ogg;
  // The match needs bytes 8 to 14, hence at least 15.
  if (n >= 15 && !std::memcmp(h + 8, "WAVEfmt", 7)) return KdxsDataKind::Wave;
  return KdxsDataKind::Unknown;
}

bool KdxsWalkWave(const std::function<size_t(uint64_t, size_t, uint8_t*)>& read, uint64_t size, bool inMemory,
                  KdxsWaveInfo& out) {
  out = KdxsWaveInfo();
  uint8_t h[12];
  if (size < 12 || read(0, 12, h) != 12 || std::memcmp(h, "RIFF", 4) || std::memcmp(h + 8, "WAVE", 4)) return false;
  uint64_t at = 12;
  // `at` never passes `size`, so the unsigned `size - at` cannot wrap. In a plain file "fmt "
  // starts at 12 with a 16-byte body at 20, and "data" at 36 gives dataOffset 44.
  while (!(out.hasFormat && out.hasData)) {
    uint8_t c[8];
    if (size - at < 8 || read(at, 8, c) != 8) {
      // the data ends: a stream with a format plays an empty range
      return !inMemory && out.hasFormat;
    }
    const uint32_t n = uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
    at += 8;
    const uint64_t left = size - at;
    if (!std::memcmp(c, "fmt ", 4)) {
      uint8_t f[16];
      if (n < 16 || left < 16 || read(at, 16, f) != 16) return false;
      auto u16 = [&](int i) { return uint16_t(f[i] | f[i + 1] << 8); };
      auto u32 = [&](int i) { return uint32_t(u16(i)) | uint32_t(u16(i + 2)) << 16; };
      out.format = {u16(0), u16(2), u32(4), u32(8), u16(12), u16(14)};
      out.hasFormat = true;
    } else if (!std::memcmp(c, "data", 4)) {
      if (inMemory && !out.hasFormat) return false;  // "fmt " first
      out.dataOffset = at;
      // A stream chunk that claims 5000 bytes with 3000 left is cut to 3000.
      out.dataSize = n <= left ? n : inMemory ? 0 : left;
      if (inMemory && n > left) return false;
      out.hasData = true;
    } else if (std::memcmp(c, "LIST", 4) && std::memcmp(c, "Appl", 4) && std::memcmp(c, "fact", 4) &&
               std::memcmp(c, "inst", 4)) {
      return false;
    }
    // Leaves before the size check below, which would otherwise judge a data chunk already cut to
    // fit.
    if (out.hasFormat && out.hasData) break;
    if (n > left) return !inMemory && out.hasFormat;
    at += n;  // sizes as stored, no pad byte
  }
  return true;
}

bool KdxsParseWave(const uint8_t* data, size_t size, KdxsWaveInfo& out) {
  if (!data) return false;
  return KdxsWalkWave(
      [&](uint64_t off, size_t n, uint8_t* buf) {
        // Guards the subtraction below from wrapping.
        if (off > size) return size_t(0);
        size_t k = size - off < n ? size_t(size - off) : n;
        std::memcpy(buf, data + off, k);
        return k;
      },
      size, true, out);
}
