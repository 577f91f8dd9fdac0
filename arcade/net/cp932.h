// Conversions between the game's Shift-JIS (Windows code page 932) and UTF-8.
#pragma once
#include <string>

namespace orbsys {

// Each returns false (and leaves `out` empty) when the input is not valid in
// its code page or cannot be represented in the other.
bool Utf8ToCp932(const std::string& in, std::string& out);
bool Cp932ToUtf8(const std::string& in, std::string& out);

// Converts `size` bytes between two iconv code pages by name; false (and `out`
// empty) on invalid or cut input or an unknown code page.
bool ConvertText(const char* to, const char* from, const char* data, size_t size, std::string& out);

// Length of the longest prefix of `s` (at most maxBytes) that ends on a
// character boundary of the given encoding.
size_t Cp932CutLength(const char* s, size_t length, size_t maxBytes);
size_t Utf8CutLength(const char* s, size_t length, size_t maxBytes);

}  // namespace orbsys
