// Exclusive lock files in the per-user runtime directory of the platform
// stand-ins: one holder at a time, freed by the kernel when the holder dies.
#pragma once
#include <string>

namespace platform {
namespace pipe {

// The lock file "<runtime dir>/<name>.lock", held until released or the
// process ends.
class RuntimeLock {
public:
  explicit RuntimeLock(std::string name) : name_(std::move(name)) {}
  ~RuntimeLock() { Unlock(); }
  RuntimeLock(const RuntimeLock&) = delete;
  RuntimeLock& operator=(const RuntimeLock&) = delete;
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

}  // namespace pipe
}  // namespace platform
