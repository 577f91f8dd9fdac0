// What the framework needs of the system: the millisecond clock and sleeps
// (replaceable for tests), the single-instance lock, the lock that marks a
// window of a class, the program's directory and message boxes that never block.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pipe/runtime_lock.h"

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
class VnLockFile : public platform::pipe::RuntimeLock {
public:
  using RuntimeLock::RuntimeLock;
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
