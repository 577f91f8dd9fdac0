/*
 * Packs byte strings into stored, window-compressed or run-length blocks, and joins finished
 * entries into a bank with an offset table. The two compressing packers work in units of 1, 2 or 4
 * bytes and share one header layout; the stored block has a shorter one. Numbers are written low
 * byte first whatever the host. Bad arguments give an empty result, which no block can be, since
 * even empty data gets a header. No state is kept between calls.
 */
#include "tools/kbnpack/encode.h"

#include "platform/datadir/atomic_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace keshtool {

namespace {

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// i counts units, not bytes; the caller keeps it inside the data. With u = 2 the bytes 34 12 read
// as 0x1234.
uint32_t unitAt(const Bytes& d, size_t i, unsigned u) {
  uint32_t v = 0;
  for (unsigned k = 0; k < u; ++k) v |= uint32_t(d[i * u + k]) << (8 * k);
  return v;
}

void putUnit(Bytes& b, uint32_t v, unsigned u) {
  for (unsigned k = 0; k < u; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// 20 bytes ahead of the packed data: tag, 1, unpacked size, packed size, then the unit in the low
// half and hi in the high half. hi must fit 16 bits, which both callers check.
Bytes header(const char* tag, uint32_t size, const Bytes& packed, unsigned unit, unsigned hi) {
  Bytes b(tag, tag + 4);
  put32(b, 1);
  put32(b, size);
  put32(b, static_cast<uint32_t>(packed.size()));
  put32(b, unit | hi << 16);
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// The unit is tested first, so a unit of 0 never reaches the modulo.
bool unitOk(const Bytes& data, unsigned u) { return (u == 1 || u == 2 || u == 4) && data.size() % u == 0; }

}  // namespace

Bytes packStored(const Bytes& data) {
  Bytes b{'K', 'C', 'N', 'C'};
  put32(b, 0);
  put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Greedy: at each position the longest earlier run reachable by the token's
// offset (back distances window-255..window), never overlapping the output.
Bytes packLz(const Bytes& data, unsigned u, unsigned window) {
  // A window longer than the data is refused: 100 units need a window of at most 100, not the
  // default 255.
  if (!unitOk(data, u) || window > 0xFFFF) return {};
  size_t units = data.size() / u;
  if (window > units) return {};
  // The first window units go out raw, without tokens, so the first match already has a full
  // window behind it.
  Bytes out(data.begin(), data.begin() + window * u);
  size_t pos = window;
  while (pos < units) {
    size_t bestLen = 0, bestOff = 0;
    size_t maxLen = units - pos - 1;  // a literal must follow
    if (maxLen > 255) maxLen = 255;
    for (size_t o = 0; o < 256 && o < window; ++o) {
      if (pos + o < window) continue;
      // Offset 0 is the farthest unit back. Capping the length at the distance keeps a copy from
      // reading units it is itself producing.
      size_t src = pos - window + o, dist = pos - src;
      size_t lim = maxLen < dist ? maxLen : dist;
      size_t n = 0;
      while (n < lim && !std::memcmp(&data[(src + n) * u], &data[(pos + n) * u], u)) ++n;
      if (n > bestLen) {
        bestLen = n;
        bestOff = o;
      }
    }
    // Each token is offset, length and one literal unit. With unit 1 and window 4, ABCDABCDX packs
    // to ABCD, 0, 4, X. Without a match, offset and length are both 0.
    out.push_back(static_cast<uint8_t>(bestOff));
    out.push_back(static_cast<uint8_t>(bestLen));
    out.insert(out.end(), data.begin() + (pos + bestLen) * u, data.begin() + (pos + bestLen + 1) * u);
    pos += bestLen + 1;
  }
  return header("KCLZ", static_cast<uint32_t>(data.size()), out, u, window);
}

Bytes packRunLength(const Bytes& data, unsigned u, unsigned marker) {
  if (!unitOk(data, u) || marker > 0xFFFF || (u == 1 && marker > 0xFF)) return {};
  size_t units = data.size() / u;
  Bytes out;
  for (size_t i = 0; i < units;) {
    uint32_t x = unitAt(data, i, u);
    size_t n = 1;
    while (i + n < units && n < 255 && unitAt(data, i + n, u) == x) ++n;
    if (x == marker) {
      // Doubled for each occurrence, even inside a run. A run's value is never the marker, so the
      // unit after a marker tells the two cases apart.
      putUnit(out, marker, u);  // escaped marker
      putUnit(out, marker, u);
      i += 1;
    } else if (n * u > 2 * u + 1) {
      // A run costs 2u + 1 bytes and is used only when that saves space: from 4 units at size 1,
      // from 3 at sizes 2 and 4. A run of 300 splits into 255 and 45.
      putUnit(out, marker, u);
      putUnit(out, x, u);
      out.push_back(static_cast<uint8_t>(n));
      i += n;
    } else {
      putUnit(out, x, u);
      i += 1;
    }
  }
  return header("KCRL", static_cast<uint32_t>(data.size()), out, u, marker);
}

Bytes packRunLength(const Bytes& data, unsigned u) {
  if (!unitOk(data, u)) return {};
  std::map<uint32_t, size_t> uses;
  for (size_t i = 0; i < data.size() / u; ++i) ++uses[unitAt(data, i, u)];
  unsigned limit = u == 1 ? 0x100 : 0x10000, marker = 0;
  size_t least = SIZE_MAX;
  // Stops at the first unused value; among equal counts the lowest wins. Size 4 also searches only
  // below 65536, as the header has 16 bits for the marker.
  for (unsigned m = 0; m < limit && least; ++m) {
    auto it = uses.find(m);
    size_t n = it == uses.end() ? 0 : it->second;
    if (n < least) {
      least = n;
      marker = m;
    }
  }
  return packRunLength(data, u, marker);
}

// Offsets count from the start of the bank, with no padding: entries of 10 and 6 bytes lie at 32
// and 42, 48 bytes in total.
Bytes buildBank(const std::vector<Bytes>& entries) {
  size_t at = 16 + 8 * entries.size(), total = at;
  for (const auto& e : entries) total += e.size();
  Bytes b{'K', 'E', 'S', 'H', 'B', 'I', 'N', '_'};
  put32(b, static_cast<uint32_t>(total));
  put32(b, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    put32(b, static_cast<uint32_t>(at));
    put32(b, static_cast<uint32_t>(e.size()));
    at += e.size();
  }
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// An empty file succeeds with empty bytes; if it can't be opened, out keeps its old content.
bool readFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  // The callback reports success only when every byte was taken; empty input counts as success.
  return platform::writeFileAtomic(path, [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

}  // namespace keshtool
