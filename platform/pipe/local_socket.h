// Local stream sockets (AF_UNIX, SOCK_STREAM) for the service pipes: socket
// paths in a private per-user directory, peer-uid checks, and whole messages
// framed by a 4-byte little-endian size, so a message is never limited by the
// socket's buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/un.h>

namespace platform {
namespace pipe {

// Per-user runtime directory of the platform stand-ins (not created here):
// $STRIVALON_RUNTIME_DIR, else "$XDG_RUNTIME_DIR/strivalon", else "/tmp/strivalon-<uid>".
std::string runtimeDir();

// Path of the socket standing in for the named pipe `name`. The environment
// variable `envVar` (when set and not empty) gives the full path; otherwise
// "<runtime dir>/<name>".
std::string socketPath(const char* envVar, const char* name);

// Fills a local socket address; false when the path is empty or too long.
bool fillUnixAddress(const std::string& path, sockaddr_un& addr);

// True when the peer of a connected local socket runs under our own uid.
bool peerIsUs(int fd);

// Creates the parent directory of `path` (and missing ones above it) with mode
// 0700. An existing directory is left as it is; it must belong to us or be a
// sticky shared one (like /tmp). Returns 0 or an errno value.
int preparePrivateDir(const std::string& path);

// Listening stream socket at `path` (stale socket file replaced), mode 0600;
// the path appears only once the socket listens.
// Returns the descriptor or -errno.
int listenAt(const std::string& path, int backlog = 4);

// Accepts one connection (blocking up to timeoutMs, -1 forever) whose peer runs
// under our own uid; others are refused and closed. Returns the descriptor,
// -ETIMEDOUT, -EPERM for a foreign peer or another -errno.
int acceptPeer(int listenFd, int timeoutMs);

// Connects to `path`. A missing socket or absent listener fails at once
// (-ENOENT / -ECONNREFUSED); a listener with a full backlog is retried for up
// to busyWaitMs. The peer must run under our own uid (-EPERM otherwise).
// The returned descriptor is non-blocking.
int connectTo(const std::string& path, int busyWaitMs);

// Bytes of the size field in front of every message.
constexpr size_t kSizeField = 4;

// Splits the bytes of a stream into messages. A message above the cap is
// skipped without being stored.
class MessageAssembler {
 public:
  explicit MessageAssembler(size_t cap) : cap_(cap) {}
  // Takes bytes as they came.
  void push(const uint8_t* data, size_t size);
  // 1 with the next whole message in `out`, 0 while none is complete,
  // -EMSGSIZE once for a message above the cap, -ENODATA for an empty one.
  int next(std::vector<uint8_t>& out);
  // Bytes kept for a message not complete yet.
  size_t buffered() const { return buf_.size() - pos_; }

 private:
  void dropSkipped();
  size_t cap_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
  uint64_t skip_ = 0;  // bytes of an oversized message still to drop
};

// Receiving side of a connection.
class MessageReader {
 public:
  explicit MessageReader(size_t cap) : in_(cap) {}
  // One whole message from a non-blocking socket: its size (the message in
  // `out`), 0 at end of stream, -EAGAIN when none is complete yet, -EMSGSIZE
  // for a message above the cap (skipped), -ENODATA for an empty message, or
  // another -errno.
  long receive(int fd, std::vector<uint8_t>& out);

 private:
  MessageAssembler in_;
};

// Sending side of a connection.
class MessageWriter {
 public:
  explicit MessageWriter(size_t cap) : cap_(cap) {}
  // Takes one message and writes what the socket accepts (no SIGPIPE): 0 when
  // taken (busy() tells whether bytes still wait for flush), -EBUSY while an
  // earlier message is not written out, -EMSGSIZE above the cap (nothing
  // taken), or another -errno.
  int send(int fd, const void* data, size_t size);
  // Writes waiting bytes: 0 when none are left, -EAGAIN when the socket is
  // full, another -errno on failure.
  int flush(int fd);
  bool busy() const { return pos_ < out_.size(); }

 private:
  size_t cap_;
  std::vector<uint8_t> out_;
  size_t pos_ = 0;
};

// Waits until fd is readable (events=POLLIN) or writable (POLLOUT), or wakeFd
// becomes readable. Returns 1 when fd is ready, 2 when woken, 0 on time-out,
// -errno on failure. Hang-ups count as ready.
int waitFd(int fd, short events, int wakeFd, int timeoutMs);

// Event descriptor used to wake threads blocked in waitFd.
int makeWakeFd();
void signalWakeFd(int wakeFd);

}  // namespace pipe
}  // namespace platform
