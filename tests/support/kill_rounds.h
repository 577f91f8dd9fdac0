// Kill -9 at random moments of a writer: the file must always hold a whole
// version, and killed writes must not pile up temporaries.
#pragma once
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace killrounds {

// Names in `dir` other than "." and "..".
inline std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

struct Options {
  int rounds = 300;
  int maxDelayMicros = 4000;  // the kill comes 0 .. this long after the start
  unsigned seed = 1;
};

// Each round forks a child that calls write(n) for n = first, first + 1, ...
// until the parent SIGKILLs it (the child's whole process group), a random time
// after the child started writing; every fourth round only after its first write
// is done, so versions change however fast the machine is. After the kill,
// version() reads the file and returns the version it holds, or -1 when it is
// torn; it must be one the child may have written (a version of the round
// before or any this child wrote). `dir` may hold only the files in `allowed`
// (the file and its one reusable temporary). Returns the last version seen.
inline int run(const std::string& dir, const std::vector<std::string>& allowed, const std::function<void(int)>& write,
               const std::function<int()>& version, const Options& o = Options()) {
  std::mt19937 rng(o.seed);
  int last = version();
  int torn = 0, stray = 0, changed = 0;
  for (int r = 0; r < o.rounds; ++r) {
    const int first = last + 1;
    int progress[2];
    if (pipe(progress) != 0) {
      ADD_FAILURE() << "pipe";
      break;
    }
    pid_t pid = fork();
    if (pid < 0) {
      ADD_FAILURE() << "fork";
      break;
    }
    if (pid == 0) {
      setpgid(0, 0);
      close(progress[0]);
      // One byte when writing starts, one after each finished write.
      for (int n = first;; ++n) {
        if (::write(progress[1], "w", 1) != 1) _exit(1);
        write(n);
      }
    }
    setpgid(pid, pid);
    close(progress[1]);
    char byte;
    const int waitFor = r % 4 == 0 ? 2 : 1;
    for (int i = 0; i < waitFor; ++i)
      if (read(progress[0], &byte, 1) != 1) break;
    usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(o.maxDelayMicros + 1)));
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(progress[0]);  // only now: the child's next note must not kill it first
    const int v = version();
    if (v < 0 || (v != last && v < first)) {
      ++torn;
      if (torn <= 3) ADD_FAILURE() << "round " << r << ": the file holds version " << v << " after " << last;
    } else {
      if (v != last) ++changed;
      last = v;
    }
    for (const std::string& e : entries(dir)) {
      bool ok = false;
      for (const std::string& a : allowed) ok = ok || e == a;
      if (!ok && ++stray <= 3) ADD_FAILURE() << "round " << r << ": stray file " << e;
    }
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(stray, 0);
  EXPECT_GE(changed, o.rounds / 4);
  return last;
}

}  // namespace killrounds
