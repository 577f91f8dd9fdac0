// Temporary directories for one test, removed with their contents.
#pragma once
#include <string>

#include "tests/support/files.h"

namespace apptest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
};

using testsupport::readFile;
using testsupport::writeFile;

} // namespace apptest
