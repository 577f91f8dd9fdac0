#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

// Writes a VGZ archive of (name, contents) entries; false on a write error.
bool writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

// Whole file as a string; empty when it cannot be read.
using testsupport::readFile;

// A fresh directory under the temporary folder, with a trailing "/".
std::string makeTempDir();

// Names of the regular files below dir (relative), sorted.
std::vector<std::string> listFiles(const std::string& dir);
