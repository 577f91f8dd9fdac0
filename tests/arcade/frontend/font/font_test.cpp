#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "arcade/frontend/font/jf_font.h"

namespace {

const std::string kBuiltFont = std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeFontPath;

// A small font: full width 8, height 4, 4 glyphs a row, every glyph's
// pixels set to its index + 1 (one nibble value per glyph).
struct SmallFont {
    std::vector<uint8_t> data;
    JfFont font;
    explicit SmallFont(uint32_t glyphs, uint32_t firstKanji = 224) {
        const int info = 0x20, rec = 6, perRow = 4, full = 8, height = 4;
        const int rowBytes = perRow * full / 2;
        const size_t picture = info + rec * glyphs;
        const int gridRows = static_cast<int>((glyphs + perRow - 1) / perRow);
        data.assign(picture + static_cast<size_t>(gridRows) * height * rowBytes, 0);
        std::memcpy(data.data(), "FONT", 4);
        data[4] = 2;
        std::memcpy(&data[8], &glyphs, 4);
        std::memcpy(&data[0x0C], &firstKanji, 4);
        data[0x10] = full;
        data[0x11] = height;
        data[0x12] = info;
        data[0x16] = perRow;
        data[0x18] = rec;
        data[0x1A] = full;
        for (uint32_t g = 0; g < glyphs; ++g) {
            uint8_t* r = &data[info + rec * g];
            r[2] = 8; // ink width
            const uint8_t v = static_cast<uint8_t>((g + 1) & 0x0F);
            for (int y = 0; y < height; ++y)
                for (int b = 0; b < full / 2; ++b)
                    data[picture + (g / perRow * height + y) * rowBytes + (g % perRow) * full / 2 + b] =
                        static_cast<uint8_t>(v << 4 | v);
        }
        JfFont::AddImage(font, data.data(), data.size());
    }
    uint8_t* record(int g) { return &data[0x20 + 6 * g]; }
};

} // namespace

TEST(FontFile, SlotsHeaderAndBadData) {
    SmallFont f(300);
    const JfFontImage* img = f.font.Image();
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(300u, img->header.glyphCount);
    EXPECT_EQ(16, img->rowBytes);
    EXPECT_EQ(0x20 + 6 * 300, img->pictureStart);
    // Further images take the next slots; a fifth is ignored; no "FONT" is used but unparsed.
    const uint8_t junk[40] = {'N', 'O', 'P', 'E'};
    for (int i = 0; i < 4; ++i) JfFont::AddImage(f.font, junk, sizeof junk);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(f.font.Slot(i).used);
        EXPECT_FALSE(f.font.Slot(i).parsed);
    }
    EXPECT_EQ(f.data.data(), f.font.Slot(0).data);
    JfFont none;
    JfFont::AddImage(none, junk, sizeof junk);
    EXPECT_EQ(nullptr, none.Image());
    EXPECT_FALSE(JfFont::Load("/nonexistent/font.fnt"));
    EXPECT_EQ(nullptr, GetFontHolder().font);
}

TEST(FontFile, ADamagedFontIsRefusedNamingItsFile) {
    const std::string path = testing::TempDir() + "damaged_font.fnt";
    struct Case {
        const char* why;
        size_t at;
        uint8_t value;
        size_t cut;
    } cases[] = {
        {"glyph picture cut short", 0, 'F', 1},
        {"glyph picture cut short", 8, 0xFF, 0},   // more glyphs than the file holds
        {"header sizes out of range", 0x16, 0, 0}, // no glyphs a row
        {"header sizes out of range", 0x18, 4, 0}, // records shorter than read
        {"header sizes out of range", 0x1A, 6, 0}, // cells narrower than a glyph
        {"header sizes out of range", 0x11, 0x80, 0},
    };
    for (const Case& c : cases) {
        SmallFont f(300);
        std::vector<uint8_t> bytes = f.data;
        bytes[c.at] = c.value;
        bytes.resize(bytes.size() - c.cut);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(JfFont::Load(path)) << c.why;
        EXPECT_EQ(path + ": damaged font: " + c.why + "\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ(nullptr, GetFontHolder().font);
    }
    SmallFont f(300);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data.data()), f.data.size());
    EXPECT_TRUE(JfFont::Load(path));
    std::remove(path.c_str());
}

TEST(FontFile, GlyphIndexOfShiftJisRows) {
    SmallFont f(224 + JfFont::kKanjiGlyphs);
    const struct {
        unsigned code;
        int index;
    } cases[] = {
        {'A', 0x21},
        {0xB1, 0x91},              // half-width katakana
        {0x8140, 224},             // row 0x21, full-width space
        {0x8260, 224 + 2 * 94 + 0x20}, // row 0x23, full-width A
        {0x8740, 224 + 752},       // row 0x2D
        {0x889F, 224 + 846},       // row 0x30, first kanji
        {0xEAFC, 224 + 7332 - 1},  // row 0x74, last cell
        {0x8540, 31},              // row 0x29
        {0x86FC, 31},              // row 0x2C
        {0x879F, 31},              // row 0x2E
        {0x8840, 31},              // row 0x2F
        {0xEB40, 31},              // row 0x75
        {0x813F, 31},              // low byte below 0x21
    };
    for (const auto& c : cases) EXPECT_EQ(c.index, f.font.GlyphIndex(c.code)) << std::hex << c.code;
    // Past the glyph count gives "?" too.
    SmallFont shortFont(300);
    EXPECT_EQ(31, shortFont.font.GlyphIndex(0x889F));
    EXPECT_EQ(0x21, shortFont.font.GlyphIndex('A'));
}

TEST(FontFile, MeasuresTheBuiltFont) {
    ASSERT_TRUE(JfFont::Load(kBuiltFont));
    const JfFont& font = *GetFontHolder().font;
    const JfTextSize a1 = MeasureText("A1", font, false);
    EXPECT_EQ(24, a1.width);
    EXPECT_EQ(24, a1.height);
    const JfTextSize two = MeasureText("A\n1", font, false);
    EXPECT_EQ(12, two.width);
    EXPECT_EQ(2, two.lines);
    EXPECT_EQ(48, two.height);
    EXPECT_EQ(48, MeasureText("\x82\x60\x82\x61", font, false).width); // two full-width letters
    EXPECT_EQ(12, MeasureText("A\x88", font, false).width);            // a lead byte at the end is dropped
    EXPECT_EQ(12, MeasureText("\tA\r", font, false).width);            // other controls are skipped
    // Every kanji row the lookup reaches has its glyph.
    EXPECT_EQ(224 + 7332 - 1, font.GlyphIndex(0xEAFC));
}

TEST(FontLayout, ProportionalAdvance) {
    SmallFont f(300);
    uint8_t* r = f.record('B' - 0x20);
    r[2] = 1;
    r[5] = 2;
    EXPECT_EQ(10, f.font.Advance('B', true)); // w + s below 6
    r[2] = 7;
    r[5] = 3;
    EXPECT_EQ(14, f.font.Advance('B', true));
    EXPECT_EQ(4, f.font.Advance('B', false));
    EXPECT_EQ(8, f.font.Advance(0x8140, false));
    EXPECT_EQ(0, f.font.Advance('\n', true));
}

TEST(FontLayout, GlyphsAreCopiedAndClippedToTheBuffer) {
    SmallFont f(300);
    JfFontCanvas canvas;
    const JfTextSize size = LayOutText(canvas, "AB\nC", f.font, false);
    EXPECT_EQ(8, size.width);
    EXPECT_EQ(8, size.height);
    ASSERT_EQ(16, canvas.Width());
    ASSERT_EQ(16, canvas.Height());
    const auto px = [&](int x, int y) { return canvas.Pixels()[static_cast<size_t>(y) * 16 + x]; };
    EXPECT_EQ(((0x21 + 1) & 15) * 16, px(0, 0));  // A, its nibble in both pixels
    EXPECT_EQ(((0x22 + 1) & 15) * 16, px(5, 3));  // B at x 4
    EXPECT_EQ(((0x23 + 1) & 15) * 16, px(3, 7));  // C on the second line
    EXPECT_EQ(0, px(8, 0));

    // A glyph drawn across every edge writes only inside.
    JfFontCanvas c2;
    c2.Create(16, 16);
    c2.DrawGlyph(0x8140, -5, -2, f.font, false);
    c2.DrawGlyph(0x8140, 13, 14, f.font, false);
    c2.DrawGlyph(0x8140, 4000, -4000, f.font, false);
    const uint8_t v = ((224 + 1) & 15) * 16;
    EXPECT_EQ(v, c2.Pixels()[0]);
    EXPECT_EQ(v, c2.Pixels()[1 * 16 + 2]);
    EXPECT_EQ(0, c2.Pixels()[2 * 16 + 0]);
    EXPECT_EQ(v, c2.Pixels()[15 * 16 + 15]);
    EXPECT_EQ(256u, c2.Pixels().size());

    // A negative bearing in proportional layout stays inside as well.
    f.record('A' - 0x20)[4] = 0x80; // -128
    JfFontCanvas c3;
    LayOutText(c3, "A", f.font, true);
    EXPECT_EQ(256u, c3.Pixels().size());
}

TEST(FontLayout, TextTooLargeDrawsNothingAndEmptyIsASpace) {
    SmallFont f(300);
    JfFontCanvas canvas;
    EXPECT_EQ(4, LayOutText(canvas, "", f.font, false).width);
    EXPECT_EQ(16, canvas.Width());
    const std::string wide(1100, 'W'); // 4400 pixels
    LayOutText(canvas, wide.c_str(), f.font, false);
    EXPECT_EQ(0, canvas.Width());
    EXPECT_TRUE(canvas.Pixels().empty());
    EXPECT_EQ(16, JfFontCanvas::RoundSide(1));
    EXPECT_EQ(4096, JfFontCanvas::RoundSide(4096));
    EXPECT_EQ(0, JfFontCanvas::RoundSide(4097));
}

TEST(RankRow, FullWidthConversionAndColumns) {
    EXPECT_EQ(std::string("\x82\x81\x82\x82\x81\x51\x82\x50\x81\x40"), ToFullWidth("ab_1 "));
    EXPECT_EQ(std::string("\x82\x60\x82\x79\x81\x40"), ToFullWidth("AZ-"));
    const std::string fw1 = ToFullWidth("1"), abc = ToFullWidth("ABC"), score = ToFullWidth("12345");
    EXPECT_EQ("  " + fw1 + " " + abc + " " + std::string(6, ' ') + score + " X" + std::string(7, ' ') + " ",
              RankRowLine(1, "ABC", 12345, "X", false));
    EXPECT_EQ("  " + fw1 + " " + std::string(6, ' ') + score + " X" + std::string(7, ' ') + " ",
              RankRowLine(1, "ABC", 12345, "X", true));
    // Long network texts are cut to 63 characters, never written past anything.
    const std::string line = RankRowLine(10, std::string(200, 'N'), 99999999, std::string(300, 'p'), false);
    EXPECT_EQ(std::string(63, 'p') + " ", line.substr(line.size() - 64));
}
