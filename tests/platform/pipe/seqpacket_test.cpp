/*
 * Checks the message-per-packet transport on local sockets, where the socket itself keeps message
 * boundaries and no length prefix is added by the tests. A listener is opened on a path in a
 * temporary directory, a client connects, and the accepted end sends while the client receives.
 * One thread drives both ends, so the sends must complete before anything is read.
 */
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/pipe/seqpacket.h"

namespace {

using namespace platform::pipe;

std::string tempBase() {
  char tmpl[] = "/tmp/strivalon-pipe-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

// A failed stat gives 07777, which no masked mode can equal, so a missing path fails the
// comparison.
mode_t modeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

TEST(SeqPacket, PrivateDirectoryAndSocketModes) {
  std::string base = tempBase();
  std::string path = base + "/run/svc";
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  EXPECT_EQ(0700u, modeOf(base + "/run"));
  EXPECT_EQ(0600u, modeOf(path));
  // A directory open to others is tightened before use.
  chmod((base + "/run").c_str(), 0777);
  EXPECT_EQ(0, preparePrivateDir(path));
  EXPECT_EQ(0700u, modeOf(base + "/run"));
  close(l);
  unlink(path.c_str());
  rmdir((base + "/run").c_str());
  rmdir(base.c_str());
}

TEST(SeqPacket, NoListenerFailsAtOnce) {
  std::string base = tempBase();
  std::string path = base + "/svc";
  // The clock covers both failed connects. Each is allowed 2000 ms, so one that waited out its
  // timeout would go far past the 200 ms limit.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(-ENOENT, connectTo(path, 2000));
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  close(l);  // the socket file stays, nobody listens
  EXPECT_EQ(-ECONNREFUSED, connectTo(path, 2000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  unlink(path.c_str());
  rmdir(base.c_str());
}

TEST(SeqPacket, MessagesKeepTheirBoundariesAndOversizedOnesAreDiscarded) {
  std::string base = tempBase();
  std::string path = base + "/svc";
  int l = listenAt(path);
  ASSERT_GE(l, 0);
  int c = connectTo(path, 1000);
  ASSERT_GE(c, 0);
  int s = acceptPeer(l, 1000);
  ASSERT_GE(s, 0);
  std::vector<uint8_t> big(6000, 7), small = {1, 2, 3}, huge(3000, 9);
  // The four messages, 9003 bytes together, are queued before the first receive, so the socket has
  // to hold them all.
  ASSERT_EQ(0, sendMessage(s, big.data(), big.size()));
  ASSERT_EQ(0, sendMessage(s, huge.data(), huge.size()));
  ASSERT_EQ(0, sendMessage(s, nullptr, 0));
  ASSERT_EQ(0, sendMessage(s, small.data(), small.size()));
  std::vector<uint8_t> got;
  ASSERT_EQ(1, waitFd(c, POLLIN, -1, 1000));
  // The last argument caps the message size for this call: 6000 bytes pass under 8000, while the
  // 3000-byte message is refused under 2000 and dropped, leaving the empty one next in line.
  EXPECT_EQ(6000, receive(c, got, 8000));
  EXPECT_EQ(big, got);
  EXPECT_EQ(-EMSGSIZE, receive(c, got, 2000));
  EXPECT_EQ(-ENODATA, receive(c, got, 2000));  // empty message: not the end of the stream
  EXPECT_EQ(3, receive(c, got, 2000));
  EXPECT_EQ(small, got);
  EXPECT_EQ(-EAGAIN, receive(c, got, 2000));
  close(s);
  ASSERT_EQ(1, waitFd(c, POLLIN, -1, 1000));
  // Only now does zero appear: the empty message gave -ENODATA, so a reader can treat zero as the
  // peer having closed.
  EXPECT_EQ(0, receive(c, got, 2000));  // end of stream
  close(c);
  close(l);
  unlink(path.c_str());
  rmdir(base.c_str());
}

TEST(SeqPacket, SocketPathSetting) {
  setenv("STRIVALON_TEST_SOCKET", "/x/y", 1);
  EXPECT_EQ("/x/y", socketPath("STRIVALON_TEST_SOCKET", "p"));
  unsetenv("STRIVALON_TEST_SOCKET");
  setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ("/run/user/77/strivalon/p", socketPath("STRIVALON_TEST_SOCKET", "p"));
  // With neither variable set, the user id in the fallback path keeps the sockets of different
  // users apart under the shared /tmp.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ("/tmp/strivalon-" + std::to_string(getuid()) + "/p", socketPath("STRIVALON_TEST_SOCKET", "p"));
}

}  // namespace
