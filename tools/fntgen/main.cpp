// fntgen: builds the arcade bitmap font from a TrueType font.
//
//   fntgen TTF OUT [PIXELS]
//
// Glyphs 0-223 are the single-byte codes 0x20-0xFF (half width), then the
// JIS X 0208 rows 0x21-0x28, 0x2D and 0x30-0x74 (full width), 4-bit
// coverage in cells of PIXELS (24) square, 64 to a row.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "arcade/net/cp932.h"

namespace {

const int kSingle = 224;
// 8 rows of 94 cells, one row, then 69 rows: 752 + 94 + 6486 = 7332 glyphs. kanjiCodePoint()
// splits its index at the same sums, so the two must change together.
const int kKanji = 752 + 94 + 6486;
const int kPerRow = 64;
const int kRecord = 8;
const int kInfoOffset = 0x20;

// Shift-JIS bytes of a JIS X 0208 row and cell.
std::string jisToSjis(int r, int c) {
    // Two rows share one first byte; rows above 0x5E jump to 0xE0 and up. Odd rows take the lower
    // second bytes and skip 0x7F, even rows start at 0x9F. Row 0x21 cell 0x21 gives 81 40, row
    // 0x30 cell 0x21 gives 88 9F.
    const int s1 = ((r + 1) >> 1) + (r <= 0x5E ? 0x70 : 0xB0);
    const int s2 = c + ((r & 1) ? (c >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    return std::string{static_cast<char>(s1), static_cast<char>(s2)};
}

// First code point of UTF-8 text; 0 when empty or bad.
uint32_t firstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    // The lead byte tells how many bytes follow. A lone continuation byte (0x80-0xBF) or text cut
    // short gives 0. E4 BA 9C becomes 0x4E9C.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && !extra) return 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    for (int i = 1; i <= extra; ++i) {
        if (static_cast<size_t>(i) >= s.size()) return 0;
        cp = cp << 6 | (static_cast<unsigned char>(s[static_cast<size_t>(i)]) & 0x3F);
    }
    return cp;
}

// Codes 0xA1-0xDF map in order to the half-width forms U+FF61-U+FF9F, so 0xB1 gives U+FF71. Other
// codes outside printable ASCII give 0, which leaves a blank glyph.
uint32_t singleByteCodePoint(int c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<uint32_t>(c);
    if (c >= 0xA1 && c <= 0xDF) return 0xFF61 + static_cast<uint32_t>(c - 0xA1);
    return 0;
}

// The last branch works because 846 is 9 * 94: index 846 gives row 0x27 + 9 = 0x30, cell 0, and
// the last index 7331 gives row 0x74, cell 93.
uint32_t kanjiCodePoint(int index) {
    int r, k;
    if (index < 752) {
        r = 0x21 + index / 94;
        k = index % 94;
    } else if (index < 846) {
        r = 0x2D;
        k = index - 752;
    } else {
        r = 0x27 + index / 94;
        k = index % 94;
    }
    std::string utf8;
    // A cell without a CP932 character yields 0 and keeps its place as a blank glyph, so later
    // indexes don't shift.
    if (!orbsys::Cp932ToUtf8(jisToSjis(r, 0x21 + k), utf8)) return 0;
    return firstCodePoint(utf8);
}

void put16(std::vector<uint8_t>& v, size_t at, int x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fntgen TTF OUT [PIXELS]\n";
        return 2;
    }
    const int px = argc > 3 ? std::atoi(argv[3]) : 24;
    // A multiple of 4 keeps the half width px / 2 even, so both cell widths fill whole bytes at
    // two pixels a byte. Text that is no number reads as 0 and is refused.
    if (px < 8 || px > 64 || px % 4) {
        std::cerr << "fntgen: PIXELS must be a multiple of 4 from 8 to 64\n";
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        std::cerr << argv[1] << ": cannot open the font\n";
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px - 2));
    // For 24 pixels the face is set to 22 and the baseline lies at row 19.
    const int baseline = px * 4 / 5;

    const int count = kSingle + kKanji;
    const int rowBytes = kPerRow * px / 2;
    const int gridRows = (count + kPerRow - 1) / kPerRow;
    // The picture follows the records: 0x20 + 8 * 7556 = 60480. At 24 pixels it has 119 glyph rows
    // of 24 lines, 768 bytes each. The buffer starts zeroed, so fields not set below stay 0.
    const size_t picture = static_cast<size_t>(kInfoOffset) + static_cast<size_t>(kRecord) * count;
    std::vector<uint8_t> out(picture + static_cast<size_t>(gridRows) * px * rowBytes, 0);
    std::copy_n("FONT", 4, out.begin());
    put16(out, 4, 2);
    put16(out, 6, 0);
    put32(out, 8, static_cast<uint32_t>(count));
    put32(out, 0x0C, kSingle);
    out[0x10] = static_cast<uint8_t>(px);
    out[0x11] = static_cast<uint8_t>(px);
    put16(out, 0x12, kInfoOffset);
    put16(out, 0x16, kPerRow);
    put16(out, 0x18, kRecord);
    out[0x1A] = static_cast<uint8_t>(px);

    std::vector<uint8_t> cell(static_cast<size_t>(px) * px);
    for (int g = 0; g < count; ++g) {
        const bool single = g < kSingle;
        const int width = single ? px / 2 : px;
        const uint32_t cp = single ? singleByteCodePoint(g + 0x20) : kanjiCodePoint(g - kSingle);
        std::fill(cell.begin(), cell.end(), 0);
        // A code point of 0, a space or a failed load leaves the cell blank, but its record and
        // picture cell are still written.
        if (cp && cp != ' ' && FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot s = face->glyph;
            const int bw = static_cast<int>(s->bitmap.width), bh = static_cast<int>(s->bitmap.rows);
            // Centred in its half or full cell.
            const int x0 = std::max(0, (width - bw) / 2), y0 = baseline - s->bitmap_top;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    const int cx = x0 + x, cy = y0 + y;
                    // Ink beyond the cell is cut off; a half-width glyph is held to the left half
                    // of its square.
                    if (cx < 0 || cy < 0 || cx >= width || cy >= px) continue;
                    // Bitmap rows are stepped by pitch, not by width, since FreeType may pad them.
                    cell[static_cast<size_t>(cy) * px + cx] = s->bitmap.buffer[y * s->bitmap.pitch + x];
                }
        }
        // Finds the outermost columns with coverage of at least 8; inkRight stays -1 when there
        // are none.
        int inkLeft = width, inkRight = -1;
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < width; ++x)
                if (cell[static_cast<size_t>(y) * px + x] >= 8) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        uint8_t* rec = &out[kInfoOffset + static_cast<size_t>(g) * kRecord];
        if (inkRight >= 0) {
            // The left edge is rounded down to an even column, where a byte begins, and the width
            // counts from there: ink in columns 5 to 14 gives 4 and 11. A blank glyph keeps 0 for
            // both.
            rec[0] = static_cast<uint8_t>(inkLeft & ~1);
            rec[2] = static_cast<uint8_t>(inkRight + 1 - (inkLeft & ~1));
        }
        rec[4] = 0;
        rec[5] = 2;
        // Glyph 65 at 24 pixels sits in grid row 1, column 1: 1 * 24 * 768 + 12 bytes into the
        // picture.
        uint8_t* dst = &out[picture + static_cast<size_t>(g / kPerRow) * px * rowBytes + (g % kPerRow) * px / 2];
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; x += 2) {
                // Rounds 0-255 to the nearest of 16 levels: 128 gives 8, 255 gives 15. The left
                // pixel goes into the high half of the byte.
                auto nib = [](uint8_t v) { return static_cast<uint8_t>((v + 8) / 17); };
                const uint8_t a = nib(cell[static_cast<size_t>(y) * px + x]);
                const uint8_t b = nib(cell[static_cast<size_t>(y) * px + x + 1]);
                dst[static_cast<size_t>(y) * rowBytes + x / 2] = static_cast<uint8_t>(a << 4 | b);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    std::ofstream f(argv[2], std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
