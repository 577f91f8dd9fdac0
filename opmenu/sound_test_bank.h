// The sound-test banks: the test music and the test effect, loaded by entry
// index from bank files named in testMode.ini ([System] BgmTest, SETest).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "opmenu/jh_main.h"

class KdxSoundMemory;
class KdxSoundStream;

// One entry of a bank load list; entries without a name are skipped.
struct KbnLoadEntry {
  const char* name = nullptr;
  int kind = 0;  // 3: memory sound; others go to the resource loader
  int group = 0;
  uint32_t bufferSettings = 0;  // streams: the loop start
};

// Where bank loads put their sounds: the interface's players, its sound mode,
// its resource loader and the directory relative bank names start from.
struct SoundTestTarget {
  KdxSoundMemory* memory = nullptr;
  KdxSoundStream* stream = nullptr;
  int soundMode = 2;
  std::string directory;
  std::function<bool(int group, const char* name, int kind, const void* data, size_t size)> loadResource;

  // The interface's; bank names relative to the program's directory.
  static SoundTestTarget Of(JhInterface2D* itf);
};

// A bank name as a path: absolute names as they are, others under the directory.
std::string SoundTestBankPath(const std::string& directory, const char* file);

// Named entries of a bank: memory sounds or resources under the group.
bool LoadAnalyzKbn(const SoundTestTarget& target, int group, const char* file, const KbnLoadEntry* list, int count);
bool LoadAnalyzKbn(JhInterface2D* itf, int group, const char* file, const KbnLoadEntry* list, int count);
// Named entries of a bank as streams over their byte range of the file.
bool LoadAnalyzKbnBgm(const SoundTestTarget& target, const char* file, const KbnLoadEntry* list, int count);
bool LoadAnalyzKbnBgm(JhInterface2D* itf, const char* file, const KbnLoadEntry* list, int count);

class SoundTestBank {
public:
  enum Kind { Bgm = 0, Se = 1 };
  static const char* const kBgmName;  // "BGM_TEST01"
  static const char* const kSeName;   // "SE_TEST01"

  // Loads entry `index` (0..65535) of the bank as the test sound of the kind.
  // A failure says so on stderr (never waits) and keeps the message for the page.
  bool Load(JhInterface2D* itf, int kind, const char* file, int index);
  bool Load(const SoundTestTarget& target, int kind, const char* file, int index);
  // The test sound; nothing when it is missing.
  void Play();
  // Every stream fades out over 640 ms, every memory sound stops.
  void Stop();

  int Kind() const { return kind_; }
  bool IsLoaded() const { return loaded_; }
  // Empty, or the message of the failed load.
  const std::string& Error() const { return error_; }

private:
  int kind_ = Bgm, index_ = 0;
  KdxSoundMemory* memory_ = nullptr;
  KdxSoundStream* stream_ = nullptr;
  std::string file_, error_;
  bool loaded_ = false;
};
