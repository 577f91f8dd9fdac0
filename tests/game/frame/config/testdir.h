// A fresh temporary working directory for one test, removed afterwards.
#pragma once
#include <string>

#include "tests/support/files.h"

class TempWorkDir {
public:
  TempWorkDir();
  ~TempWorkDir();
  const std::string& path() const { return dir; }

private:
  std::string dir;
  std::string old;
};

using testsupport::readFile;
using testsupport::writeFile;
