/*
 * Moves the whole process into a new directory and back again, so relative file names in a test
 * stay inside it.
 */
#include "testdir.h"

#include <cstdlib>
#include <limits.h>
#include <stdexcept>
#include <unistd.h>

TempWorkDir::TempWorkDir() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) old = cwd;
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char tmpl[] = "/tmp/frame_test_XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  dir = tmpl;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
}

TempWorkDir::~TempWorkDir() {
  // Leaves the directory before deleting it.
  if (!old.empty() && chdir(old.c_str()) != 0) std::abort();
  std::system(("rm -rf " + dir).c_str());
}

