// The clear flags file "flag" (gzip of five 32-bit words): what loads saves and
// loads back to the same words.
#include "game/frame/config/clearflag.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strivalon;
  static const bool inDir = chdir(fuzzfiles::dir().c_str()) == 0;
  if (!inDir) return 0;
  if (!fuzzfiles::write("flag", data, size)) return 0;
  ClearFlag a;
  a.load();
  if (a.getFlag(-1) || a.getFlag(5)) std::abort();
  if (!a.save()) return 0;
  ClearFlag b;
  b.load();
  for (int m = 0; m < 5; ++m)
    if (*a.getFlag(m) != *b.getFlag(m)) std::abort();
  return 0;
}
