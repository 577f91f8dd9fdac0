/*
 * Converts texts between Shift-JIS, UTF-8 and UTF-16, and numbers to and from decimal text. The
 * conversions empty their output, refuse input over a size limit and leave the actual mapping to
 * the orbsys functions. CopyField is the step that brings texts into fixed-size fields.
 */
#include "arcade/net/pxd/text.h"

#include <cstdlib>
#include <cstring>

#include "arcade/net/cp932.h"

namespace PXD {
namespace Text {

namespace {

const char* pageName(CodePage p) { return p == CodePage::Utf8 ? "UTF-8" : "CP932"; }

}  // namespace

bool ToWide(const std::string& in, CodePage from, std::u16string& out) {
  out.clear();
  // A character takes at most 4 bytes in UTF-8, so longer input must exceed the limit and is
  // refused before converting.
  if (in.size() > kMaxChars * 4) return false;
  std::string bytes;
  if (!orbsys::ConvertText("UTF-16LE", pageName(from), in.data(), in.size(), bytes)) return false;
  if (bytes.size() / 2 > kMaxChars) return false;
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return true;
}

bool FromWide(const std::u16string& in, CodePage to, std::string& out) {
  out.clear();
  if (in.size() > kMaxChars) return false;
  std::string bytes(in.size() * 2, '\0');
  for (size_t i = 0; i < in.size(); ++i) {
    bytes[2 * i] = static_cast<char>(in[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(in[i] >> 8);
  }
  return orbsys::ConvertText(pageName(to), "UTF-16LE", bytes.data(), bytes.size(), out);
}

bool Utf8ToSjis(const std::string& in, std::string& out) {
  out.clear();
  if (in.size() > kMaxChars * 4) return false;
  return orbsys::Utf8ToCp932(in, out);
}

bool SjisToUtf8(const std::string& in, std::string& out) {
  out.clear();
  // Shift-JIS uses at most 2 bytes a character, hence the smaller factor.
  if (in.size() > kMaxChars * 2) return false;
  return orbsys::Cp932ToUtf8(in, out);
}

std::string FromInt32(int32_t v) { return std::to_string(v); }
std::string FromUInt32(uint32_t v) { return std::to_string(v); }
std::string FromInt64(int64_t v) { return std::to_string(v); }

// Parsing stops at the first character that does not fit, so "12a" gives 12 and an empty text
// gives 0.
int32_t ToInt32(const char* text) { return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0; }
uint32_t ToUInt32(const char* text) { return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0; }
int64_t ToInt64(const char* text) { return text ? static_cast<int64_t>(std::strtoll(text, nullptr, 10)) : 0; }

void CopyField(char* field, size_t size, const char* text) {
  if (!field || size == 0) return;
  // Zeroing first supplies the terminator and clears old text behind a shorter one. It also means
  // that text must not point into the field.
  std::memset(field, 0, size);
  if (!text) return;
  // With size 17 at most 16 bytes are copied; a double-byte character lying on bytes 16 and 17 is
  // dropped whole, leaving 15.
  size_t n = orbsys::Cp932CutLength(text, std::strlen(text), size - 1);
  std::memcpy(field, text, n);
}

}  // namespace Text
}  // namespace PXD
