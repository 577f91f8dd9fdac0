#include "platform/datadir/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AtomicUpdate::AtomicUpdate(const std::string& p) : path(p), tmp(p + ".part") {
  for (;;) {
    int f = open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0) return;
    int rc;
    while ((rc = flock(f, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // The temporary we locked may since have been renamed or removed by the
    // writer before us: only the one still under the name counts.
    struct stat a, b;
    if (rc == 0 && fstat(f, &a) == 0 && stat(tmp.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      fd = f;
      return;
    }
    close(f);
    if (rc != 0) return;
  }
}

AtomicUpdate::~AtomicUpdate() {
  if (fd < 0) return;
  unlink(tmp.c_str());
  close(fd);
}

bool AtomicUpdate::commit(const std::function<bool(FILE*)>& fill) {
  if (fd < 0) return false;
  bool ok = ftruncate(fd, 0) == 0;
  int dupFd = ok ? dup(fd) : -1;
  FILE* f = dupFd >= 0 ? fdopen(dupFd, "wb") : nullptr;
  if (!f) {
    if (dupFd >= 0) close(dupFd);
    ok = false;
  } else {
    ok = ok && fill(f) && !std::ferror(f);
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  // The lock goes with the descriptor; a waiter sees the name gone and starts again.
  close(fd);
  fd = -1;
  return ok;
}

bool writeFileAtomic(const std::string& path, const std::function<bool(FILE*)>& fill) {
  AtomicUpdate u(path);
  return u.commit(fill);
}

bool writeFileAtomic(const std::string& path, const void* data, size_t size) {
  return writeFileAtomic(path, [&](FILE* f) { return size == 0 || std::fwrite(data, 1, size, f) == size; });
}

}  // namespace platform
