// Binary streams: the input is a program of writes, reads and seeks run on a
// bbuffer (checked against a plain model) and on a biostream over a string.
#include "vek/stream.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

struct Input {
  const uint8_t* d;
  size_t n, at = 0;
  bool more() const { return at < n; }
  uint8_t byte() { return at < n ? d[at++] : 0; }
  int32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Small counts mostly, any 32-bit value sometimes.
  int32_t count() {
    uint8_t b = byte();
    return b & 0x80 ? word() : b & 0x3f;
  }
};

long long clampInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  vek::bbuffer b;
  std::vector<unsigned char> model;
  long long rp = 0, wp = 0;
  std::stringstream text;
  vek::biostream s(static_cast<std::iostream*>(&text));
  unsigned char tmp[256];
  for (int steps = 0; in.more() && steps < 256; ++steps) {
    switch (in.byte() % 8) {
    case 0: {  // write
      int32_t n = in.count();
      int32_t len = n > 0 && n <= 64 ? n : 0;
      for (int32_t i = 0; i < len; ++i) tmp[i] = in.byte();
      // A write far past the end grows the buffer to there, by design: keep it small.
      if (wp > (1 << 20)) break;
      b.write(tmp, len);
      s.write(tmp, len);
      if (len > 0 && wp >= 0 && wp + len <= INT_MAX) {
        if (static_cast<size_t>(wp + len) > model.size()) model.resize(wp + len);
        std::memcpy(model.data() + wp, tmp, len);
        wp += len;
      }
      break;
    }
    case 1: {  // read
      int32_t n = in.count();
      int32_t len = n <= 64 ? n : 64;
      bool ok = b.read(tmp, len);
      bool want = !(len < 0 || rp < 0 || rp + len > static_cast<long long>(model.size()));
      if (ok != want || (ok && len > 0 && std::memcmp(tmp, model.data() + rp, len) != 0)) std::abort();
      rp = want ? rp + len : static_cast<long long>(model.size());
      s.read(tmp, len < 0 ? len : len);
      break;
    }
    case 2: { int32_t p = in.word(); b.seekg(p); s.seekg(p); rp = p; break; }
    case 3: { int32_t p = in.word(); b.seekp(p); s.seekp(p); wp = p; break; }
    case 4: { int32_t o = in.word(); b.seekgRelative(o); s.seekgRelative(o); rp = clampInt(rp + o); break; }
    case 5: { int32_t o = in.word(); b.seekpRelative(o); s.seekpRelative(o); wp = clampInt(wp + o); break; }
    case 6: (void)s.size(); (void)s.tellg(); (void)s.tellp(); (void)s.eof(); (void)s.fail(); break;
    case 7: b.readBytes(tmp, in.count() & 0x3f); rp = b.tellg(); break;
    }
    if (b.tellg() != rp || b.tellp() != wp || b.size() != static_cast<int>(model.size()) ||
        b.eof() != (rp >= static_cast<long long>(model.size())))
      std::abort();
  }
  return 0;
}
