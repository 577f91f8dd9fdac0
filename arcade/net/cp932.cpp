/*
 * Converts text between code pages through iconv, and finds where a CP932 or UTF-8 string can be
 * cut without splitting a character.
 */
#include "arcade/net/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace orbsys {

// The input must not lie inside out, which is cleared before anything is read. Empty input gives
// true and an empty out.
bool ConvertText(const char* to, const char* from, const char* data, size_t size, std::string& out) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  result.resize(size * 3 / 2 + 16);
  char* src = const_cast<char*>(data);
  size_t srcLeft = size;
  size_t used = 0;
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = &result[used];
    size_t dstLeft = result.size() - used;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = result.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) break;
    // Output full: iconv has moved src and used past what it converted, so the loop goes on from
    // there. dst is taken anew each round because resize may move the buffer.
    if (errno == E2BIG) {
      result.resize(result.size() * 2);
      continue;
    }
    ok = false;  // EILSEQ / EINVAL: invalid or cut input
    break;
  }
  iconv_close(cd);
  if (!ok) return false;
  result.resize(used);
  out.swap(result);
  return true;
}

bool Utf8ToCp932(const std::string& in, std::string& out) { return ConvertText("CP932", "UTF-8", in.data(), in.size(), out); }
bool Cp932ToUtf8(const std::string& in, std::string& out) { return ConvertText("UTF-8", "CP932", in.data(), in.size(), out); }

// Scans from the start, since a trail byte can look like a lead byte or ASCII. For 41 82 A0 with
// maxBytes 2 the result is 1.
size_t Cp932CutLength(const char* s, size_t length, size_t maxBytes) {
  size_t i = 0;
  while (i < length && i < maxBytes) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool single = c < 0x80 || (c >= 0xA0 && c <= 0xDF);
    size_t n = single ? 1 : 2;
    if (i + n > maxBytes || i + n > length) break;
    i += n;
  }
  return i;
}

size_t Utf8CutLength(const char* s, size_t length, size_t maxBytes) {
  size_t n = length < maxBytes ? length : maxBytes;
  // From here n < length, so s[n], the first byte left out, can be read.
  if (n == length) return n;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace orbsys
