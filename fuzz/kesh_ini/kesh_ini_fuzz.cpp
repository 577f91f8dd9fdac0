// The Kesh ini reader: the input is an ini file, then (after a "@@@@" line) the
// template "game.ini" of the working directory. The system ini's keys and the
// file's own keys are cached and read back as the store reads them, within
// the 1023-byte cut; a missing file is made as a byte copy of the template.
#include "kesh/data/ini.h"

#include "fuzz/common/fuzz_files.h"
#include "platform/ini/ini.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Up to 8 (section, key) pairs of the file, as the store lists them.
std::vector<std::pair<std::string, std::string>> keysOf(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> out;
  char names[1024], keys[1024];
  const size_t n = platform::getPrivateProfileSectionNames(names, sizeof names, file.c_str());
  for (size_t at = 0; at < n && names[at] && out.size() < 8; at += std::string(names + at).size() + 1) {
    const std::string sec = names + at;
    const size_t k = platform::getPrivateProfileString(sec.c_str(), nullptr, "", keys, sizeof keys, file.c_str());
    for (size_t j = 0; j < k && keys[j] && out.size() < 8; j += std::string(keys + j).size() + 1)
      out.emplace_back(sec, keys + j);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // "game.ini" is looked for in the working directory
  static const bool ready = chdir(fuzzfiles::dir().c_str()) == 0;
  if (!ready) return 0;
  std::vector<std::string> p = fuzzfiles::parts(data, size, 2);
  const std::string dir = fuzzfiles::dir() + "/";
  if (!fuzzfiles::write(dir + "system.ini", p[0]) || !fuzzfiles::write("game.ini", p[1])) return 0;

  KIniCtrl ini;
  if (!ini.Open(dir.c_str(), "system.ini")) std::abort();
  std::vector<std::pair<std::string, std::string>> keys = {
      {"CONFIGURATION", "CREDIT"},   {"CONFIGURATION", "COIN"},     {"CONFIGURATION", "VideoSetting"},
      {"SOUND SETTING", "BGMVolume"}, {"SOUND SETTING", "SEVolume"}, {"SOUND SETTING", "DemoPlaySound"},
      {"SOUND SETTING", "SoundMode"}};
  for (auto& k : keysOf(dir + "system.ini")) keys.push_back(k);
  for (const auto& k : keys) {
    const bool fresh = ini.LoadInt(k.first.c_str(), k.second.c_str(), -1);
    std::string v;
    int n = 0;
    if (!ini.GetString(v, k.first.c_str(), k.second.c_str()) || !ini.GetInt(n, k.first.c_str(), k.second.c_str()))
      std::abort();
    if (v.size() > 1023) std::abort();
    // as the store reads it, up to a NUL the file may hold
    if (fresh && v != platform::getPrivateProfileString(k.first, k.second, "-1", dir + "system.ini").c_str())
      std::abort();
  }

  // a missing file starts as the template, byte for byte
  unlink((dir + "made.ini").c_str());
  if (ini.Open(dir.c_str(), "made.ini") && fuzzfiles::read(dir + "made.ini") != p[1]) std::abort();
  ini.Clear();
  return 0;
}
