// Narrow strings (the process locale's multibyte encoding) to the toolkit's
// wide strings and back; a string that cannot be converted gives "".
#pragma once
#include <string>

namespace strivalon {

std::wstring toWide(const std::string& s);
std::string toNarrow(const std::wstring& s);

} // namespace strivalon
