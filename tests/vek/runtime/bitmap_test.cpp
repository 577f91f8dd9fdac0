/*
 * Exercises vek::Bitmap saving and loading TGA, BMP and PNG, plus the TGA row encoder on its own.
 * Round trips start from generated noise, while foreign files are assembled byte by byte or
 * written by libpng, so the loader also meets layouts that its own saver does not produce. Files
 * live in a TempDir that goes away with the test. Damaged or unsupported input must make load
 * return false and leave the bitmap empty. One test forks a child to measure memory and another
 * changes the working directory, which it has to restore.
 */
#include "vek/bitmap.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include "runtime_util.h"

namespace {

typedef vek::RGBA<unsigned char> Px;

// The default seed is fixed, so equal arguments give the same picture. Pass opaque for formats
// that do not store alpha, or the comparison after loading would fail on that channel.
vek::Bitmap noise(uint32_t w, uint32_t h, bool opaque, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    vek::Bitmap b(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Some runs, so the TGA writer uses both packet kinds.
            if (x > 0 && rng() % 3 == 0)
                b(x, y) = b(x - 1, y);
            else
                b(x, y) = Px(rng() & 0xff, rng() & 0xff, rng() & 0xff, opaque ? 255 : rng() & 0xff);
        }
    return b;
}

// The sizes are compared first because the loop indexes b with the bounds of a. A failed ASSERT
// leaves only this helper, so the calling test goes on with its next step.
void expectSame(const vek::Bitmap& a, const vek::Bitmap& b)
{
    ASSERT_EQ(a.getWidth(), b.getWidth());
    ASSERT_EQ(a.getHeight(), b.getHeight());
    for (uint32_t y = 0; y < a.getHeight(); ++y)
        for (uint32_t x = 0; x < a.getWidth(); ++x)
            ASSERT_TRUE(a(x, y) == b(x, y)) << "pixel " << x << "," << y;
}

// Packet lengths of one encoded row; run packets negative.
std::vector<int> packets(const std::vector<Px>& row)
{
    vek::bbuffer out;
    vek::tgaEncodeRow(row.data(), row.size(), out);
    std::vector<int> lens;
    size_t covered = 0;
    for (size_t i = 0; i < static_cast<size_t>(out.size());) {
        // The low seven bits hold the pixel count minus one and the top bit marks a run. 0xf9 is a
        // run of 0x79 + 1 = 122 pixels, reported as -122.
        const int h = out[i];
        const int n = (h & 0x7f) + 1;
        lens.push_back(h & 0x80 ? -n : n);
        // A run stores one four-byte pixel after its header however long it is, while a raw packet
        // stores all n of them.
        i += 1 + (h & 0x80 ? 4 : 4 * n);
        covered += n;
    }
    // The packets together must account for the row exactly, with no pixel lost or repeated.
    EXPECT_EQ(covered, row.size());
    return lens;
}

TEST(TgaEncoder, PacketLengths)
{
    const Px a(1, 2, 3, 4), b(9, 9, 9, 9);
    std::vector<Px> distinct;
    // The second channel keeps the colours distinct past 255: pixel 256 is (0, 1, 0) and not a
    // repeat of pixel 0.
    for (int i = 0; i < 300; ++i) distinct.push_back(Px(i & 0xff, i >> 8, 0, 255));

    // The expected lengths show the encoder's limits, 122 pixels for a run and 121 for a raw
    // packet. So 300 equal pixels split into 122 + 122 + 56, and 300 different ones into 121 + 121
    // + 58. A single pixel left over from a run goes out as a raw packet of one.
    struct Case {
        const char* what;
        std::vector<Px> row;
        std::vector<int> expected;
    } cases[] = {
        {"300 equal", std::vector<Px>(300, a), {-122, -122, -56}},
        {"300 different", distinct, {121, 121, 58}},
        {"one pixel", {a}, {1}},
        {"run then single", {a, a, b}, {-2, 1}},
        {"single then run", {b, a, a}, {1, -2}},
        {"run of exactly 122", std::vector<Px>(122, a), {-122}},
        {"run of 123", std::vector<Px>(123, a), {-122, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(packets(c.row), c.expected);
    }

    // The run packet carries B, G, R, A.
    vek::bbuffer out;
    // The temporary vector lives until the end of this full expression, so the pointer stays valid
    // during the call.
    vek::tgaEncodeRow(std::vector<Px>(300, a).data(), 300, out);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 5), (std::vector<unsigned char>{0xf9, 3, 2, 1, 4}));
}

TEST(Bitmap, RoundTripsKeepThePixels)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool opaque;
    } cases[] = {{"p.tga", false}, {"p.png", false}, {"p.bmp", true}};
    for (auto& c : cases) {
        // Width 300 exceeds the TGA packet limits, width 17 makes BMP rows of 51 bytes that need
        // one byte of padding, and 1 x 1 is the smallest picture.
        for (auto size : {std::make_pair(300u, 7u), std::make_pair(17u, 5u), std::make_pair(1u, 1u)}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.first));
            const vek::Bitmap original = noise(size.first, size.second, c.opaque);
            ASSERT_TRUE(original.save(dir / c.name));
            vek::Bitmap loaded;
            ASSERT_TRUE(loaded.load(dir / c.name));
            expectSame(original, loaded);
        }
    }
}

TEST(Bitmap, BmpDropsAlphaAndPadsRows)
{
    TempDir dir;
    vek::Bitmap b = noise(5, 3, false);
    ASSERT_TRUE(b.save(dir / "odd.bmp"));
    const std::vector<unsigned char> file = readBytes(dir / "odd.bmp");
    ASSERT_EQ(file.size(), 54u + 16 * 3); // 15 bytes a row, padded to 16
    // The size field is little-endian, and the total of 102 fits in its lowest byte.
    EXPECT_EQ(file[2] | file[3] << 8, 54 + 48);
    vek::Bitmap loaded;
    ASSERT_TRUE(loaded.load(dir / "odd.bmp"));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) {
            Px want = b(x, y);
            // BMP rows here hold three bytes a pixel, so the loader has to fill in alpha, and it
            // fills in opaque.
            want.a = 255;
            EXPECT_TRUE(loaded(x, y) == want);
        }
}

// --- foreign files ---------------------------------------------------------

struct Bytes {
    // The appenders return the object itself, so a header reads as one chain. Wider values go out
    // low byte first: u16(0x0203) appends 03, then 02. u8 masks its argument, which lets u16 pass
    // the shifted value as it is.
    std::vector<unsigned char> d;
    Bytes& u8(unsigned v)
    {
        d.push_back(v & 0xff);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& bgra(const Px& p) { return u8(p.b).u8(p.g).u8(p.r).u8(p.a); }
};

// Builds the 18-byte header followed by the optional ID text, whose length goes into the first
// byte. Pixel depth is always 32. Descriptor 8 means eight alpha bits with the bottom row first,
// and 0x28 adds the bit for top row first.
Bytes tgaHeader(unsigned type, unsigned w, unsigned h, unsigned descriptor, const std::string& id = "")
{
    Bytes b;
    b.u8(id.size()).u8(0).u8(type);
    for (int i = 0; i < 5; ++i) b.u8(0);
    b.u16(0).u16(0).u16(w).u16(h).u8(32).u8(descriptor);
    for (char c : id) b.u8(c);
    return b;
}

TEST(Bitmap, ForeignTgaFiles)
{
    TempDir dir;
    const Px r(255, 0, 0, 255), g(0, 255, 0, 128), bl(0, 0, 255, 0), w(255, 255, 255, 255);
    // Four different colours, so a flipped row order or swapped columns cannot go unnoticed.
    vek::Bitmap want(2, 2);
    want(0, 0) = r; // top row: r g
    want(1, 0) = g;
    want(0, 1) = bl; // bottom row: bl w
    want(1, 1) = w;

    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"raw, bottom-up, with an ID field", tgaHeader(2, 2, 2, 8, "made elsewhere").bgra(bl).bgra(w).bgra(r).bgra(g)},
        {"raw, top-down", tgaHeader(2, 2, 2, 0x28).bgra(r).bgra(g).bgra(bl).bgra(w)},
        // One raw packet of 3 crossing the row, then a run that overruns the image.
        {"RLE crossing rows and overrunning", [&] {
             Bytes b = tgaHeader(10, 2, 2, 0x28);
             // A header of 2 means three raw pixels: two fill the top row and the third starts the
             // bottom one. The run after it claims 101 pixels where one is left, so decoding has
             // to stop at the end of the image.
             b.u8(2).bgra(r).bgra(g).bgra(bl);
             b.u8(0x80 | 100).bgra(w);
             return b;
         }()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "f.tga", c.file.d);
        vek::Bitmap b;
        ASSERT_TRUE(b.load(dir / "f.tga"));
        expectSame(want, b);
    }

    // A valid file, from which the truncated and the 24-bit variants are derived.
    Bytes full = tgaHeader(2, 2, 2, 8).bgra(bl).bgra(w).bgra(r).bgra(g);
    Bytes truncated = full;
    truncated.d.resize(truncated.d.size() - 1);
    Bytes rle = tgaHeader(10, 2, 2, 8).u8(0x80 | 1).bgra(r); // two pixels of four
    Bytes grey = tgaHeader(3, 2, 2, 8).bgra(r).bgra(r).bgra(r).bgra(r);
    Bytes depth24 = full;
    // Byte 16 of the header is the pixel depth.
    depth24.d[16] = 24;
    // At four bytes a pixel this size would need about 17 GB, while the file holds one run of 128
    // pixels.
    Bytes huge = tgaHeader(10, 65535, 65535, 8).u8(0x80 | 127).bgra(r);
    Bytes noWidth = tgaHeader(2, 0, 2, 8).bgra(r);
    Bytes noHeight = tgaHeader(10, 2, 0, 8).u8(0x80 | 1).bgra(r);
    // A refused load must report failure and also leave no size behind, so that a caller cannot
    // index pixels that were never read.
    for (auto* bad : {&truncated, &rle, &grey, &depth24, &huge, &noWidth, &noHeight}) {
        writeBytes(dir / "bad.tga", bad->d);
        vek::Bitmap b;
        EXPECT_FALSE(b.load(dir / "bad.tga"));
        EXPECT_EQ(b.getWidth(), 0u);
        EXPECT_TRUE(b.empty());
    }
}

// Writes a 14-byte file header, a 40-byte info header and 24-bit rows. The rows go out in the
// order given, so callers put the bottom one first unless h is negative. Each row is padded with
// zeros up to stride, and the space between the headers and offset is filled with 0xee, which
// would show up as wrong colours if the loader ignored offset.
Bytes bmp(int32_t w, int32_t h, uint32_t offset, uint32_t stride, const std::vector<std::vector<Px>>& fileRows)
{
    Bytes b;
    b.u8('B').u8('M').u32(0).u16(0).u16(0).u32(offset);
    // A negative height wraps when converted to unsigned: -2 is stored as 0xfffffffe, the two's
    // complement form the format uses for top-down rows.
    b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    while (b.d.size() < offset) b.u8(0xee);
    for (auto& row : fileRows) {
        size_t start = b.d.size();
        for (const Px& p : row) b.u8(p.b).u8(p.g).u8(p.r);
        while (b.d.size() - start < stride) b.u8(0);
    }
    return b;
}

TEST(Bitmap, ForeignBmpFiles)
{
    TempDir dir;
    const Px a(10, 20, 30, 255), c(40, 50, 60, 255), e(70, 80, 90, 255), f(1, 2, 3, 255);
    // The rows differ, and neither reads the same backwards, so both flips and mirroring are
    // caught.
    const std::vector<Px> top = {a, c, e}, bottom = {f, f, a};
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"bottom-up", bmp(3, 2, 54, 12, {bottom, top})},
        {"top-down", bmp(3, -2, 54, 12, {top, bottom})},
        {"data after a gap", bmp(3, 2, 138, 12, {bottom, top})},
    };
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        writeBytes(dir / "f.bmp", cs.file.d);
        vek::Bitmap b;
        ASSERT_TRUE(b.load(dir / "f.bmp"));
        ASSERT_EQ(b.getWidth(), 3u);
        ASSERT_EQ(b.getHeight(), 2u);
        for (int x = 0; x < 3; ++x) {
            EXPECT_TRUE(b(x, 0) == top[x]) << x;
            EXPECT_TRUE(b(x, 1) == bottom[x]) << x;
        }
    }

    Bytes truncated = bmp(3, 2, 54, 12, {bottom, top});
    // Four bytes are the three of row padding plus one colour byte of the last pixel, so real
    // picture data is missing and not just filler.
    truncated.d.resize(truncated.d.size() - 4);
    Bytes notBmp = truncated;
    notBmp.d[0] = 'P';
    Bytes depth32 = bmp(3, 2, 54, 12, {bottom, top});
    // Byte 28 is the low byte of the bits-per-pixel field: 14 bytes of file header, then 14 into
    // the info header.
    depth32.d[28] = 32;
    // Width times height does not fit in 32 bits here, and the file holds a single row.
    Bytes hugeSize = bmp(0x7fffffff, 0x7fffffff, 54, 12, {bottom});
    for (auto* bad : {&truncated, &notBmp, &depth32, &hugeSize}) {
        writeBytes(dir / "bad.bmp", bad->d);
        vek::Bitmap b;
        EXPECT_FALSE(b.load(dir / "bad.bmp"));
        EXPECT_TRUE(b.empty());
    }
}

// A PNG written by libpng itself, in a layout our writer never produces.
struct PngLayout {
    // The cases below fill this struct by position, so the order of the members matters.
    int colorType;
    int bitDepth;
    std::vector<std::vector<unsigned char>> rows; // packed as the type wants
    std::vector<png_color> palette;
    std::vector<png_byte> trnsAlpha;  // palette transparency
    png_color_16 trnsColor{};         // grey or RGB transparency
    bool hasTrnsColor = false;
    bool interlaced = false;
};

// The height is the number of rows given, and each row must hold enough bytes for w pixels at the
// chosen depth, because libpng reads them without knowing their length.
bool writePng(const std::string& file, int w, const PngLayout& s)
{
    FILE* fp = std::fopen(file.c_str(), "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler set, libpng reports a failure by jumping back here, so this branch
    // must release the write structs and close the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, s.rows.size(), s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), s.palette.size());
    if (!s.trnsAlpha.empty())
        png_set_tRNS(png, info, s.trnsAlpha.data(), s.trnsAlpha.size(), nullptr);
    else if (s.hasTrnsColor)
        png_set_tRNS(png, info, nullptr, 0, &s.trnsColor);
    // This call writes out the chunks that precede the image, so the palette and transparency have
    // to be set before it.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // The libpng call takes pointers to non-const rows, hence the cast. It also makes the repeated
    // passes over the rows that an interlaced image needs.
    for (auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return true;
}

TEST(Bitmap, PngOfEveryColourTypeLoadsWithItsColours)
{
    TempDir dir;
    struct Case {
        const char* what;
        PngLayout layout;
        std::vector<std::vector<Px>> want;
    };
    std::vector<Case> cases;
    {
        // The transparency list covers only the first two palette entries. Entry 2 has no value of
        // its own and must load as opaque.
        PngLayout s{PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}, {2, 2, 0}}, {{200, 10, 20}, {0, 128, 0}, {5, 6, 250}}, {255, 64}};
        cases.push_back({"palette with transparency", s,
                         {{{200, 10, 20, 255}, {0, 128, 0, 64}, {5, 6, 250, 255}},
                          {{5, 6, 250, 255}, {5, 6, 250, 255}, {200, 10, 20, 255}}}});
    }
    {
        // Four 2-bit indices per byte: 1 0 1 -> 0b01000100.
        PngLayout s{PNG_COLOR_TYPE_PALETTE, 2, {{0x44}}, {{1, 2, 3}, {9, 8, 7}}, {}};
        cases.push_back({"2-bit palette", s, {{{9, 8, 7, 255}, {1, 2, 3, 255}, {9, 8, 7, 255}}}});
    }
    {
        PngLayout s{PNG_COLOR_TYPE_GRAY, 8, {{0, 100, 255}}, {}, {}};
        cases.push_back({"grey", s, {{{0, 0, 0, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}}}});
    }
    {
        // 4-bit grey 0, 15, 8 scales to 0, 255, 136.
        PngLayout s{PNG_COLOR_TYPE_GRAY, 4, {{0x0f, 0x80}}, {}, {}};
        // The transparent level is given at the file's own depth, so it is 8 and not the scaled
        // 136. Scaling multiplies by 17, and 8 * 17 = 136.
        s.trnsColor.gray = 8;
        s.hasTrnsColor = true;
        cases.push_back({"4-bit grey with a transparent level", s,
                         {{{0, 0, 0, 255}, {255, 255, 255, 255}, {136, 136, 136, 0}}}});
    }
    {
        PngLayout s{PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20, 30, 40, 50, 60}}, {}, {}};
        cases.push_back({"grey with alpha", s, {{{10, 10, 10, 20}, {30, 30, 30, 40}, {50, 50, 50, 60}}}});
    }
    {
        PngLayout s{PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, {}, {}};
        // Only a pixel matching all three channels becomes transparent. It keeps its colour and
        // loses just its alpha.
        s.trnsColor.red = 4;
        s.trnsColor.green = 5;
        s.trnsColor.blue = 6;
        s.hasTrnsColor = true;
        cases.push_back({"RGB with a transparent colour", s, {{{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 255}}}});
    }
    {
        // Samples are stored high byte first and the high byte is what remains: 0x1234 loads as
        // 0x12 and 0x7fff as 0x7f.
        PngLayout s{PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0xab, 0xcd, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0x80, 0, 0x7f, 0xff, 0x01, 0x02}}, {}, {}};
        cases.push_back({"16-bit RGB", s, {{{0x12, 0xab, 0xff, 255}, {0, 0, 0, 255}, {0x80, 0x7f, 0x01, 255}}}});
    }
    {
        PngLayout s{PNG_COLOR_TYPE_GRAY, 8, {}, {}, {}};
        std::vector<std::vector<Px>> want;
        // Nine rows go past the 8 x 8 block on which the interlacing is based, and at width 3 the
        // pass that starts at column 4 is empty. Values run up to 8 * 20 + 2 = 162, so they fit a
        // byte and differ for each pixel.
        for (int y = 0; y < 9; ++y) {
            s.rows.push_back({static_cast<unsigned char>(y * 20), static_cast<unsigned char>(y * 20 + 1),
                              static_cast<unsigned char>(y * 20 + 2)});
            std::vector<Px> row;
            for (int x = 0; x < 3; ++x) {
                unsigned char v = y * 20 + x;
                row.push_back(Px(v, v, v, 255));
            }
            want.push_back(row);
        }
        s.interlaced = true;
        cases.push_back({"interlaced grey", s, want});
    }

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writePng(dir / "f.png", 3, c.layout));
        vek::Bitmap b;
        ASSERT_TRUE(b.load(dir / "f.png"));
        ASSERT_EQ(b.getWidth(), 3u);
        ASSERT_EQ(b.getHeight(), c.want.size());
        for (uint32_t y = 0; y < b.getHeight(); ++y)
            for (uint32_t x = 0; x < 3; ++x) {
                const Px& p = b(x, y);
                // The casts print the channels as numbers, since an unsigned char would be
                // streamed as a character.
                EXPECT_TRUE(p == c.want[y][x]) << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " "
                                               << int(p.b) << " " << int(p.a);
            }
    }
}

TEST(Bitmap, DamagedPngFails)
{
    TempDir dir;
    // Noise compresses poorly, so the middle of the file falls inside the image data and not in a
    // header.
    const vek::Bitmap original = noise(64, 64, false);
    ASSERT_TRUE(original.save(dir / "good.png"));
    std::vector<unsigned char> file = readBytes(dir / "good.png");

    std::vector<unsigned char> truncated(file.begin(), file.begin() + file.size() / 2);
    std::vector<unsigned char> flipped = file;
    flipped[file.size() / 2] ^= 0xff; // breaks the data chunk's checksum
    std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    for (auto* bad : {&truncated, &flipped, &text}) {
        writeBytes(dir / "bad.png", *bad);
        vek::Bitmap b;
        EXPECT_FALSE(b.load(dir / "bad.png"));
        EXPECT_TRUE(b.empty());
    }
}

// A 69-byte file whose header claims 16384 x 16384 pixels: refused before the
// picture is allocated (it once allocated and zeroed 1 GiB).
TEST(Bitmap, PngLargerThanItsFileIsRefusedBeforeAllocating)
{
    TempDir dir;
    // Appends one PNG chunk. The length counts the data alone, while the checksum covers the four
    // type letters as well as the data. Both are stored high byte first, unlike the numbers
    // written by u16 and u32.
    auto chunk = [](Bytes& b, const char* type, const std::vector<unsigned char>& data) {
        auto be32 = [&](uint32_t v) { b.u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); };
        be32(data.size());
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        b.d.insert(b.d.end(), body.begin(), body.end());
        be32(crc32(0, body.data(), body.size()));
    };
    Bytes png;
    png.d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width and height are both 0x4000 = 16384, with 8 bits a channel and colour type 6, which is
    // RGBA.
    chunk(png, "IHDR", {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0});
    chunk(png, "IDAT", {0x78, 0x9c, 0x63, 0x60, 0x18, 0x05, 0xa3, 0x60, 0x14, 0x0c, 0, 0});
    chunk(png, "IEND", {});
    ASSERT_EQ(png.d.size(), 69u);
    writeBytes(dir / "big.png", png.d);
    // The peak memory of a child that loads it tells whether the pixels were allocated.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        vek::Bitmap b;
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // temp directory nor runs the rest of the tests. Status 0 stands for a refused file.
        _exit(b.load(dir / "big.png") ? 1 : 0);
    }
    int status = 0;
    struct rusage use {};
    // wait4 gives the usage of this one child. On Linux ru_maxrss is in kilobytes, so the limit
    // below is 256 MiB, a quarter of what the pixels alone would take.
    ASSERT_EQ(wait4(pid, &status, 0, &use), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(use.ru_maxrss, 256 * 1024) << "kilobytes";
}

TEST(Bitmap, FormatComesFromTheLastThreeLetters)
{
    TempDir dir;
    const vek::Bitmap b = noise(4, 4, true);
    ASSERT_TRUE(vek::createDirectory(dir / "d"));
    const std::string d = dir / "d/";

    // The names are relative: work inside the temp dir.
    char cwd[4096];
    // The old directory is remembered for the way back. The checks in between are EXPECTs, which
    // do not leave the test, so a failure among them still reaches the chdir that restores it.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(d.c_str()), 0);
    vek::Bitmap loaded;
    EXPECT_TRUE(b.save("a.png"));
    EXPECT_TRUE(loaded.load("a.png"));
    // The extension alone is not enough: a name needs something in front of it.
    EXPECT_FALSE(b.save(".png"));
    EXPECT_FALSE(loaded.load(".png"));
    // Matching is case-sensitive, and x.tgaa fails because its last three letters are "gaa".
    for (const char* name : {"x.PNG", "x.Tga", "x.jpg", "x.gif", "x.tgaa"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(b.save(name));
        EXPECT_FALSE(loaded.load(name));
        EXPECT_TRUE(loaded.empty());
    }
    ASSERT_EQ(chdir(cwd), 0);

    // A PNG under a TGA name is read as TGA, and refused.
    ASSERT_TRUE(b.save(dir / "p.png"));
    std::rename((dir / "p.png").c_str(), (dir / "p.tga").c_str());
    EXPECT_FALSE(loaded.load(dir / "p.tga"));
    EXPECT_FALSE(loaded.load(dir / "missing.png"));
    // A bitmap without pixels cannot be saved, and saving does not create missing directories
    // either.
    EXPECT_FALSE(vek::Bitmap().save(dir / "empty.png"));
    EXPECT_FALSE(vek::Bitmap().save(dir / "empty.tga"));
    EXPECT_FALSE(b.save(dir / "no/such/dir.bmp"));
}

} // namespace

