/*
 * Carries whole messages over local stream sockets whose peers run under the same uid. A server
 * calls listenAt and then acceptPeer, a client calls connectTo; both ends then use a
 * MessageWriter, which puts a size in front of the bytes, and a MessageReader, which feeds what
 * recv returns to a MessageAssembler and takes messages back out. The socket calls report failures
 * as negative errno values, while preparePrivateDir returns them positive. Reader and writer keep
 * unfinished bytes between calls, so each connection needs a pair of its own. Threads sleeping in
 * waitFd are woken through an eventfd.
 */
#include "platform/pipe/local_socket.h"

#include <atomic>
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

// Works on the part before the last slash, so the last component is never created. For /a/b/s with
// /a missing, mkdir of /a/b gives ENOENT, the call on /a/b makes /a, and the second mkdir makes
// /a/b.
int preparePrivateDir(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return 0;
  std::string dir = path.substr(0, slash);
  // Created here: mode 0700 (a umask can only narrow it). Never chmod an
  // existing directory: it may be anybody's, /tmp included.
  if (mkdir(dir.c_str(), 0700) == 0) return 0;
  int e = errno;
  if (e == ENOENT) {
    // Parent of the directory missing too (custom paths).
    int r = preparePrivateDir(dir);
    if (r != 0) return r;
    if (mkdir(dir.c_str(), 0700) == 0) return 0;
    e = errno;
  }
  if (e != EEXIST) return e;
  struct stat st;
  // lstat does not follow a symbolic link, so a link in place of the directory ends as ENOTDIR.
  if (lstat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // Somebody else's directory that others may not rename in: refused.
  if (st.st_uid != geteuid() && !(st.st_mode & S_ISVTX)) return EPERM;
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
  struct stat st;
  // Checked first because the rename below would silently replace an ordinary file.
  if (lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) return -EEXIST;
  // Bound and listening under a name of its own, then renamed to the path: a
  // client never finds the path on a socket that does not listen yet.
  static std::atomic<unsigned> serial{0};
  std::string bound = path + "." + std::to_string(getpid()) + "." + std::to_string(serial++);
  sockaddr_un at;
  if (!fillUnixAddress(bound, at)) {
    bound = path;  // no room for the longer name: bound in place
    at = addr;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  if (lstat(bound.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(bound.c_str());
  // A socket file gets mode 0777 less the umask, so 0177 makes it 0600 from the start. The umask
  // belongs to the whole process and is put back right after bind.
  mode_t old = umask(0177);
  int b = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  int e = errno;
  umask(old);
  if (b != 0 || chmod(bound.c_str(), 0600) != 0 || listen(fd, backlog) != 0 ||
      (bound != path && rename(bound.c_str(), path.c_str()) != 0)) {
    // If bind failed, e already holds its errno. Otherwise a later step failed, and its errno is
    // read before unlink can change it.
    if (b == 0) {
      e = errno;
      unlink(bound.c_str());
    }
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
    // Non-blocking, so that a full backlog gives EAGAIN here instead of a wait inside connect.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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

// Moves pos_ over stored bytes that belong to an oversized message: with skip_ 25 and 10 bytes
// stored, all 10 go and skip_ becomes 15. Afterwards skip_ is above zero only if no stored byte is
// left unread.
void MessageAssembler::dropSkipped() {
  size_t avail = buf_.size() - pos_;
  size_t n = skip_ < avail ? static_cast<size_t>(skip_) : avail;
  pos_ += n;
  skip_ -= n;
}

void MessageAssembler::push(const uint8_t* data, size_t size) {
  if (pos_ > 0 && pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
  if (skip_ > 0 && pos_ == buf_.size()) {
    // Bytes of a skipped message are dropped as they come, never stored.
    size_t n = skip_ < size ? static_cast<size_t>(skip_) : size;
    data += n;
    size -= n;
    skip_ -= n;
  }
  // Consumed bytes are erased only once they make up half of the buffer, so that small messages do
  // not each cause a move of the rest.
  if (pos_ > 0 && pos_ >= buf_.size() / 2) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(pos_));
    pos_ = 0;
  }
  buf_.insert(buf_.end(), data, data + size);
  dropSkipped();
}

int MessageAssembler::next(std::vector<uint8_t>& out) {
  dropSkipped();
  if (skip_ > 0 || buf_.size() - pos_ < kSizeField) return 0;
  const uint8_t* p = buf_.data() + pos_;
  // Lowest byte first: 05 01 00 00 gives 5 + 256 = 261.
  uint32_t size = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  if (size == 0) {
    pos_ += kSizeField;
    return -ENODATA;
  }
  if (size > cap_) {
    pos_ += kSizeField;
    skip_ = size;
    dropSkipped();
    return -EMSGSIZE;
  }
  // Nothing is consumed here, so the size field is read again on the next call.
  if (buf_.size() - pos_ - kSizeField < size) return 0;
  out.assign(p + kSizeField, p + kSizeField + size);
  pos_ += kSizeField + size;
  return 1;
}

long MessageReader::receive(int fd, std::vector<uint8_t>& out) {
  uint8_t chunk[65536];
  for (;;) {
    // Stored messages come first, since one recv can bring several. Call until -EAGAIN before
    // polling again: poll knows nothing of messages already stored here.
    int r = in_.next(out);
    if (r == 1) return static_cast<long>(out.size());
    if (r < 0) return r;
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      in_.push(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? -EAGAIN : -errno;
  }
}

int MessageWriter::send(int fd, const void* data, size_t size) {
  if (size > cap_) return -EMSGSIZE;
  if (busy()) return -EBUSY;
  out_.resize(kSizeField + size);
  uint32_t n = static_cast<uint32_t>(size);
  for (size_t i = 0; i < kSizeField; ++i) out_[i] = static_cast<uint8_t>(n >> (8 * i));
  if (size) std::memcpy(out_.data() + kSizeField, data, size);
  pos_ = 0;
  int r = flush(fd);
  // The message is already copied to out_, so a full socket still counts as taken; the caller goes
  // on with flush while busy() is true.
  return r == -EAGAIN ? 0 : r;
}

int MessageWriter::flush(int fd) {
  while (pos_ < out_.size()) {
    ssize_t n = ::send(fd, out_.data() + pos_, out_.size() - pos_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      pos_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EWOULDBLOCK) return -EAGAIN;
    // The rest of the message is dropped, which may leave the peer with part of a frame, so the
    // connection cannot carry further messages.
    int e = n < 0 ? errno : EPIPE;
    out_.clear();
    pos_ = 0;
    return -e;
  }
  out_.clear();
  pos_ = 0;
  return 0;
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
    // A wake-up wins over a ready fd. The event is not read here, so wakeFd stays readable and
    // later calls return 2 until somebody reads it.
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
