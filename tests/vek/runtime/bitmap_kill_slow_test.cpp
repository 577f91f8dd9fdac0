/*
 * Saves numbered pictures over one another under killrounds::run and checks that the file reads
 * back as one complete version. The run gets one lambda that writes version v and one that reads
 * the version back, or -1 for a picture that is not whole. Afterwards one more save must succeed.
 */
#include "vek/bitmap.h"

#include "tests/support/kill_rounds.h"

#include <gtest/gtest.h>

#include "runtime_util.h"

namespace {

vek::Pixel pixel(int v, uint32_t x, uint32_t y)
{
    // The low 16 bits of the version go into red and green: 300 gives 44 and 1.
    return vek::Pixel(v & 0xff, (v >> 8) & 0xff, static_cast<unsigned char>(x ^ y), 255);
}

// A screenshot saved over and over by a process killed at random moments is
// always a whole picture, in each format.
TEST(BitmapKill, SavedPictureIsAlwaysWhole)
{
    for (const char* name : {"shot.png", "shot.tga", "shot.bmp"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string file = dir / name;
        auto write = [&](int v) {
            vek::Bitmap b(160, 120);
            for (uint32_t y = 0; y < 120; ++y)
                for (uint32_t x = 0; x < 160; ++x)
                    b(x, y) = pixel(v, x, y);
            b.save(file);
        };
        write(0);
        auto version = [&]() -> int {
            vek::Bitmap b;
            if (!b.load(file) || b.getWidth() != 160 || b.getHeight() != 120) return -1;
            // The first pixel names the version and the rest must agree, so a mix of two saves
            // yields -1.
            const int v = b(0, 0).r | (b(0, 0).g << 8);
            for (uint32_t y = 0; y < 120; ++y)
                for (uint32_t x = 0; x < 160; ++x)
                    if (b(x, y) != pixel(v, x, y)) return -1;
            return v;
        };
        killrounds::Options o;
        o.rounds = 150;
        const std::string base = std::string(name);
        const int last = killrounds::run(dir.path, {base, base + ".part"}, write, version, o);
        write(last + 1);
        EXPECT_EQ(version(), last + 1);
        EXPECT_EQ(killrounds::entries(dir.path), std::vector<std::string>{base});
    }
}

} // namespace
