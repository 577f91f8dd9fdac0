#include "testdir.h"

#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

TempWorkDir::TempWorkDir() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) old = cwd;
  char tmpl[] = "/tmp/frame_test_XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  dir = tmpl;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
}

TempWorkDir::~TempWorkDir() {
  if (!old.empty() && chdir(old.c_str()) != 0) std::abort();
  std::system(("rm -rf " + dir).c_str());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
