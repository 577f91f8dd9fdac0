// The cabinet's data drive ("d:/") and the program's own directory.
#pragma once
#include <string>

namespace platform {

// Directory standing in for the data drive: $STRIVALON_DATA_DIR when set,
// otherwise "data" beside the program's directory.
std::string dataDir();

// Maps a path on the data drive ("d:/x", "d:\\x", "D:/x", "d:x", "d:") to the
// data directory; any other path is returned unchanged. Backslashes after the
// drive become slashes.
std::string mapDataPath(const std::string& path);

// Directory of the running executable (from /proc/self/exe), without a trailing slash.
std::string programDir();

// Overrides the data directory (tests); an empty string restores the default.
void setDataDir(const std::string& dir);

}  // namespace platform
