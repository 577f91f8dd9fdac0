/*
 * Exchanges whole messages over SOCK_SEQPACKET local sockets between processes of one uid. The
 * kernel keeps the message bounds, so nothing is framed or stored between calls here. A server
 * calls listenAt and acceptPeer, a client connectTo; then sendMessage and receive move one message
 * per call, with waitFd for waiting when they return -EAGAIN. The message calls do not block,
 * whatever the descriptor's mode, as they pass MSG_DONTWAIT.
 */
#include "platform/pipe/seqpacket.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace pipe {

std::string runtimeDir() {
  const char* own = std::getenv("STRIVALON_RUNTIME_DIR");
  if (own && *own) return own;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return std::string(xdg) + "/strivalon";
  return "/tmp/strivalon-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

std::string socketPath(const char* envVar, const char* name) {
  if (envVar) {
    const char* v = std::getenv(envVar);
    if (v && *v) return v;
  }
  return runtimeDir() + "/" + name;
}

// For /a/b/s only /a/b is checked when it exists or can be made at once; /a is handled, by the
// recursive call, only if mkdir reports ENOENT.
int preparePrivateDir(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return 0;
  std::string dir = path.substr(0, slash);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    // Parent of the directory may be missing too (custom paths).
    int e = errno;
    if (e != ENOENT) return e;
    int r = preparePrivateDir(dir);
    if (r != 0) return r;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  // lstat, so a symbolic link gives ENOTDIR even when it leads to a directory.
  if (lstat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != geteuid()) return EPERM;
  if (st.st_mode & 077) {
    // A directory we created ourselves under a permissive umask is tightened;
    // this only succeeds because we own it.
    if (chmod(dir.c_str(), 0700) != 0) return errno;
  }
  return 0;
}

bool fillUnixAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

bool peerIsUs(int fd) {
  ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

int listenAt(const std::string& path, int backlog) {
  sockaddr_un addr;
  if (!fillUnixAddress(path, addr)) return -ENAMETOOLONG;
  int r = preparePrivateDir(path);
  if (r != 0) return -r;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  struct stat st;
  // bind fails on an existing name, so an old socket is unlinked; a file of another kind is left
  // alone and reported.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      close(fd);
      return -EEXIST;
    }
    unlink(path.c_str());
  }
  // Mode 0777 less 0177 is 0600, so the file has its final mode from bind on, before the chmod.
  mode_t old = umask(0177);
  int b = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int e = errno;
  umask(old);
  if (b != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, backlog) != 0) {
    if (b == 0) e = errno;
    close(fd);
    return -e;
  }
  return fd;
}

int acceptPeer(int listenFd, int timeoutMs) {
  for (;;) {
    pollfd p{listenFd, POLLIN, 0};
    int n = poll(&p, 1, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) return -ETIMEDOUT;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      return -errno;
    }
    if (!peerIsUs(fd)) {
      close(fd);
      return -EPERM;
    }
    return fd;
  }
}

int connectTo(const std::string& path, int busyWaitMs) {
  sockaddr_un addr;
  if (!fillUnixAddress(path, addr)) return -ENAMETOOLONG;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyWaitMs);
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -errno;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      if (!peerIsUs(fd)) {
        close(fd);
        return -EPERM;
      }
      return fd;
    }
    int e = errno;
    close(fd);
    // EAGAIN: the listener's backlog is full; it is alive, so wait a while.
    if (e != EAGAIN || std::chrono::steady_clock::now() >= deadline) return -e;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

long peekSize(int fd) {
  char c;
  for (;;) {
    // MSG_TRUNC makes recv return the full length of the message although one byte is copied, and
    // MSG_PEEK leaves it queued. A 300-byte message gives 300.
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return -errno;
  }
}

// Peeks for the size, then takes the message with a second recv. Use one reader at a time per
// descriptor: another one could take the peeked message in between.
long receive(int fd, std::vector<uint8_t>& out, size_t cap) {
  long size = peekSize(fd);
  if (size < 0) return size;
  if (size == 0) {
    // End of stream, or an empty message, which is taken and reported as such.
    pollfd p{fd, POLLRDHUP, 0};
    // Both cases peek as 0; a hang-up reported by poll tells the end of stream from an empty
    // message. POLLHUP comes without being asked for.
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP))) return 0;
    char c;
    // Left in the queue, the empty message would be found again by the next call.
    while (recv(fd, &c, 1, MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
    return -ENODATA;
  }
  if (static_cast<size_t>(size) > cap) {
    char c;
    // One recv takes the whole message even into one byte; the kernel drops the rest.
    while (recv(fd, &c, 1, MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
    return -EMSGSIZE;
  }
  out.resize(static_cast<size_t>(size));
  for (;;) {
    ssize_t n = recv(fd, out.data(), out.size(), MSG_DONTWAIT);
    if (n >= 0) {
      out.resize(static_cast<size_t>(n));
      return static_cast<long>(n);
    }
    if (errno == EINTR) continue;
    return -errno;
  }
}

int sendMessage(int fd, const void* data, size_t size) {
  for (;;) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A message goes out whole or not at all, so there is no partial count to handle.
    if (n >= 0) return 0;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? -EAGAIN : -errno;
  }
}

int waitFd(int fd, short events, int wakeFd, int timeoutMs) {
  pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  int count = wakeFd >= 0 ? 2 : 1;
  for (;;) {
    int n = poll(p, count, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) return 0;
    // The wake event wins when both are ready, and it is left unread for the caller.
    if (count == 2 && (p[1].revents & POLLIN)) return 2;
    if (p[0].revents) return 1;
    return 0;
  }
}

int makeWakeFd() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void signalWakeFd(int wakeFd) {
  if (wakeFd < 0) return;
  uint64_t one = 1;
  ssize_t r = write(wakeFd, &one, sizeof one);
  (void)r;
}

}  // namespace pipe
}  // namespace platform
