// listen() is wrapped here to look at the socket's path at the moment the
// listener starts listening.
#include <cerrno>
#include <string>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/pipe/local_socket.h"

namespace {
std::string g_watched;
int g_atListen = 1;
}  // namespace

int listen(int fd, int backlog) noexcept {
  if (!g_watched.empty()) {
    g_atListen = platform::pipe::connectTo(g_watched, 0);
    if (g_atListen >= 0) close(g_atListen);
  }
  return static_cast<int>(syscall(SYS_listen, fd, backlog));
}

namespace {

using namespace platform::pipe;

size_t entries(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

TEST(LocalSocketListen, ThePathIsAbsentOrListening) {
  char tmpl[] = "/tmp/strivalon-pipe-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  g_watched = dir + "/svc";
  int l = listenAt(g_watched);
  g_watched.clear();
  ASSERT_GE(l, 0);
  // A client coming before listen() finds no socket (and tries again), never
  // one that refuses it.
  EXPECT_EQ(-ENOENT, g_atListen);
  int c = connectTo(dir + "/svc", 0);
  EXPECT_GE(c, 0);
  EXPECT_EQ(1u, entries(dir));  // nothing left under the other name
  if (c >= 0) close(c);
  close(l);
  unlink((dir + "/svc").c_str());
  rmdir(dir.c_str());
}

}  // namespace
