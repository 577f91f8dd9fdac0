// What the framework needs of the system: the millisecond clock and sleeps
// (replaceable for tests), the single-instance lock, the lock that marks a
// window of a class, the program's directory and message boxes that never block.
#pragma once
#include <cstdint>
#include <string>

class VnClock {
public:
  virtual ~VnClock() = default;
  // Milliseconds on a monotonic line (wraps at 2^32).
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Waits until Now() has reached `deadline` (the busy part yields).
  virtual void WaitUntil(uint32_t deadline) = 0;
};

// The monotonic clock since the first call; Sleep(0) yields.
VnClock& VnSystemClock();
// The clock the framework uses: the system clock unless one was set (null: back).
VnClock& VnGetClock();
void VnSetClock(VnClock* clock);

// An exclusive lock file "<runtime dir>/<name>.lock", held until released or
// the process ends (the kernel frees it when the process dies).
class VnLockFile {
public:
  explicit VnLockFile(std::string name) : name_(std::move(name)) {}
  ~VnLockFile() { Unlock(); }
  VnLockFile(const VnLockFile&) = delete;
  VnLockFile& operator=(const VnLockFile&) = delete;
  // True when taken now; false while another holder has it (or on an error,
  // which `error` then tells as an errno value).
  bool TryLock(int* error = nullptr);
  void Unlock();
  bool IsHeld() const { return fd_ >= 0; }
  // True when some other open file description holds the lock now.
  static bool HeldElsewhere(const std::string& name);
  static std::string PathOf(const std::string& name);

private:
  std::string name_;
  int fd_ = -1;
};

// The program's directory with "/" separators and a trailing "/"; empty on failure.
std::string VnExeDirectory();
// Joins a directory (or none) and a file name.
std::string VnPathJoin(const char* dir, const char* name);
// Every occurrence of `from` in `s` replaced by `to`.
std::string VnReplaceAll(std::string s, const std::string& from, const std::string& to);

// An OK-only message box: written to stderr as "caption: text", never waits.
void VnMessageBox(const char* text, const char* caption);
void VnDebugOutput(const char* text);
