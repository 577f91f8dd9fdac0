// Text conversions of the data model. The game keeps its texts in Shift-JIS
// (code page 932); the wire and the DOM use UTF-8. Conversions name their code
// pages and touch no process-wide locale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace PXD {
namespace Text {

enum class CodePage { Ansi, Utf8 };  // Ansi: Shift-JIS (code page 932)

// Texts that would need more than this many characters give none (false).
constexpr size_t kMaxChars = 0x100000;

bool ToWide(const std::string& in, CodePage from, std::u16string& out);
bool FromWide(const std::u16string& in, CodePage to, std::string& out);
bool Utf8ToSjis(const std::string& in, std::string& out);
bool SjisToUtf8(const std::string& in, std::string& out);

std::string FromInt32(int32_t v);
std::string FromUInt32(uint32_t v);
std::string FromInt64(int64_t v);
// Decimal text to number; none (null) gives 0.
int32_t ToInt32(const char* text);
uint32_t ToUInt32(const char* text);
int64_t ToInt64(const char* text);

// Copies `text` into a field of `size` bytes (terminator included), cut at a
// Shift-JIS character boundary.
void CopyField(char* field, size_t size, const char* text);

}  // namespace Text
}  // namespace PXD
