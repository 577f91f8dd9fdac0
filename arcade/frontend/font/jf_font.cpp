/*
 * Loads a bitmap font, maps Shift-JIS codes to its glyphs and draws text into a canvas of one byte
 * per pixel. Load keeps the file's bytes in the shared holder, and AddImage parses the header into
 * offsets that point into those bytes. Text goes through WalkText twice in LayOutText, first to
 * measure it and size the canvas, then to draw each glyph. RankRowLine builds fixed-width lines of
 * text for a ranking row.
 */
#include "arcade/frontend/font/jf_font.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

const char* const kArcadeFontPath = "resource/arcade/font/strivalon_font.fnt";

namespace {

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int s8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }

} // namespace

JfFontHolder& GetFontHolder() {
    static JfFontHolder holder;
    return holder;
}

bool JfFont::Load(const std::string& path) {
    JfFontHolder& holder = GetFontHolder();
    // The font points into holder.data, so it goes before the bytes do. The vector must not change
    // while the font is in use.
    holder.font.reset();
    holder.data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the font\n", path.c_str());
        return false;
    }
    holder.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    holder.font = std::make_unique<JfFont>();
    AddImage(*holder.font, holder.data.data(), holder.data.size());
    const JfFontImage* img = holder.font->Image();
    const std::string damage = img ? FontImageDamage(*img) : std::string();
    if (!img || !damage.empty()) {
        if (!img) std::fprintf(stderr, "%s: not a font\n", path.c_str());
        else std::fprintf(stderr, "%s: damaged font: %s\n", path.c_str(), damage.c_str());
        holder.font.reset();
        holder.data.clear();
        return false;
    }
    return true;
}

std::string FontImageDamage(const JfFontImage& img) {
    const JfFontHeader& h = img.header;
    if (h.fullWidth <= 0 || h.height <= 0 || h.glyphsPerRow <= 0 || h.recordSize < 6 || h.cellWidth < h.fullWidth ||
        h.infoOffset < 0)
        return "header sizes out of range";
    // Rounds up to whole rows: 100 glyphs at 16 a row need (100 + 15) / 16 = 7. The last row must
    // be complete in the file even when it is partly used.
    const int64_t rows = (static_cast<int64_t>(h.glyphCount) + h.glyphsPerRow - 1) / h.glyphsPerRow;
    if (img.pictureStart + rows * h.height * img.rowBytes > static_cast<int64_t>(img.size))
        return "glyph picture cut short";
    return std::string();
}

void JfFont::AddImage(JfFont& font, const uint8_t* data, size_t size) {
    for (JfFontImage& img : font.images_) {
        if (img.used) continue;
        img = JfFontImage();
        // The slot counts as used even when the header is rejected below; parsed then stays unset.
        // With no free slot the call does nothing.
        img.used = true;
        img.data = data;
        img.size = size;
        if (!data || size < 0x20 || std::memcmp(data, "FONT", 4) != 0) return;
        std::memcpy(img.head, data, 32);
        JfFontHeader& h = img.header;
        h.version = static_cast<uint16_t>(data[4] | data[5] << 8);
        h.cellWidthSwitch = s16(data + 6);
        h.glyphCount = u32(data + 8);
        h.firstKanji = u32(data + 0x0C);
        h.fullWidth = s8(data + 0x10);
        h.height = s8(data + 0x11);
        h.infoOffset = s16(data + 0x12);
        h.glyphsPerRow = s16(data + 0x16);
        h.recordSize = s16(data + 0x18);
        h.cellWidth = h.version >= 2 && h.cellWidthSwitch >= 0 ? s8(data + 0x1A) : h.fullWidth;
        // Two pixels share a byte, so 16 cells of 24 pixels take 192 bytes for each pixel line.
        img.rowBytes = h.glyphsPerRow * h.cellWidth / 2;
        img.pictureStart = static_cast<int64_t>(h.recordSize) * h.glyphCount + h.infoOffset;
        img.parsed = true;
        return;
    }
}

// Each lead byte covers two JIS rows, and the trail byte picks one: below 0x9F the odd row,
// otherwise the even one. 0x8260 gives (0x82 - 0x70) * 2 - 1 = 0x23 and 0x60 - 0x1F = 0x41, so
// 0x2341. Trail bytes from 0x80 subtract one more because 0x7F is not used.
unsigned SjisToJis(unsigned code) {
    unsigned s1 = code >> 8 & 0xFF, s2 = code & 0xFF;
    unsigned j1 = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) << 1 & 0xFF;
    unsigned j2;
    if (s2 < 0x9F) {
        j1 = (j1 - 1) & 0xFF;
        j2 = (s2 - (s2 >= 0x80 ? 0x20 : 0x1F)) & 0xFF;
    } else {
        j2 = (s2 - 0x7E) & 0xFF;
    }
    return j1 << 8 | j2;
}

int JfFont::GlyphIndex(unsigned code) const {
    const JfFontImage* img = Image();
    if (!img) return kUnknownGlyph;
    int64_t index = kUnknownGlyph;
    if (code < 0x100) {
        index = static_cast<int64_t>(code) - 0x20;
    } else {
        const unsigned jis = SjisToJis(code);
        const int r = static_cast<int>(jis >> 8), low = static_cast<int>(jis & 0xFF);
        const int64_t k = low - 0x21, first = img->header.firstKanji;
        if (low >= 0x21) {
            // The font stores rows of 94 glyphs without the gaps between the ranges. Rows 0x21 to
            // 0x28 fill the first 8 * 94 = 752 places, row 0x2D follows at 752, and row 0x30
            // starts at 9 * 94 = 846. JIS 0x2341 becomes first + 32 + 2 * 94 = first + 220.
            if (r >= 0x21 && r <= 0x28) index = first + k + (r - 0x21) * 94;
            else if (r == 0x2D) index = first + k + 752;
            else if (r >= 0x30 && r <= 0x74) index = first + k + (r - 0x27) * 94;
        }
    }
    if (index < 0 || index >= static_cast<int64_t>(img->header.glyphCount)) index = kUnknownGlyph;
    return static_cast<int>(index);
}

JfGlyphInfo JfFont::Glyph(int index) const {
    JfGlyphInfo g;
    const JfFontImage* img = Image();
    if (!img || index < 0 || img->header.recordSize < 6) return g;
    const int64_t at = img->header.infoOffset + static_cast<int64_t>(index) * img->header.recordSize;
    // A record that does not lie wholly in the data yields the default glyph info.
    if (at < 0 || at + 6 > static_cast<int64_t>(img->size)) return g;
    const uint8_t* p = img->data + at;
    g.inkColumn = s8(p);
    g.inkWidth = s8(p + 2);
    g.bearing = s8(p + 4);
    g.spacing = s8(p + 5);
    return g;
}

int JfFont::Advance(unsigned code, bool proportional) const {
    if (code < 0x20) return 0;
    if (!proportional) return code >= 0x100 ? FullWidth() : FullWidth() / 2;
    const JfGlyphInfo g = Glyph(GlyphIndex(code));
    const int ws = g.inkWidth + g.spacing;
    // Ink 12 with spacing 2 advances 18 pixels; a sum below 6, as for a blank glyph, advances a
    // fixed 10.
    return ws < 6 ? 10 : ws + 4;
}

JfTextSize MeasureText(const char* text, const JfFont& font, bool proportional) {
    return WalkText(text, font, proportional, [](unsigned, int, int) {});
}

// Rounds up to a power of two from 16 to 4096: 100 becomes 128, 4096 stays, and 4097 gives 0 for
// too large.
int JfFontCanvas::RoundSide(int side) {
    int s = 16;
    while (s < side && s <= 4096) s *= 2;
    return s > 4096 ? 0 : s;
}

void JfFontCanvas::Create(int width, int height) {
    width_ = RoundSide(width);
    height_ = RoundSide(height);
    // One side too large empties the whole canvas; LayOutText takes a width of 0 as the sign not
    // to draw.
    if (!width_ || !height_) width_ = height_ = 0;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void JfFontCanvas::Release() {
    width_ = height_ = 0;
    pixels_.clear();
}

void JfFontCanvas::DrawGlyph(unsigned code, int x, int y, const JfFont& font, bool proportional) {
    const JfFontImage* img = font.Image();
    if (!img || pixels_.empty()) return;
    const JfFontHeader& h = img->header;
    if (h.glyphsPerRow <= 0 || h.height <= 0) return;
    const int g = font.GlyphIndex(code);
    if (g < 0 || static_cast<uint32_t>(g) >= h.glyphCount) return;
    // Finds the top left of the glyph's cell: with 16 glyphs a row, glyph 20 is in row 1, column
    // 4. The column is halved because a byte holds two pixels.
    int64_t src = img->pictureStart + static_cast<int64_t>(g / h.glyphsPerRow) * h.height * img->rowBytes +
                  static_cast<int64_t>(g % h.glyphsPerRow) * h.cellWidth / 2;
    int bytes;
    if (proportional) {
        const JfGlyphInfo info = font.Glyph(g);
        src += info.inkColumn / 2;
        // An odd ink width needs one more byte for its last pixel: 13 pixels take 7 bytes. The
        // extra byte is left out once the ink is as wide as the full glyph.
        bytes = info.inkWidth / 2 + (info.inkWidth % 2 != 0 && info.inkWidth < h.fullWidth ? 1 : 0);
    } else {
        bytes = code >= 0x100 ? h.fullWidth / 2 : h.fullWidth / 4;
    }
    for (int row = 0; row < h.height; ++row) {
        const int dy = y + row;
        if (dy < 0 || dy >= height_) continue;
        const int64_t line = src + static_cast<int64_t>(row) * img->rowBytes;
        for (int i = 0; i < bytes; ++i) {
            const int64_t at = line + i;
            if (at < 0 || at >= static_cast<int64_t>(img->size)) continue;
            const uint8_t b = img->data[at];
            const int dx = x + 2 * i;
            uint8_t* out = pixels_.data() + static_cast<size_t>(width_) * dy;
            // The high half of the byte is the left pixel: 0x3A writes 0x30 and then 0xA0. Pixels
            // are replaced, not blended, so a later glyph's blank pixels erase what they overlap.
            if (dx >= 0 && dx < width_) out[dx] = b & 0xF0;
            if (dx + 1 >= 0 && dx + 1 < width_) out[dx + 1] = static_cast<uint8_t>((b & 0x0F) * 16);
        }
    }
}

JfTextSize LayOutText(JfFontCanvas& canvas, const char* text, const JfFont& font, bool proportional) {
    // Null or empty text is laid out as one space. The size returned is that of the text, while
    // the canvas sides are rounded up.
    if (!text || !*text) text = " ";
    const JfTextSize size = MeasureText(text, font, proportional);
    canvas.Create(size.width, size.height);
    if (!canvas.Width()) return size;
    WalkText(text, font, proportional, [&](unsigned code, int x, int y) {
        int b = 0;
        if (proportional) {
            const JfGlyphInfo g = font.Glyph(font.GlyphIndex(code));
            // Centres the ink in its advance: ink 12 and spacing 2 advance 18, which leaves 4 and
            // shifts by 2, plus the bearing.
            b = g.bearing + (font.Advance(code, true) - g.inkWidth - g.spacing) / 2;
        }
        canvas.DrawGlyph(code, x + b, y, font, proportional);
    });
    return size;
}

std::string ToFullWidth(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Anything but letters, digits and underscore becomes a full-width space. The loop goes
        // byte by byte, so a two-byte character in the input turns into two spaces.
        unsigned code = 0x8140;
        if (c >= 'A' && c <= 'Z') code = 0x8260 + (c - 'A');
        else if (c >= 'a' && c <= 'z') code = 0x8281 + (c - 'a');
        else if (c >= '0' && c <= '9') code = 0x824F + (c - '0');
        else if (c == '_') code = 0x8151;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

std::string RankRowLine(int rank, const std::string& name, int score, const std::string& text2, bool noName) {
    // Widths count bytes, and a full-width character takes two: rank 7 is padded with two plain
    // spaces to 4 bytes. Longer text is not cut, so it pushes the later columns to the right.
    auto column = [](const std::string& s, int width, bool left) {
        const std::string pad(s.size() < static_cast<size_t>(width) ? width - s.size() : 0, ' ');
        return left ? s + pad : pad + s;
    };
    std::string line = column(ToFullWidth(std::to_string(rank < 0 ? 0 : rank)), 4, false) + " ";
    if (!noName) line += column(ToFullWidth(name), 6, true) + " ";
    line += column(ToFullWidth(std::to_string(score < 0 ? 0 : score)), 16, false) + " ";
    line += column(text2.substr(0, 63), 8, true) + " ";
    return line;
}
