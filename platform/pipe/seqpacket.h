// Message-mode local sockets (AF_UNIX, SOCK_SEQPACKET) for the service pipes:
// socket paths in a private per-user directory, peer-uid checks, whole-message I/O.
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

// Creates the parent directory of `path` with mode 0700 when missing. An
// existing directory must belong to us and give no access to group or others.
// Returns 0 or an errno value.
int preparePrivateDir(const std::string& path);

// Listening socket at `path` (stale socket file replaced), mode 0600.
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

// Size of the next message without taking it (0 for end of stream).
// Returns -errno on failure, -EAGAIN when none is waiting on a non-blocking socket.
long peekSize(int fd);

// Receives one whole message. A message larger than `cap` is taken and
// discarded (returns -EMSGSIZE), an empty one gives -ENODATA. Returns the
// size, 0 at end of stream, or -errno.
long receive(int fd, std::vector<uint8_t>& out, size_t cap);

// Sends one message (no SIGPIPE). Returns 0, -EAGAIN when the peer's queue is
// full on a non-blocking socket, or another -errno.
int sendMessage(int fd, const void* data, size_t size);

// Waits until fd is readable (events=POLLIN) or writable (POLLOUT), or wakeFd
// becomes readable. Returns 1 when fd is ready, 2 when woken, 0 on time-out,
// -errno on failure. Hang-ups count as ready.
int waitFd(int fd, short events, int wakeFd, int timeoutMs);

// Event descriptor used to wake threads blocked in waitFd.
int makeWakeFd();
void signalWakeFd(int wakeFd);

}  // namespace pipe
}  // namespace platform
