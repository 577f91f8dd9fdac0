// Input words: a stream file (count, then 16-bit words) read by InputStream::load;
// what loads saves and loads back to the same words.
#include "game/frame/input/input.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strivalon;
  const std::string in = fuzzfiles::dir() + "/words.in", out = fuzzfiles::dir() + "/words.out";
  if (!fuzzfiles::write(in, data, size)) return 0;
  InputStream a;
  gzFile f = gzopen(in.c_str(), "rb");
  if (!f) return 0;
  const bool loaded = a.load(f);
  gzclose(f);
  if (!loaded) {
    if (!a.getWords().empty()) std::abort();
    return 0;
  }
  gzFile o = gzopen(out.c_str(), "wb1");
  if (!o) return 0;
  const bool saved = a.save(o);
  if (gzclose(o) != Z_OK || !saved) return 0;
  InputStream b;
  f = gzopen(out.c_str(), "rb");
  if (!f) return 0;
  if (!b.load(f) || b.getWords() != a.getWords()) std::abort();
  gzclose(f);
  for (size_t i = 0; i < a.getWords().size() + 2 && i < 64; ++i) {
    a.next();
    (void)a.isPressed(static_cast<int>(i % 14) - 1);
  }
  return 0;
}
