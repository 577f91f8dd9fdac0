/*
 * Loads one test music and one test effect from bank files and plays or stops them. A
 * SoundTestTarget gathers the players, sound mode, directory and resource loader of the interface,
 * and the loaders work against that target alone. SoundTestBank::Load builds a load list, hands it
 * to the effect or the music loader and remembers the outcome, so Play stays silent until a load
 * has succeeded. Effects are read whole into memory, while music is registered as a byte range of
 * the bank file.
 */
#include "opmenu/sound_test_bank.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "System/Base/vn_interface_kesh2d.h"
#include "System/Base/vn_system.h"
#include "kesh/data/bank.h"

const char* const SoundTestBank::kBgmName = "BGM_TEST01";
const char* const SoundTestBank::kSeName = "SE_TEST01";

namespace {
// The refill thread's priority (below normal).
constexpr int kBelowNormal = -1;
constexpr uint32_t kLeaveFadeMs = 640;

// Lets unique_ptr close the bank file on every early return of LoadAnalyzKbn.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

SoundTestTarget SoundTestTarget::Of(JhInterface2D* itf) {
  SoundTestTarget t;
  // A null interface gives a target without players or loader, and loading a named entry into it
  // fails.
  if (!itf) return t;
  t.memory = itf->GetSoundMemory();
  t.stream = itf->GetSoundStream();
  t.soundMode = itf->soundMode;
  t.directory = itf->exeDirectory.empty() ? OpMenuExeDirectory() : itf->exeDirectory;
  // The lambda keeps the raw interface pointer, so the interface has to outlive the target and its
  // copies.
  t.loadResource = [itf](int group, const char* name, int kind, const void* data, size_t size) {
    return itf->LoadResource(group, name, kind, data, size);
  };
  return t;
}

std::string SoundTestBankPath(const std::string& directory, const char* file) {
  // An empty result stands for a missing bank name, and both loaders treat it as a failure.
  if (!file || !*file) return std::string();
  if (file[0] == '/' || directory.empty()) return file;
  return VnPathJoin(directory.c_str(), file);
}

bool LoadAnalyzKbn(const SoundTestTarget& t, int group, const char* file, const KbnLoadEntry* list, int count) {
  const std::string path = SoundTestBankPath(t.directory, file);
  if (path.empty() || (!list && count > 0)) return false;
  KBNCtrl bank;
  if (!bank.Open(nullptr, path.c_str(), false)) return false;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  // The position in the list is the entry number in the bank, so unnamed entries hold places and
  // cannot be dropped. Entries loaded before a failing one stay loaded.
  for (int i = 0; i < count; ++i) {
    const KbnLoadEntry& e = list[i];
    if (!e.name) continue;
    KBNEntry where;
    if (!bank.GetEntry(where, i)) return false;
    std::vector<uint8_t> bytes(where.size);
    if (fseeko(f.get(), off_t(where.offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
      return false;
    if (e.kind == 3) {
      // already there from an earlier load: keep it
      if (!t.memory) return false;
      if (!t.memory->Find(e.name) && !t.memory->LoadFromMemory(e.name, bytes.data(), bytes.size(), t.soundMode))
        return false;
    } else if (!t.loadResource || !t.loadResource(group, e.name, e.kind, bytes.data(), bytes.size())) {
      return false;
    }
  }
  return true;
}

bool LoadAnalyzKbn(JhInterface2D* itf, int group, const char* file, const KbnLoadEntry* list, int count) {
  return LoadAnalyzKbn(SoundTestTarget::Of(itf), group, file, list, count);
}

bool LoadAnalyzKbnBgm(const SoundTestTarget& t, const char* file, const KbnLoadEntry* list, int count) {
  const std::string path = SoundTestBankPath(t.directory, file);
  if (path.empty() || !t.stream || (!list && count > 0)) return false;
  KBNCtrl bank;
  if (!bank.Open(nullptr, path.c_str(), false)) return false;
  for (int i = 0; i < count; ++i) {
    const KbnLoadEntry& e = list[i];
    if (!e.name) continue;
    KBNEntry where;
    if (!bank.GetEntry(where, i)) return false;
    // A stream already registered under this name is left as it is and counts as loaded.
    if (t.stream->Find(e.name)) continue;
    if (!t.stream->LoadFile(e.name, nullptr, path.c_str(), e.group, e.bufferSettings, where.offset, where.size,
                            t.soundMode))
      return false;
  }
  return true;
}

bool LoadAnalyzKbnBgm(JhInterface2D* itf, const char* file, const KbnLoadEntry* list, int count) {
  return LoadAnalyzKbnBgm(SoundTestTarget::Of(itf), file, list, count);
}

bool SoundTestBank::Load(JhInterface2D* itf, int kind, const char* file, int index) {
  return Load(SoundTestTarget::Of(itf), kind, file, index);
}

bool SoundTestBank::Load(const SoundTestTarget& t, int kind, const char* file, int index) {
  kind_ = kind;
  index_ = index;
  memory_ = t.memory;
  stream_ = t.stream;
  file_ = file ? file : "";
  error_.clear();
  loaded_ = false;
  // the entry list has index + 1 entries; an index out of range loads nothing
  const bool inRange = index >= 0 && index <= 65535;
  // Only the last element gets a name. For index 5 the list has six elements: 0 to 4 are skipped
  // and 5 is loaded. An index out of range still gets one element, so that back() is valid.
  std::vector<KbnLoadEntry> list(inRange ? size_t(index) + 1 : 1);
  KbnLoadEntry& last = list.back();
  const char* text;
  const char* caption;
  if (kind == Se) {
    last.name = kSeName;
    last.kind = 3;
    loaded_ = inRange && LoadAnalyzKbn(t, 0, file, list.data(), int(list.size()));
    text = "ERROR:FAILED LOAD SE DATA";
    caption = "ERROE:LoadAnalyzKbn";
  } else {
    last.name = kBgmName;
    loaded_ = inRange && LoadAnalyzKbnBgm(t, file, list.data(), int(list.size()));
    text = "ERROR:FAILED LOAD BGM DATA";
    caption = "ERROE:LoadAnalyzKbnBgm";
  }
  if (!loaded_) {
    // The page shows this short text; the message box adds the path and the index.
    error_ = text;
    VnMessageBox((std::string(text) + " (" + SoundTestBankPath(t.directory, file) + " " + std::to_string(index) + ")").c_str(),
                 caption);
  }
  return loaded_;
}

void SoundTestBank::Play() {
  if (!loaded_) return;
  if (kind_ == Bgm) {
    if (stream_) stream_->Play(kBgmName, true, true, true, kBelowNormal);
  } else if (memory_) {
    memory_->Play(kSeName, true, false, 1.0f);
  }
}

void SoundTestBank::Stop() {
  // Both calls act on all sounds of the players, not just on this bank's own, so stopping the
  // music bank also silences the effect.
  if (stream_) stream_->FadeOutAll(kLeaveFadeMs);
  if (memory_) memory_->StopAll();
}
