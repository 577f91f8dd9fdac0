// Several processes writing one store at once.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Forks `procs` children, child p running write(p) and exiting 0 when it
// returned true; waits for all and expects each to have succeeded.
inline void runWriters(int procs, const std::function<bool(int)>& write) {
  std::vector<pid_t> kids;
  for (int p = 0; p < procs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(write(p) ? 0 : 1);
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace testsupport
