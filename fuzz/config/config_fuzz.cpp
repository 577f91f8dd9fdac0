// The settings file "config": what loads saves, and a saved file loads and
// saves again to the same bytes.
#include "game/frame/config/config.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace strivalon;
  static const bool inDir = chdir(fuzzfiles::dir().c_str()) == 0;
  if (!inDir) return 0;
  unlink("target_config");
  if (!fuzzfiles::write("config", data, size)) return 0;
  Config a;
  a.load();
  if (a.thread < 1 || a.scoreName.size() > 12) std::abort();
  if (!a.save()) return 0;
  // The first save may still change (a default thread count above 8 is cut to 8
  // when read back); from then on a load and a save keep the file as it is.
  Config b;
  b.load();
  if (!b.save()) return 0;
  const std::string second = fuzzfiles::read("config");
  Config c;
  c.load();
  if (!c.save()) return 0;
  if (fuzzfiles::read("config") != second) std::abort();
  return 0;
}
