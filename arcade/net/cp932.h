// Conversions between the game's Shift-JIS (Windows code page 932) and UTF-8.
#pragma once
#include <string>

namespace orbsys {

// Each returns false (and leaves `out` empty) when the input is not valid in
// its code page or cannot be represented in the other.
bool Utf8ToCp932(const std::string& in, std::string& out);
bool Cp932ToUtf8(const std::string& in, std::string& out);

// Length of the longest prefix of `s` (at most maxBytes) that ends on a
// character boundary of the given encoding.
size_t Cp932CutLength(const char* s, size_t length, size_t maxBytes);
size_t Utf8CutLength(const char* s, size_t length, size_t maxBytes);

}  // namespace orbsys
