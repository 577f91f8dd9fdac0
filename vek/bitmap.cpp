/*
 * Reads and writes pictures as TGA, BMP and PNG, chosen by the last three letters of the file
 * name, with pixels held as 8-bit RGBA, top row first. The TGA and BMP loaders take the whole file
 * into memory and parse it through Reader, while PNG goes through libpng on an open file. Each
 * loader checks the claimed dimensions against a pixel limit and the size of the file before
 * resizing the picture, and load leaves it empty on failure. The savers hand their output to
 * platform::writeFileAtomic.
 */
#include "vek/bitmap.h"

#include <png.h>
#include <sys/stat.h>

#include "platform/datadir/atomic_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

namespace vek {

namespace {

typedef RGBA<unsigned char> Px;

// Larger pictures are refused rather than allocated: 8192 x 8192 (256 MiB of
// pixels) is more than any texture or screen of the game.
const uint64_t maxPixels = 1u << 26;
const uint32_t maxSide = 16384;
// zlib inflates at most 1032 bytes from one byte, and a 1-bit PNG row packs 8
// pixels a byte: no PNG file holds more pixels than this times its size.
const uint64_t pngPixelsPerFileByte = 1032 * 8;


bool readFile(const std::string& fileName, std::vector<unsigned char>& data)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    biostream s(&file);
    int n = s.size();
    if (n < 0) return false;
    data.resize(n);
    s.read(data.data(), n);
    return !s.fail();
}

// Little-endian reader over a byte block; a read past the end sets `bad`.
struct Reader {
    // A reference, not a copy: the vector must outlive the reader and keep its size, as take
    // returns pointers into it.
    const std::vector<unsigned char>& d;
    size_t pos = 0;
    bool bad = false;

    explicit Reader(const std::vector<unsigned char>& data) : d(data) {}
    size_t left() const { return pos < d.size() ? d.size() - pos : 0; }
    const unsigned char* take(size_t n)
    {
        // Once bad is set every later take fails too, so a loader can read a whole header and test
        // bad once at the end.
        if (bad || n > left()) {
            bad = true;
            return nullptr;
        }
        const unsigned char* p = d.data() + pos;
        pos += n;
        return p;
    }
    uint32_t u(int bytes)
    {
        const unsigned char* p = take(bytes);
        uint32_t v = 0;
        // Starts from the last byte, so the bytes 0x34 0x12 give 0x1234. At most four bytes fit
        // the result, and a failed take gives 0.
        for (int i = bytes - 1; p && i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
};

void put8(bstream& s, unsigned v)
{
    unsigned char b = static_cast<unsigned char>(v);
    s.write(&b, 1);
}
void put16(bstream& s, unsigned v)
{
    put8(s, v & 0xff);
    put8(s, (v >> 8) & 0xff);
}
void put32(bstream& s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// B, G, R, A.
Px tgaReadPixel(const unsigned char* p) { return Px(p[2], p[1], p[0], p[3]); }

void tgaWritePixel(bstream& s, const Px& p)
{
    const unsigned char b[4] = {p.b, p.g, p.r, p.a};
    s.write(b, 4);
}

void tgaWriteRunPacket(bstream& s, std::vector<Px>& run)
{
    // run holds every covered pixel but the last, so its size already is the count minus one that
    // the low seven bits store: five equal pixels arrive as four and give 0x84.
    put8(s, 0x80 + run.size());
    tgaWritePixel(s, run.front());
    run.clear();
}

void tgaWriteRawPacket(bstream& s, std::vector<Px>& raw)
{
    put8(s, raw.size() - 1);
    for (const Px& p : raw)
        tgaWritePixel(s, p);
    raw.clear();
}

bool endsWith(const std::string& s, const char* ext)
{
    // Needs at least three characters, which load and save ensure by their length tests. Case
    // matters, and the dot is not looked at.
    return s.compare(s.size() - 3, 3, ext) == 0;
}

} // namespace

// Splits one row into run and raw packets that never cross into the next row. Between steps at
// most one of run and raw holds pixels. A A A B collects two pixels in run, writes 0x82 A at the
// third, then puts B in raw, which the end of the row writes as 0x00 B.
void tgaEncodeRow(const Px* row, int width, bstream& out)
{
    std::vector<Px> run, raw;
    for (int i = 0; i < width; ++i) {
        // The first test keeps row[i + 1] inside the row and makes the last pixel close an open
        // run. The size test lets run reach 121, so a packet covers at most 122 pixels, below the
        // format's 128.
        if (i != width - 1 && row[i] == row[i + 1] && run.size() <= 120) {
            run.push_back(row[i]);
            if (!raw.empty()) tgaWriteRawPacket(out, raw);
        } else if (!run.empty()) {
            // The packet covers the listed pixels and pixel i.
            tgaWriteRunPacket(out, run);
        } else {
            raw.push_back(row[i]);
            if (raw.size() == 121) tgaWriteRawPacket(out, raw);
        }
    }
    if (!run.empty())
        tgaWriteRunPacket(out, run);
    else if (!raw.empty())
        tgaWriteRawPacket(out, raw);
}

bool Bitmap::load(const std::string& fileName)
{
    clear();
    if (fileName.size() < 5) return false;
    bool ok = false;
    if (endsWith(fileName, "tga"))
        ok = loadTGA(fileName);
    else if (endsWith(fileName, "bmp"))
        ok = loadBMP(fileName);
    else if (endsWith(fileName, "png"))
        ok = loadPNG(fileName);
    if (!ok) clear();
    return ok;
}

bool Bitmap::save(const std::string& fileName) const
{
    if (fileName.size() <= 4) return false;
    if (endsWith(fileName, "tga")) return saveTGA(fileName);
    if (endsWith(fileName, "bmp")) return saveBMP(fileName);
    if (endsWith(fileName, "png")) return savePNG(fileName);
    return false;
}

// --- TGA -------------------------------------------------------------------

bool Bitmap::loadTGA(const std::string& fileName)
{
    std::vector<unsigned char> data;
    if (!readFile(fileName, data)) return false;
    Reader r(data);
    const unsigned idLength = r.u(1);
    const unsigned mapType = r.u(1);
    const unsigned imageType = r.u(1);
    r.u(2); // first colour-map entry
    const unsigned mapLength = r.u(2);
    const unsigned mapDepth = r.u(1);
    r.u(2); // x origin
    r.u(2); // y origin
    const uint32_t w = r.u(2);
    const uint32_t h = r.u(2);
    const unsigned depth = r.u(1);
    const unsigned descriptor = r.u(1);
    r.take(idLength);
    if (mapType != 0) r.take((mapLength * mapDepth + 7) / 8);
    if (r.bad || depth != 32 || (imageType != 2 && imageType != 10) || w == 0 || h == 0) return false;

    // The file must be able to hold the claimed pixels before memory is taken for them. For
    // run-length data, 12 remaining bytes allow 12 / 5 * 128 + 128 = 384 pixels, the extra 128
    // making up for the rounded division.
    const uint64_t count = static_cast<uint64_t>(w) * h;
    // A run packet (5 bytes) covers at most 128 pixels.
    if (count > maxPixels || (imageType == 2 && count * 4 > r.left()) ||
        (imageType == 10 && count > r.left() / 5 * 128 + 128))
        return false;
    resize(w, h);
    const bool topDown = (descriptor & 0x20) != 0;
    // Pixels come in file order; packets may cross rows but never the image.
    uint64_t n = 0;
    // Places the next pixel in file order. In a bottom-up picture 4 wide and 3 high, n = 1 is in
    // file row 0 and lands in row 2, column 1.
    auto put = [&](const Px& p) {
        uint32_t fileRow = static_cast<uint32_t>(n / w);
        uint32_t y = topDown ? fileRow : h - 1 - fileRow;
        row(y)[n % w] = p;
        ++n;
    };
    if (imageType == 2) {
        const unsigned char* p = r.take(count * 4);
        for (uint64_t i = 0; i < count; ++i, p += 4)
            put(tgaReadPixel(p));
        return true;
    }
    while (n < count) {
        const unsigned char* hp = r.take(1);
        if (!hp) return false;
        // 0x82 stands for a run of three pixels. A packet reaching past the end of the picture is
        // cut by the n < count tests below.
        const unsigned len = (*hp & 0x7f) + 1;
        if (*hp & 0x80) {
            const unsigned char* p = r.take(4);
            if (!p) return false;
            const Px px = tgaReadPixel(p);
            for (unsigned i = 0; i < len && n < count; ++i)
                put(px);
        } else {
            const unsigned char* p = r.take(4 * len);
            if (!p) return false;
            for (unsigned i = 0; i < len && n < count; ++i, p += 4)
                put(tgaReadPixel(p));
        }
    }
    return true;
}

bool Bitmap::saveTGA(const std::string& fileName) const
{
    if (elements.empty() || width > 0xffff || height > 0xffff) return false;
    bbuffer s;
    bbuffer buf;
    put8(buf, 0);  // ID length
    put8(buf, 0);  // colour-map type
    put8(buf, 10); // RLE true colour
    for (int i = 0; i < 5; ++i) put8(buf, 0);
    put16(buf, 0);
    put16(buf, 0);
    put16(buf, width);
    put16(buf, height);
    put8(buf, 32);
    // Eight alpha bits, with the top-down bit 0x20 clear, so the loop below has to start at the
    // bottom row.
    put8(buf, 8);
    s.write(buf.data(), buf.size());
    for (uint32_t y = height; y-- > 0;) {
        buf.clear();
        buf.seekp(0);
        tgaEncodeRow(row(y), width, buf);
        s.write(buf.data(), buf.size());
    }
    // The qualified name asks the vector base of bbuffer for the byte count.
    return platform::writeFileAtomic(fileName, s.data(), s.std::vector<unsigned char>::size());
}

// --- BMP -------------------------------------------------------------------

bool Bitmap::loadBMP(const std::string& fileName)
{
    std::vector<unsigned char> data;
    if (!readFile(fileName, data)) return false;
    Reader r(data);
    if (r.u(1) != 'B' || r.u(1) != 'M') return false;
    r.u(4); // file size
    r.u(2);
    r.u(2);
    const uint32_t offset = r.u(4);
    r.u(4); // header size
    const int32_t w = static_cast<int32_t>(r.u(4));
    // Signed, because a negative height marks rows stored top first. INT32_MIN is refused below
    // since its negation does not fit.
    const int32_t hs = static_cast<int32_t>(r.u(4));
    r.u(2); // planes
    const unsigned bits = r.u(2);
    r.take(24); // compression, image size, resolutions, colour counts
    if (r.bad || bits != 24 || w <= 0 || hs == 0 || hs == INT32_MIN) return false;

    const bool topDown = hs < 0;
    const uint32_t h = topDown ? -hs : hs;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const uint64_t stride = (static_cast<uint64_t>(w) * 3 + 3) & ~3ull;
    const uint64_t count = static_cast<uint64_t>(w) * h;
    // The last row need not carry its padding.
    if (count > maxPixels || offset > data.size() ||
        stride * (h - 1) + static_cast<uint64_t>(w) * 3 > data.size() - offset)
        return false;
    resize(w, h);
    for (uint32_t fileRow = 0; fileRow < h; ++fileRow) {
        const unsigned char* p = data.data() + offset + stride * fileRow;
        Px* dst = row(topDown ? fileRow : h - 1 - fileRow);
        for (int32_t x = 0; x < w; ++x, p += 3)
            dst[x] = Px(p[2], p[1], p[0], 255);
    }
    return true;
}

bool Bitmap::saveBMP(const std::string& fileName) const
{
    if (elements.empty()) return false;
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~3ull;
    // 54 is the 14-byte file header plus the 40-byte info header; 5 x 2 pixels make 54 + 32 = 86
    // bytes.
    const uint64_t fileSize = 54 + stride * height;
    if (fileSize > 0x7fffffffull || width > 0x7fffffff || height > 0x7fffffff) return false;
    bbuffer s;
    bbuffer buf;
    put8(buf, 'B');
    put8(buf, 'M');
    put32(buf, fileSize);
    put16(buf, 0);
    put16(buf, 0);
    put32(buf, 54); // data offset
    put32(buf, 40); // header size
    put32(buf, width);
    put32(buf, height);
    put16(buf, 1);
    put16(buf, 24);
    for (int i = 0; i < 6; ++i) put32(buf, 0);
    s.write(buf.data(), buf.size());
    // Starts as zeros, and the loop writes just width * 3 bytes of it, so the padding stays zero
    // in each row.
    std::vector<unsigned char> line(stride, 0);
    for (uint32_t y = height; y-- > 0;) {
        const Px* src = row(y);
        for (uint32_t x = 0; x < width; ++x) {
            line[x * 3] = src[x].b;
            line[x * 3 + 1] = src[x].g;
            line[x * 3 + 2] = src[x].r;
        }
        s.write(line.data(), static_cast<int>(stride));
    }
    return platform::writeFileAtomic(fileName, s.data(), s.std::vector<unsigned char>::size());
}

// --- PNG -------------------------------------------------------------------

namespace {

// Everything the setjmp-guarded bodies touch lives here, outside their frames.
struct PngState {
    FILE* fp = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Row pointers given to libpng. A longjmp would skip the destructor of a vector local to the
    // body, so the caller's state owns it.
    std::vector<png_bytep> rows;
};

bool pngReadBody(PngState& st, Bitmap& bmp)
{
    // libpng reports errors by jumping back here, whereupon setjmp returns nonzero. Cleanup is
    // left to the caller, which holds the state.
    if (setjmp(png_jmpbuf(st.png))) return false;
    png_init_io(st.png, st.fp);
    png_set_user_limits(st.png, maxSide, maxSide);
    png_read_info(st.png, st.info);
    const png_uint_32 w = png_get_image_width(st.png, st.info);
    const png_uint_32 h = png_get_image_height(st.png, st.info);
    const int type = png_get_color_type(st.png, st.info);
    // Checked before the picture is allocated: no more than the file can hold.
    struct stat fs;
    if (fstat(fileno(st.fp), &fs) != 0) return false;
    const uint64_t pixels = static_cast<uint64_t>(w) * h;
    // A 100-byte file may claim at most 100 * 8256 = 825600 pixels.
    if (pixels > maxPixels || pixels > static_cast<uint64_t>(fs.st_size) * pngPixelsPerFileByte) return false;

    // Whatever the source, rows come out as 8-bit RGBA.
    png_set_strip_16(st.png);
    png_set_packing(st.png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(st.png, st.info) < 8)
        png_set_expand_gray_1_2_4_to_8(st.png);
    // Transparency given as a tRNS chunk becomes real alpha; pictures still without alpha get 0xff
    // from png_set_add_alpha.
    if (png_get_valid(st.png, st.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st.png);
    png_set_add_alpha(st.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(st.png);
    // Has to follow the transformations above, as it makes png_get_rowbytes report the converted
    // rows. The test after it makes sure a row is four bytes per pixel, since libpng writes
    // straight into the picture's memory.
    png_read_update_info(st.png, st.info);
    if (png_get_rowbytes(st.png, st.info) != static_cast<size_t>(w) * 4) return false;

    bmp.resize(w, h);
    st.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        st.rows[y] = reinterpret_cast<png_bytep>(bmp.row(y));
    png_read_image(st.png, st.rows.data());
    png_read_end(st.png, nullptr);
    return true;
}

bool pngWriteBody(PngState& st, const Bitmap& bmp)
{
    if (setjmp(png_jmpbuf(st.png))) return false;
    png_init_io(st.png, st.fp);
    png_set_IHDR(st.png, st.info, bmp.getWidth(), bmp.getHeight(), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(st.png, st.info);
    st.rows.resize(bmp.getHeight());
    for (uint32_t y = 0; y < bmp.getHeight(); ++y)
        st.rows[y] = const_cast<png_bytep>(reinterpret_cast<const unsigned char*>(bmp.row(y)));
    png_write_image(st.png, st.rows.data());
    png_write_end(st.png, nullptr);
    return true;
}

} // namespace

bool Bitmap::loadPNG(const std::string& fileName)
{
    PngState st;
    st.fp = std::fopen(fileName.c_str(), "rb");
    if (!st.fp) return false;
    bool ok = false;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (st.info) {
        // Allocating the picture or the row table can throw; catching that here lets the cleanup
        // below run.
        try {
            ok = pngReadBody(st, *this);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // Either struct may be missing if its creation failed; a null argument tells libpng there is
    // nothing to free.
    png_destroy_read_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr, nullptr);
    std::fclose(st.fp);
    if (!ok) clear();
    return ok;
}

bool Bitmap::savePNG(const std::string& fileName) const
{
    if (elements.empty()) return false;
    // The callback's result goes back to writeFileAtomic, which also supplies fp, so the file is
    // not closed here as it is in loadPNG.
    return platform::writeFileAtomic(fileName, [&](FILE* fp) {
        PngState st;
        st.fp = fp;
        bool ok = false;
        st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (st.png) st.info = png_create_info_struct(st.png);
        if (st.info) ok = pngWriteBody(st, *this);
        png_destroy_write_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr);
        return ok;
    });
}

} // namespace vek
