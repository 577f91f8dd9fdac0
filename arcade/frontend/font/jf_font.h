// The arcade bitmap font: a ".fnt" file of 4-bit glyphs addressed by
// Shift-JIS codes, its measuring and its layout into an alpha buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the game's font lies below the run directory.
extern const char* const kArcadeFontPath; // "resource/arcade/font/strivalon_font.fnt"

// The header fields of a font file (little-endian), as read.
struct JfFontHeader {
    uint16_t version = 0;
    int16_t cellWidthSwitch = 0; // 0x06: the cell width at 0x1A applies when not negative
    uint32_t glyphCount = 0;
    uint32_t firstKanji = 0;
    int fullWidth = 0;           // double-byte glyph width; single-byte ones are half
    int height = 0;              // glyph and line height
    int infoOffset = 0;
    int glyphsPerRow = 0;
    int recordSize = 0;
    int cellWidth = 0;
};

struct JfGlyphInfo {
    int inkColumn = 0, inkWidth = 0, bearing = 0, spacing = 0;
};

struct JfFontImage {
    bool used = false;
    const uint8_t* data = nullptr; // not owned
    size_t size = 0;
    bool parsed = false;
    JfFontHeader header;
    int rowBytes = 0;
    int64_t pictureStart = 0;
    uint8_t head[32] = {};
};

class JfFont {
public:
    static constexpr int kImages = 4;
    static constexpr int kUnknownGlyph = 31; // "?"
    static constexpr int kKanjiGlyphs = 752 + 94 + 6486;

    virtual ~JfFont() = default;

    // (Re)fills the font holder from the file; false (holder empty), saying
    // why on stderr, when the file cannot be read, is no font or is damaged.
    static bool Load(const std::string& path = kArcadeFontPath);
    // Takes the first free slot (none free: nothing); the data must outlive
    // the font. Data not starting with "FONT" leaves the slot unparsed.
    static void AddImage(JfFont& font, const uint8_t* data, size_t size);

    // The drawing image (slot 0) when it was parsed, else null.
    const JfFontImage* Image() const { return images_[0].parsed ? &images_[0] : nullptr; }
    const JfFontImage& Slot(int i) const { return images_[i]; }

    // Glyph index of a code: single bytes c - 0x20, two-byte codes through
    // their JIS X 0208 row; 31 for other rows and for indices past the glyphs.
    int GlyphIndex(unsigned code) const;
    // The record of a glyph; zeros when it lies outside the file.
    JfGlyphInfo Glyph(int index) const;
    // Advance of a code in fixed or proportional layout.
    int Advance(unsigned code, bool proportional) const;
    int LineHeight() const { return Image() ? Image()->header.height : 0; }
    int FullWidth() const { return Image() ? Image()->header.fullWidth : 0; }

private:
    JfFontImage images_[kImages];
};

// Why a parsed font image cannot be drawn from: "header sizes out of range"
// or "glyph picture cut short" (its records or picture run past the data);
// empty when every glyph lies inside the data.
std::string FontImageDamage(const JfFontImage& img);

// The process-wide font holder, filled by JfFont::Load.
struct JfFontHolder {
    std::unique_ptr<JfFont> font;
    std::vector<uint8_t> data;
};
JfFontHolder& GetFontHolder();

// JIS X 0208 row and cell (high and low byte) of a two-byte Shift-JIS code.
unsigned SjisToJis(unsigned code);

// Walks a Shift-JIS text: calls glyph(code, x, y) for every character of code
// 0x20 or more and returns the text's size. A lead byte at the end of the
// text is dropped.
struct JfTextSize {
    int width = 0, height = 0, lines = 1;
};
template <typename Glyph>
JfTextSize WalkText(const char* text, const JfFont& font, bool proportional, Glyph glyph);
JfTextSize MeasureText(const char* text, const JfFont& font, bool proportional);

// A CPU alpha buffer glyphs are laid into; sides are powers of two from 16
// to 4096, a side above 4096 becomes 0.
class JfFontCanvas {
public:
    static int RoundSide(int side);
    void Create(int width, int height);
    void Release();
    // Copies a glyph to (x, y), clipped to the buffer; out-of-file bytes are skipped.
    void DrawGlyph(unsigned code, int x, int y, const JfFont& font, bool proportional);
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

// Measures and lays a text into the canvas (recreated at the text's size);
// nothing is drawn when a side comes out 0. An empty or missing text is a space.
JfTextSize LayOutText(JfFontCanvas& canvas, const char* text, const JfFont& font, bool proportional);

// A-Z, a-z, 0-9 and "_" to their full-width Shift-JIS codes, anything else to
// the full-width space.
std::string ToFullWidth(const std::string& text);
// The first line of a ranking row: rank, name (unless left out), score and
// the second text, in the columns "%4s %-6s %16s %-8s ".
std::string RankRowLine(int rank, const std::string& name, int score, const std::string& text2, bool noName);

template <typename Glyph>
JfTextSize WalkText(const char* text, const JfFont& font, bool proportional, Glyph glyph) {
    JfTextSize size;
    int x = 0, y = 0;
    const int lineHeight = font.LineHeight();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p;) {
        unsigned code = *p++;
        if (!(code < 0x80 || (code >= 0xA0 && code <= 0xDF))) {
            if (!*p) break;
            code = code << 8 | *p++;
        }
        if (code == 0x0A) {
            x = 0;
            if (size.lines < (1 << 16)) {
                y += lineHeight;
                ++size.lines;
            }
            continue;
        }
        if (code < 0x20) continue;
        glyph(code, x, y);
        // Saturates far above any texture side, so a huge text stays unlaid.
        if (x < (1 << 24)) x += font.Advance(code, proportional);
        if (x > size.width) size.width = x;
    }
    size.height = size.lines * lineHeight;
    return size;
}
