// Private-profile ("ini") files, with the platform's rules:
// - sections and keys match without regard to ASCII case; the first match wins;
// - keys and values are trimmed of blanks, and a value in matching quotes loses them;
// - lines beginning with ';' are comments; a missing file reads as an empty one;
// - results are cut to the caller's buffer size, with the platform's return values;
// - reads never create the file; writes create it and keep every other line.
// File names on the data drive ("d:\x") are mapped with platform::mapDataPath; any
// other name is used as it stands (relative to the working directory).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Value of `key` in `section`, or `def` (trailing blanks removed) when the key is
// absent; copies at most size - 1 characters plus a NUL and returns the count.
// A null `section` lists the section names and a null `key` the keys of `section`,
// each NUL-terminated with one more NUL at the end; when such a list does not fit,
// it is cut and size - 2 is returned.
size_t getPrivateProfileString(const char* section, const char* key, const char* def,
                               char* buf, size_t size, const char* file);

// The same for one value, as a string (at most size - 1 characters).
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t size = 1024);

// Integer value of the key: optional '-', then decimal digits (or "0x" and hex
// digits) up to the first other character; 0 when there are none; `def` when the
// key is absent.
unsigned getPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Section names as a double-NUL list (as getPrivateProfileString with a null section).
size_t getPrivateProfileSectionNames(char* buf, size_t size, const char* file);

// The "key=value" lines of a section (blank and comment lines skipped, key and value
// trimmed) as a double-NUL list; size - 2 when the list does not fit.
size_t getPrivateProfileSection(const char* section, char* buf, size_t size, const char* file);

// Sets `key` in `section` to `value`: replaces the first matching line, or appends the
// key at the end of the section, or appends the section at the end of the file. A null
// `value` deletes the key; a null `key` deletes the whole section. The file is replaced
// atomically (temporary file, then rename), and the read, change and rename hold the
// file's lock, so writers in other processes lose nothing. False when it cannot be written.
bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// Several writes of values, applied in order as writePrivateProfileString does
// and put into the file in one atomic replacement (the file is made when
// missing). False when it cannot be written.
struct ProfileWrite {
  std::string section, key, value;
};
bool writePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const char* file);

}  // namespace platform
