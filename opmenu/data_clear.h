// The data clears of the menu, kept inside the data directory: a file pattern
// on the data drive, and emptying the whole data directory.
#pragma once
#include <string>

// Removes the regular files matching `pattern` ("d:/dir/name*" with "/" or
// "\" separators; wildcards * and ? in the last part only). Patterns that are
// not on the data drive, name "..", or put wildcards in a directory part are
// refused (-1, the reason in `why`); a pattern ending in a separator names a
// folder and matches no file; links are neither followed nor removed.
// The number of files removed otherwise.
int RemoveDataFiles(const std::string& pattern, const std::string& dataDir, std::string* why = nullptr);

// Empties `dataDir` (the directory itself stays): files and links are
// removed, directories emptied and removed, links never followed and other
// file systems not entered. Refused (-1) when the directory is unset, is "/",
// or contains the program's directory `programDir`. The entries removed otherwise.
int ClearDataDirectory(const std::string& dataDir, const std::string& programDir, std::string* why = nullptr);
