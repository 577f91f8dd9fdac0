// Bitmap font files: header, glyph records and glyph copies of any font.
#include <cstddef>
#include <cstdint>

#include "arcade/frontend/font/jf_font.h"

// Loads the input as a font, checks the glyph bounds if no damage is reported, then copies and
// draws a fixed set of codes whether damaged or not.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JfFont font;
    JfFont::AddImage(font, data, size);
    if (!font.Image()) return 0;
    static const unsigned codes[] = {0x20, 'A', 0x3F, 0xB1, 0xFF, 0x8140, 0x889F, 0x8740, 0xEAFC, 0xFCFC, 0x8000};
    // A font that passes the damage check holds every cell of its glyphs.
    const JfFontImage& img = *font.Image();
    const JfFontHeader& h = img.header;
    if (FontImageDamage(img).empty())
        for (unsigned c : codes) {
            const int64_t g = font.GlyphIndex(c);
            if (g >= static_cast<int64_t>(h.glyphCount)) continue;
            // Offset just past the glyph's bottom row, at two pixels a byte: glyph 70 with 64 per
            // row, height 4, cell width 8 and 256-byte rows gives (1*4+3)*256 + 24 + 4 = 1820 past
            // pictureStart.
            const int64_t last = img.pictureStart + (g / h.glyphsPerRow * h.height + h.height - 1) * img.rowBytes +
                                 g % h.glyphsPerRow * h.cellWidth / 2 + h.cellWidth / 2;
            if (last > static_cast<int64_t>(size)) __builtin_trap();
        }
    JfFontCanvas canvas;
    canvas.Create(64, 64);
    for (unsigned c : codes) {
        font.Glyph(font.GlyphIndex(c));
        canvas.DrawGlyph(c, -3, 5, font, false);
        canvas.DrawGlyph(c, 60, -2, font, true);
    }
    LayOutText(canvas, "A1\n\x88\x9F?\x81\x40", font, false);
    LayOutText(canvas, "Ab\x82\x60_ ", font, true);
    return 0;
}
