#include "game/frame/screens/text.h"

#include <clocale>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace strivalon {

namespace {

void setLocaleOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // only the character type: numbers in the files stay "C" ("0.5", not "0,5");
        // a plain "C" user locale still converts UTF-8 texts
        const char* got = std::setlocale(LC_CTYPE, "");
        if (!got || std::string(got) == "C" || std::string(got) == "POSIX") std::setlocale(LC_CTYPE, "C.UTF-8");
    });
}

} // namespace

std::wstring toWide(const std::string& s) {
    setLocaleOnce();
    const size_t n = std::mbstowcs(nullptr, s.c_str(), 0);
    if (n == static_cast<size_t>(-1)) return std::wstring();
    std::vector<wchar_t> buf(n + 1);
    std::mbstowcs(buf.data(), s.c_str(), n + 1);
    return std::wstring(buf.data(), n);
}

std::string toNarrow(const std::wstring& s) {
    setLocaleOnce();
    const size_t n = std::wcstombs(nullptr, s.c_str(), 0);
    if (n == static_cast<size_t>(-1)) return std::string();
    std::vector<char> buf(n + 1);
    std::wcstombs(buf.data(), s.c_str(), n + 1);
    return std::string(buf.data(), n);
}

} // namespace strivalon
