#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vek/object.h"
#include "vek/stream.h"

namespace vek {

template <class T>
struct RGBA {
    T r, g, b, a;

    RGBA() : r(), g(), b(), a() {}
    RGBA(T r_, T g_, T b_, T a_) : r(r_), g(g_), b(b_), a(a_) {}

    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const RGBA& o) const { return !(*this == o); }
};

// Two-dimensional array stored row by row, row 0 first.
template <class T>
class array2 : public Object {
public:
    array2() = default;
    array2(uint32_t w, uint32_t h) { resize(w, h); }

    // Added elements are value-initialised (zero).
    void resize(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        elements.resize(static_cast<size_t>(w) * h);
    }
    void clear()
    {
        width = height = 0;
        elements.clear();
        elements.shrink_to_fit();
    }

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    bool empty() const { return elements.empty(); }

    T* row(uint32_t y) { return elements.data() + static_cast<size_t>(y) * width; }
    const T* row(uint32_t y) const { return elements.data() + static_cast<size_t>(y) * width; }
    T& operator()(uint32_t x, uint32_t y) { return row(y)[x]; }
    const T& operator()(uint32_t x, uint32_t y) const { return row(y)[x]; }
    T* data() { return elements.data(); }
    const T* data() const { return elements.data(); }

protected:
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<T> elements;
};

typedef RGBA<unsigned char> Pixel;

// RGBA picture, row 0 at the top. Loads and saves 32-bit TGA, 24-bit BMP
// and PNG, chosen by the last three letters of the file name.
class Bitmap : public array2<RGBA<unsigned char>> {
public:
    Bitmap() = default;
    Bitmap(uint32_t w, uint32_t h) : array2(w, h) {}
    ~Bitmap() override = default;

    // On false the bitmap is empty.
    bool load(const std::string& fileName);
    bool save(const std::string& fileName) const;

    bool loadTGA(const std::string& fileName);
    bool loadBMP(const std::string& fileName);
    bool loadPNG(const std::string& fileName);
    // RLE-compressed 32-bit TGA.
    bool saveTGA(const std::string& fileName) const;
    // 24-bit BMP; alpha is dropped.
    bool saveBMP(const std::string& fileName) const;
    // 8-bit RGBA PNG.
    bool savePNG(const std::string& fileName) const;
};

// Appends one row as TGA run-length packets (runs of at most 122 pixels, raw
// packets of at most 121; packets never cross the row).
void tgaEncodeRow(const RGBA<unsigned char>* row, int width, bstream& out);

} // namespace vek
