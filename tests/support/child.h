// A program run by a test with its standard input on a pipe and its output
// and errors in files; killed when the test lets go of it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace testsupport {

class Child {
public:
  Child(const std::vector<std::string>& args, const std::string& dir, const std::string& tag) {
    out_ = dir + "/" + tag + ".out";
    err_ = dir + "/" + tag + ".err";
    int in[2];
    if (pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that dies takes its programs along
      dup2(in[0], 0);
      close(in[1]);
      int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> argv;
      std::vector<std::string> a = args;
      for (std::string& s : a) argv.push_back(&s[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    in_ = in[1];
  }
  ~Child() {
    if (in_ >= 0) close(in_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void write(const std::string& s) {
    if (::write(in_, s.data(), s.size()) < 0) ADD_FAILURE() << "write";
  }
  std::string out() const { return readFile(out_); }
  std::string err() const { return readFile(err_); }
  bool running() {
    if (exited_) return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      code_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return !exited_;
  }
  // The exit code, or -2 when it did not end in time.
  int wait(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return running() ? -2 : code_;
  }
  void signal(int sig) { kill(pid_, sig); }
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  int in_ = -1;
  bool exited_ = false;
  int code_ = -1;
  std::string out_, err_;
};

}  // namespace testsupport
