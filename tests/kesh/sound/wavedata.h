// WAVE data written in memory for the sound tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Low half first keeps the bytes little-endian on any host: 0x12345678 is stored as 78 56 34 12.
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// The id must have four characters. No pad byte follows an odd body, so the next header comes
// directly after a 7-byte chunk.
inline void chunk(Bytes& b, const char* id, const Bytes& body) {
  b.insert(b.end(), id, id + 4);
  put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}
// The body is 16 bytes, or 18 with a zero extension size. Two channels at 22050 Hz and 16 bits
// give 88200 bytes a second and a block of 4.
inline Bytes fmtChunk(uint16_t channels, uint32_t rate, uint16_t bits, bool eighteen = false) {
  Bytes f;
  put16(f, 1);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, uint16_t(channels * bits / 8));
  put16(f, bits);
  if (eighteen) put16(f, 0);
  return f;
}
// RIFF WAVE of the given chunks, in order.
inline Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (auto& c : chunks) chunk(body, c.first, c.second);
  Bytes b{'R', 'I', 'F', 'F'};
  // The RIFF size counts WAVE and the chunks but not the 8 bytes of id and size in front.
  put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
// 16-bit PCM sine of `frames` frames on every channel.
inline Bytes sine(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amp) {
  Bytes b;
  for (uint32_t i = 0; i < frames; ++i) {
    // amp may not exceed 1, or the sample no longer fits int16_t.
    int16_t s = int16_t(std::lround(amp * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    for (uint16_t c = 0; c < channels; ++c) put16(b, uint16_t(s));
  }
  return b;
}
inline Bytes toneWave(double seconds, uint16_t channels = 2, uint32_t rate = 44100, double amp = 0.5) {
  return riff({{"fmt ", fmtChunk(channels, rate, 16)}, {"data", sine(uint32_t(seconds * rate), channels, rate, 440, amp)}});
}
inline void writeFile(const std::string& path, const Bytes& b) {
  // The temporary stream closes at the end of this statement, so the file is complete for whoever
  // opens it next.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}
