// Whole-file replacement that a power cut or a kill cannot leave half written.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// Writes "<path>.part" with `fill` and renames it over `path` once it is complete,
// flushed and synced. Returns false, and leaves the old file and no temporary
// behind, when `fill` returns false or any step fails. Writers of one file, in
// any process, take turns (an flock on the temporary); a temporary that a killed
// writer left is reused by the next write. (Not ".tmp": the game gives files
// of that name a meaning of their own, a replay or a program update.)
bool writeFileAtomic(const std::string& path, const std::function<bool(FILE*)>& fill);
// The same for bytes in memory.
bool writeFileAtomic(const std::string& path, const void* data, size_t size);

// The same, for a read-modify-write: the constructor waits until this process
// owns the file's temporary, so no other writer can change `path` between the
// caller's read and commit(). Without a commit the temporary is removed.
class AtomicUpdate {
public:
  explicit AtomicUpdate(const std::string& path);
  ~AtomicUpdate();
  AtomicUpdate(const AtomicUpdate&) = delete;
  AtomicUpdate& operator=(const AtomicUpdate&) = delete;

  // False when the temporary could not be created (the commit will fail).
  bool locked() const { return fd >= 0; }
  // Fills the temporary and renames it over the file; at most once.
  bool commit(const std::function<bool(FILE*)>& fill);

private:
  std::string path, tmp;
  int fd = -1;
};

}  // namespace platform
