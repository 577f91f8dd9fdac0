/*
 * Decodes UTF-8 strictly into wide characters, one per code point, and picks the screen area for
 * the logical space.
 */
#include "kgui/text.h"

namespace kgui {

std::wstring toWideString(const std::string& text) { return convertToWide(text); }

std::wstring convertToWide(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return std::wstring();
        }
        // The last continuation byte must lie inside the string: a two-byte lead at index 2 of 3
        // bytes is rejected.
        if (i + static_cast<std::size_t>(extra) >= n && extra > 0) return std::wstring();
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return std::wstring();
            // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point for each length; C0 80 decodes to 0, below 0x80, and is refused as
        // overlong. Surrogates are refused too.
        static const unsigned minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::wstring();
        out.push_back(static_cast<wchar_t>(cp));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Sizes other than exactly 1280x720 come back unchanged.
vek::vector2 getDisplayArea(const vek::vector2& size) {
    if (size.x > 0 && size.y / size.x != 0.75f && size.x == 1280 && size.y == 720)
        return vek::vector2(960, 720);
    return size;
}

} // namespace kgui
