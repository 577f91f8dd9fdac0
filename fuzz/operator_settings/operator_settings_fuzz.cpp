// Operator settings: the input is the settings file on the data drive, then
// (after "@@@@" lines) the override file "./svp_game.ini" and the registry key's
// file. Whatever they hold, the record stays inside its ranges.
#include "arcade/frontend/operator_settings.h"
#include "platform/datadir/datadir.h"
#include "platform/registry/registry.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::string d = fuzzfiles::dir();
    platform::setDataDir(d + "/data");
    return chdir(d.c_str()) == 0 && mkdir("data", 0755) == 0 &&
           platform::registry::createKey(kOperatorRegistryKey);
  }();
  if (!ready) return 0;
  std::vector<std::string> p = fuzzfiles::parts(data, size, 3);
  if (!fuzzfiles::write("data/game0000.ini", p[0]) || !fuzzfiles::write("svp_game.ini", p[1]) ||
      !fuzzfiles::write(platform::registry::keyFile(kOperatorRegistryKey), p[2]))
    return 0;
  OperatorSettings& s = LoadOperatorSettings();
  if (s.difficulty < 0 || s.difficulty > 4 || s.inputType < 0 || s.inputType > 13) std::abort();
  if (s.videoSetting != 0 && s.videoSetting != 2) std::abort();
  if (GetOperatorSettings() != &s) std::abort();
  return 0;
}
