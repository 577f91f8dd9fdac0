// Font layout of arbitrary texts (player and shop names come from the
// network): measuring, the ranking row's columns and the glyph copies.
// Byte 0: bit 0 proportional, bit 1 ranking row; the rest is the text, or
// the row's name, second and third texts split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/frontend/font/jf_font.h"

namespace {

// Every glyph the lookup can reach, 8 wide and 4 high, with records that
// push glyphs past both sides of a cell.
const JfFont& testFont() {
    static std::vector<uint8_t> data;
    static JfFont font;
    if (data.empty()) {
        const uint32_t glyphs = 224 + JfFont::kKanjiGlyphs, first = 224;
        const int info = 0x20, rec = 6, perRow = 64, full = 8, height = 4, rowBytes = perRow * full / 2;
        const size_t picture = info + rec * glyphs;
        data.assign(picture + (glyphs + perRow - 1) / perRow * height * rowBytes, 0x5A);
        std::memcpy(data.data(), "FONT", 4);
        data[4] = 2;
        data[6] = data[7] = 0;
        std::memcpy(&data[8], &glyphs, 4);
        std::memcpy(&data[0x0C], &first, 4);
        data[0x10] = full;
        data[0x11] = height;
        data[0x12] = info;
        data[0x13] = 0;
        data[0x16] = perRow;
        data[0x17] = 0;
        data[0x18] = rec;
        data[0x19] = 0;
        data[0x1A] = full;
        for (uint32_t g = 0; g < glyphs; ++g) {
            uint8_t* r = &data[info + rec * g];
            r[0] = static_cast<uint8_t>(g % 9);
            r[2] = static_cast<uint8_t>(g % 11);
            r[4] = static_cast<uint8_t>(static_cast<int8_t>(g % 7) - 5);
            r[5] = static_cast<uint8_t>(g % 3);
        }
        JfFont::AddImage(font, data.data(), data.size());
    }
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const JfFont& font = testFont();
    const bool proportional = data[0] & 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    JfFontCanvas canvas;
    if (data[0] & 2) {
        std::vector<std::string> parts;
        size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t nul = rest.find('\0', at);
            parts.push_back(rest.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
            at = nul == std::string::npos ? rest.size() : nul + 1;
        }
        const int rank = size > 1 ? data[1] : 0;
        LayOutText(canvas, RankRowLine(rank, parts[0], static_cast<int>(size) * 997, parts[1], data[0] & 4).c_str(), font,
                   false);
        LayOutText(canvas, parts[2].substr(0, 63).c_str(), font, true);
    } else {
        const JfTextSize s = LayOutText(canvas, rest.c_str(), font, proportional);
        if (canvas.Width() && (canvas.Width() < s.width || canvas.Height() < s.height)) __builtin_trap();
    }
    return 0;
}
