#include "kesh/data/pack.h"

#include "kesh/data/reader.h"

#include <cstring>
#include <new>

namespace {

uint32_t unitAt(const uint8_t* p, unsigned u) {
  uint32_t v = 0;
  for (unsigned i = 0; i < u; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void putUnit(uint8_t* p, unsigned u, uint32_t v) {
  for (unsigned i = 0; i < u; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Largest output the packed length can give, so a hostile unpacked size is
// refused before anything is allocated.
uint64_t lzMaxOut(uint64_t len, unsigned u, unsigned window) {
  uint64_t head = uint64_t(window) * u;
  if (len < head) return 0;
  return head + (len - head) / (2 + u) * 256 * u;
}
uint64_t rlMaxOut(uint64_t len, unsigned u) { return (len / (2 * u + 1) + 1) * 255 * u + len; }

// Window W units raw, then tokens {offset, count, literal unit}: count units
// from (position - W + offset), copied as a block of the bytes as they were.
bool unpackLz(uint8_t* out, size_t size, const uint8_t* in, size_t len, unsigned u, unsigned window) {
  size_t head = size_t(window) * u;
  if (head > len || head > size) return false;
  std::memcpy(out, in, head);
  size_t pos = head / u, units = size / u, at = head;
  while (at < len) {
    if (len - at < 2 + size_t(u)) return false;
    size_t o = in[at], n = in[at + 1];
    if (n + 1 > units - pos) return false;
    if (n) {
      if (o >= window) return false;  // output not yet written
      size_t src = pos - window + o;  // pos >= window: never before the start
      std::memmove(out + pos * u, out + src * u, n * u);
    }
    std::memcpy(out + (pos + n) * u, in + at + 2, u);
    pos += n + 1;
    at += 2 + u;
  }
  return pos == units;
}

// A unit other than the marker is itself; marker, marker is one marker;
// marker, unit, count byte is the unit count times.
bool unpackRl(uint8_t* out, size_t size, const uint8_t* in, size_t len, unsigned u, uint32_t marker) {
  size_t units = size / u, pos = 0, at = 0;
  while (at < len) {
    if (len - at < u) return false;
    uint32_t x = unitAt(in + at, u);
    at += u;
    if (x != marker) {
      if (pos == units) return false;
      putUnit(out + pos++ * u, u, x);
      continue;
    }
    if (len - at < u) return false;
    uint32_t y = unitAt(in + at, u);
    at += u;
    if (y == marker) {
      if (pos == units) return false;
      putUnit(out + pos++ * u, u, y);
      continue;
    }
    if (at == len) return false;
    size_t c = in[at++];
    if (c > units - pos) return false;
    for (size_t i = 0; i < c; ++i) putUnit(out + pos++ * u, u, y);
  }
  return pos == units;
}

}  // namespace

bool KeshIsPackedData(const void* block, size_t blockSize) {
  if (!block || blockSize < 4) return false;
  return !std::memcmp(block, "KCNC", 4) || !std::memcmp(block, "KCLZ", 4) ||
         !std::memcmp(block, "KCRL", 4);
}

bool KeshUnpackData(unsigned char*& out, unsigned int& outSize, const void* block, size_t blockSize) {
  out = nullptr;
  outSize = 0;
  if (!KeshIsPackedData(block, blockSize)) return false;
  const uint8_t* b = static_cast<const uint8_t*>(block);
  kesh::ByteReader r(block, blockSize);
  char tag[4];
  uint32_t version = 0, size = 0;
  r.bytes(tag, 4);
  if (!r.u32(version) || !r.u32(size)) return false;

  if (!std::memcmp(tag, "KCNC", 4)) {
    if (size > r.left()) return false;
    uint8_t* buf = new (std::nothrow) uint8_t[size ? size : 1];
    if (!buf) return false;
    if (size) std::memcpy(buf, b + 12, size);
    out = buf;
    outSize = size;
    return true;
  }

  uint32_t len = 0, param = 0;
  if (version != 1 || !r.u32(len) || !r.u32(param) || len > r.left()) return false;
  unsigned u = param & 0xFFFF, hi = param >> 16;
  if ((u != 1 && u != 2 && u != 4) || size % u) return false;
  bool lz = !std::memcmp(tag, "KCLZ", 4);
  if (size > (lz ? lzMaxOut(len, u, hi) : rlMaxOut(len, u))) return false;

  uint8_t* buf = new (std::nothrow) uint8_t[size ? size : 1]();
  if (!buf) return false;
  const uint8_t* in = b + 20;
  uint32_t marker = u == 1 ? (hi & 0xFF) : hi;
  bool ok = lz ? unpackLz(buf, size, in, len, u, hi) : unpackRl(buf, size, in, len, u, marker);
  if (!ok) {
    delete[] buf;
    return false;
  }
  out = buf;
  outSize = size;
  return true;
}

void KeshFreeBuffer(unsigned char*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}
