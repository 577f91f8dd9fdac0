/*
 * Takes and tests flock locks on files in the runtime directory. TryLock keeps the locked
 * descriptor in fd_, and the lock lasts until Unlock or the end of the process.
 */
#include "platform/pipe/runtime_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/pipe/local_socket.h"

namespace platform {
namespace pipe {

std::string RuntimeLock::PathOf(const std::string& name) { return runtimeDir() + "/" + name + ".lock"; }

bool RuntimeLock::TryLock(int* error) {
  if (error) *error = 0;
  if (fd_ >= 0) return true;
  const std::string path = PathOf(name_);
  int e = preparePrivateDir(path);
  if (e != 0) {
    if (error) *error = e;
    return false;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    // EWOULDBLOCK means another holder, so the error stays 0.
    if (error && err != EWOULDBLOCK) *error = err;
    return false;
  }
  fd_ = fd;
  return true;
}

void RuntimeLock::Unlock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool RuntimeLock::HeldElsewhere(const std::string& name) {
  int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared lock is enough for the test and goes with the close, so two tests at once do not take
  // each other for a holder.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace pipe
}  // namespace platform
