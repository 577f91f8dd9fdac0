/*
 * Runs the texgen program as a child process and judges it by its exit status and the files it
 * writes. One test renders the project's texture list twice into separate directories, compares
 * the results byte by byte and then samples the explosion atlases cell by cell. The other gives it
 * faulty lists and a missing font, which must make it fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "vek/bitmap.h"

namespace {

const std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/texgen";
const std::string list = std::string(STRIVALON_SOURCE_DIR) + "/assets/textures/textures.txt";
const std::string font = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";

// mkdtemp overwrites the X characters in place, so the pattern must be a writable array; if it
// fails, /tmp itself is used.
std::string tempDir()
{
    char pattern[] = "/tmp/texgen-XXXXXX";
    const char* d = mkdtemp(pattern);
    return d ? d : "/tmp";
}

// A file that cannot be opened gives an empty string, so the caller rejects empty contents before
// comparing two files.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int run(const std::string& listFile, const std::string& out)
{
    return std::system((bin + " " + listFile + " " + font + " " + out + " 2>/dev/null").c_str());
}

} // namespace

TEST(Texgen, SameBytesEveryRunAndTheAtlasLayouts)
{
    const std::string a = tempDir(), b = tempDir();
    ASSERT_EQ(run(list, a), 0);
    ASSERT_EQ(run(list, b), 0);
    std::ifstream in(list);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line with no blank or tab makes find_first_of return npos, and the whole line is then
        // the name.
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        const std::string bytes = slurp(a + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, slurp(b + "/" + name)) << name;
        ++count;
    }
    EXPECT_EQ(count, 19);

    // Explosion atlases: 16 x 8 cells with frames 0-95 drawn, 8 x 8 all drawn.
    struct Atlas {
        const char* name;
        unsigned w, h, cols, rows, frames;
    };
    for (const Atlas& t : {Atlas{"explode2.png", 1024, 512, 16, 8, 96}, Atlas{"explode1.png", 512, 512, 8, 8, 64}}) {
        vek::Bitmap bmp;
        ASSERT_TRUE(bmp.load(a + "/" + t.name)) << t.name;
        ASSERT_EQ(bmp.getWidth(), t.w);
        ASSERT_EQ(bmp.getHeight(), t.h);
        const unsigned cw = t.w / t.cols, ch = t.h / t.rows;
        for (unsigned i = 0; i < t.cols * t.rows; ++i) {
            // Samples the centre of each cell: in the 16-column atlas with 64-pixel cells, frame
            // 17 is column 1, row 1, so pixel (96, 96).
            const unsigned cx = (i % t.cols) * cw + cw / 2, cy = (i / t.cols) * ch + ch / 2;
            const bool drawn = bmp(cx, cy).a > 0;
            EXPECT_EQ(drawn, i < t.frames) << t.name << " frame " << i;
        }
    }
}

TEST(Texgen, BadInputFails)
{
    const std::string dir = tempDir();
    const std::string bad = dir + "/bad.txt";
    for (const char* text : {"x.png nosuchkind size=32x32\n", "x.png flare size=8x8\n", "../x.png flare\n"}) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before texgen reads it.
        std::ofstream(bad) << text;
        EXPECT_NE(run(bad, dir), 0) << text;
    }
    // The list is the one that succeeds in the test above, so only the font path can cause this
    // failure.
    EXPECT_NE(std::system((bin + " " + list + " /nonexistent.ttf " + dir + " 2>/dev/null").c_str()), 0);
}
