/*
 * Checks the length-prefixed message transport over local sockets, with listener, client and
 * server end all held by one thread. Each socket test builds its path under a fresh temporary
 * directory, and must close the descriptors and unlink the socket file before rmdir, which
 * succeeds only on an empty directory. Framing is tested twice: on raw bytes cut at several chunk
 * sizes and pushed into a MessageAssembler, and over a real connection where a MessageWriter and a
 * MessageReader take turns. Errors from connecting, sending and receiving are negative errno
 * values, so they cannot be mistaken for descriptors or for a count of messages.
 */
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/pipe/local_socket.h"

namespace {

using namespace platform::pipe;

// mkdtemp fills in the X's of the local array and returns a pointer into it; the conversion to
// std::string copies the name before the array goes away.
std::string tempBase() {
  char tmpl[] = "/tmp/strivalon-pipe-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

// The failure value 07777 lies outside the 0777 mask, so a path that cannot be examined never
// matches an expected mode.
mode_t modeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

TEST(LocalSocket, PrivateDirectoryAndSocketModes) {
  std::string base = tempBase();
  std::string path = base + "/run/svc";
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  EXPECT_EQ(0700u, modeOf(base + "/run"));
  EXPECT_EQ(0600u, modeOf(path));
  close(l);
  unlink(path.c_str());
  // An existing directory is never changed, not even one of ours.
  chmod((base + "/run").c_str(), 0755);
  l = listenAt(path);
  ASSERT_GE(l, 0);
  EXPECT_EQ(0755u, modeOf(base + "/run"));
  close(l);
  unlink(path.c_str());
  EXPECT_EQ(0, preparePrivateDir("/tmp/some-socket"));  // sticky shared directory
  struct stat tmp;
  ASSERT_EQ(0, stat("/tmp", &tmp));
  // The full mode, sticky bit included, shows that preparing a path directly under /tmp did not
  // tighten the shared directory.
  EXPECT_EQ(01777u, tmp.st_mode & 07777);
  if (geteuid() != 0) {
    // The error is a positive errno here, unlike the negative ones connectTo returns.
    EXPECT_EQ(EPERM, preparePrivateDir("/usr/some-socket"));
  }
  rmdir((base + "/run").c_str());
  rmdir(base.c_str());
}

TEST(LocalSocket, NoListenerFailsAtOnce) {
  std::string base = tempBase();
  std::string path = base + "/svc";
  EXPECT_EQ(-ENOENT, connectTo(path, 2000));
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  close(l);  // the socket file stays, nobody listens
  EXPECT_EQ(-ECONNREFUSED, connectTo(path, 2000));
  unlink(path.c_str());
  rmdir(base.c_str());
}

std::vector<uint8_t> framed(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<uint8_t> wire;
  for (const auto& m : messages) {
    uint32_t n = static_cast<uint32_t>(m.size());
    // The length goes out lowest byte first, whatever the byte order of the host: 6000 is 0x1770
    // and becomes 70 17 00 00.
    for (int i = 0; i < 4; ++i) wire.push_back(static_cast<uint8_t>(n >> (8 * i)));
    wire.insert(wire.end(), m.begin(), m.end());
  }
  return wire;
}

TEST(LocalSocket, AssemblerSplitsAndSkipsAtAnyChunking) {
  std::vector<uint8_t> big(6000, 7), small = {1, 2, 3}, huge(3000, 9);
  std::vector<uint8_t> wire = framed({big, huge, {}, small});
  wire.insert(wire.end(), {0xFF, 0xFF, 0xFF, 0xFF, 5});  // a 4 GiB message, cut off
  // Chunks of 1 and 3 bytes cut through length prefixes as well as bodies; the last size delivers
  // all the messages in a single push.
  for (size_t chunk : {size_t(1), size_t(3), size_t(4096), wire.size()}) {
    SCOPED_TRACE(chunk);
    MessageAssembler a(8000);
    std::vector<int> results;
    std::vector<std::vector<uint8_t>> got;
    for (size_t at = 0; at < wire.size(); at += chunk) {
      a.push(wire.data() + at, std::min(chunk, wire.size() - at));
      std::vector<uint8_t> m;
      // Zero means more bytes are needed. Errors are nonzero too, so the loop carries on past a
      // skipped message to those behind it in the same chunk.
      for (int r; (r = a.next(m)) != 0;) {
        results.push_back(r);
        if (r == 1) got.push_back(m);
      }
    }
    // Results follow wire order: big, huge, the empty message, small, then the cut-off one. That
    // last is reported from its length alone and just once, even when its body byte arrives in a
    // later push.
    EXPECT_EQ((std::vector<int>{1, 1, -ENODATA, 1, -EMSGSIZE}), results);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(big, got[0]);
    EXPECT_EQ(huge, got[1]);
    EXPECT_EQ(small, got[2]);
    EXPECT_EQ(0u, a.buffered());  // the skipped message is never stored
  }
  // With a cap of 2000 the first two messages are refused one by one, and the assembler must still
  // find the start of the next message after each.
  MessageAssembler tight(2000);
  tight.push(wire.data(), wire.size());
  std::vector<uint8_t> m;
  EXPECT_EQ(-EMSGSIZE, tight.next(m));  // 6000 bytes
  EXPECT_EQ(-EMSGSIZE, tight.next(m));  // 3000 bytes
  EXPECT_EQ(-ENODATA, tight.next(m));
  EXPECT_EQ(1, tight.next(m));
  EXPECT_EQ(small, m);
}

TEST(LocalSocket, MessagesUpToTheCapPassAnySocketBuffer) {
  std::string base = tempBase();
  std::string path = base + "/svc";
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  int c = connectTo(path, 1000);
  ASSERT_GE(c, 0);
  int s = acceptPeer(l, 1000);
  ASSERT_GE(s, 0);
  // The same thread writes s and reads c, so a blocking write on s would wait forever for a reader
  // that never gets its turn.
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
  const size_t cap = 1 << 20;
  std::vector<uint8_t> whole(cap);
  // The pattern repeats only every 256 bytes, so lost, repeated or swapped pieces show up unless
  // they happen to line up with that period.
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> tooBig(cap + 1, 1), small = {4, 5};
  MessageWriter w(cap);
  MessageReader r(cap);
  EXPECT_EQ(-EMSGSIZE, w.send(s, tooBig.data(), tooBig.size()));  // refused, nothing sent
  EXPECT_FALSE(w.busy());
  ASSERT_EQ(0, w.send(s, whole.data(), whole.size()));
  EXPECT_TRUE(w.busy());  // far more than the socket holds
  EXPECT_EQ(-EBUSY, w.send(s, small.data(), small.size()));
  std::vector<std::vector<uint8_t>> got;
  std::vector<uint8_t> m;
  bool smallSent = false;
  // Each turn pushes out what the socket accepts, then drains the other end to make room for the
  // next flush. The small message must wait until the writer is no longer busy, which also fixes
  // the order of arrival.
  while (got.size() < 2) {
    if (w.busy()) {
      int f = w.flush(s);
      ASSERT_TRUE(f == 0 || f == -EAGAIN) << f;
    } else if (!smallSent) {
      ASSERT_EQ(0, w.send(s, small.data(), small.size()));
      smallSent = true;
    }
    ASSERT_EQ(1, waitFd(c, POLLIN, -1, 5000));
    long n;
    while ((n = r.receive(c, m)) > 0) got.push_back(m);
    // The drain has to stop because nothing more is waiting; a zero here would mean the stream had
    // ended early.
    ASSERT_EQ(-EAGAIN, n);
  }
  EXPECT_TRUE(got[0] == whole);
  EXPECT_EQ(small, got[1]);
  close(s);
  ASSERT_EQ(1, waitFd(c, POLLIN, -1, 1000));
  EXPECT_EQ(0, r.receive(c, m));  // end of stream
  // The closed peer has to be reported as a return value: a SIGPIPE with its default action would
  // end the whole test process.
  EXPECT_EQ(-EPIPE, w.send(c, small.data(), small.size()));
  close(c);
  close(l);
  unlink(path.c_str());
  rmdir(base.c_str());
}

// The steps run in order of precedence: the named variable gives the whole path, then
// XDG_RUNTIME_DIR gives a base directory, then a /tmp directory carrying the user id is used.
TEST(LocalSocket, SocketPathSetting) {
  setenv("STRIVALON_TEST_SOCKET", "/x/y", 1);
  EXPECT_EQ("/x/y", socketPath("STRIVALON_TEST_SOCKET", "p"));
  unsetenv("STRIVALON_TEST_SOCKET");
  setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ("/run/user/77/strivalon/p", socketPath("STRIVALON_TEST_SOCKET", "p"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ("/tmp/strivalon-" + std::to_string(getuid()) + "/p", socketPath("STRIVALON_TEST_SOCKET", "p"));
}

}  // namespace
