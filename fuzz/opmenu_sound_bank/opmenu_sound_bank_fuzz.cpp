// The sound test's bank load: the input is a bank file named in testMode.ini.
// As the shipped settings have it, entry 0 is loaded as the test music and
// entry 1 as the test effect, on OpenAL's null output, and the effect is
// played; a load that fails says why and plays nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_files.h"
#include "fuzz/common/menu_fuzz.h"
#include "kesh/sound/memory.h"
#include "kesh/sound/stream.h"
#include "opmenu/sound_test_bank.h"

namespace {
int window;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 1);  // never the machine's sound device
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  menufuzz::quietStderr();
  // holds the process's sound device open between the inputs' players
  static KdxSoundStream keeper;
  static const bool open = keeper.Create(&window);
  if (!open) return 0;
  const std::string file = fuzzfiles::dir() + "/soundtest.kbn";
  if (!fuzzfiles::write(file, data, size)) return 0;
  // fresh players each time: a name already loaded is kept, not read again
  KdxSoundMemory memory(44100, 16);
  KdxSoundStream stream(44100, 16, 2);
  if (!memory.Create(&window) || !stream.Create(&window)) return 0;
  SoundTestTarget target;
  target.memory = &memory;
  target.stream = &stream;
  SoundTestBank se, bgm;
  if (bgm.Load(target, SoundTestBank::Bgm, file.c_str(), 0) != bgm.Error().empty()) std::abort();
  if (se.Load(target, SoundTestBank::Se, file.c_str(), 1) != se.Error().empty()) std::abort();
  se.Play();
  memory.Update();
  se.Stop();
  return 0;
}
