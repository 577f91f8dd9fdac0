/*
 * Runs the built sheetpack program on small manifests and inspects the files it writes. The
 * fixture gives each test an empty directory with an art folder for source pictures. run() writes
 * the manifest, starts the tool and keeps its error output, which err() then returns. Successful
 * runs are judged by reading back the sheet table and probing pixels of the picture, failed ones
 * by status and message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "arcade/frontend/sprites/hwt_file.h"
#include "vek/bitmap.h"

namespace fs = std::filesystem;

namespace {

const std::string kTool = std::string(STRIVALON_BINARY_DIR) + "/bin/sheetpack";
const std::string kFont = std::string(STRIVALON_BINARY_DIR) + "/game/resource/VL-Gothic-Regular.ttf";

class SheetpackRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process id so that parallel test processes do not delete each other's files.
        dir = fs::temp_directory_path() / ("sheetpack-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "art");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The manifest's name also names the output: "sheet" gives sheet.hwt and sheet.png in dir. The
    // temporary stream closes at the end of its statement, so the text is on disk before the tool
    // starts. Returns 0 on success.
    int run(const std::string& manifest, const std::string& name = "sheet") {
        std::ofstream(dir / (name + ".txt")) << manifest;
        const std::string cmd = kTool + " " + (dir / (name + ".txt")).string() + " " + kFont + " " + dir.string() + " " +
                                (dir / "art").string() + " 2>" + (dir / "err.txt").string();
        return std::system(cmd.c_str());
    }
    // Holds the messages of the latest run only, as the shell empties err.txt each time. Call it
    // before the next run().
    std::string err() {
        std::ifstream in(dir / "err.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir;
};

} // namespace

TEST_F(SheetpackRun, DrawsAndImportsCellsInManifestOrder) {
    vek::Bitmap red(4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) red(x, y) = vek::Pixel(255, 0, 0, 255);
    ASSERT_TRUE(red.save((dir / "art/red.png").string()));
    ASSERT_EQ(0, run("cell label 120x30 text=\"HELLO\"\n"
                     "cell red 8x8 image=red.png origin=4,4\n"
                     "cell num_{0..2} 16x24 style=glyph\n"));
    HwtSheet sheet;
    ASSERT_EQ(kHwtRead, ReadHwtFile((dir / "sheet.hwt").string(), sheet));
    EXPECT_EQ("sheet", sheet.name);
    // One label, one picture and three cells from the range, in the order of the manifest, so
    // index 1 is the picture and index 4 is num_2.
    ASSERT_EQ(5u, sheet.cells.size());
    EXPECT_EQ("label", sheet.cells[0].name);
    EXPECT_EQ("num_2", sheet.cells[4].name);
    const HwtCell& r = sheet.cells[1];
    EXPECT_EQ(8, r.right - r.left);
    EXPECT_EQ(4, r.originX);
    vek::Bitmap png;
    ASSERT_TRUE(png.load((dir / "sheet.png").string()));
    // A power of two has a single bit set, so it shares none with the number below it: 256 & 255
    // is 0, while 300 & 299 is 296.
    EXPECT_EQ(0u, png.getWidth() & (png.getWidth() - 1)); // a power of two
    // Row 5 of the 8x8 cell lies beyond the 4 rows of the source picture, so copying it unscaled
    // into the cell's top left corner would not make this pixel red.
    EXPECT_EQ(255, png(static_cast<uint32_t>(r.left + 3), static_cast<uint32_t>(r.top + 5)).r);
    EXPECT_EQ(0, png(static_cast<uint32_t>(r.left + 3), static_cast<uint32_t>(r.top + 5)).g);
    // The cells do not overlap.
    for (size_t i = 0; i < sheet.cells.size(); ++i)
        for (size_t j = i + 1; j < sheet.cells.size(); ++j) {
            const HwtCell &a = sheet.cells[i], &b = sheet.cells[j];
            // Two cells are apart when one ends before the other starts in either direction. right
            // and bottom are the first pixels outside, so cells that touch are allowed.
            EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                << a.name << " " << b.name;
        }
}

TEST_F(SheetpackRun, WholePictureSheetAndFaults) {
    ASSERT_EQ(0, run("picture 1024x512 area=192,16,640,480 text=\"END\"\n", "ED_SC_09"));
    HwtSheet sheet;
    ASSERT_EQ(kHwtRead, ReadHwtFile((dir / "ED_SC_09.hwt").string(), sheet));
    // A picture line makes a table without cells, but the table file is still written.
    EXPECT_TRUE(sheet.cells.empty());
    vek::Bitmap png;
    ASSERT_TRUE(png.load((dir / "ED_SC_09.png").string()));
    EXPECT_EQ(1024u, png.getWidth());
    // The area starts at x 192 and y 16. Pixel (100, 100) is left of it and stays transparent,
    // while (200, 20) is just inside and opaque.
    EXPECT_EQ(0, png(100, 100).a);
    EXPECT_EQ(255, png(200, 20).a);

    // The name has 18 characters.
    EXPECT_NE(0, run("cell much_too_long_name 8x8\n"));
    EXPECT_NE(std::string::npos, err().find("longer than 15")) << err();
    EXPECT_NE(0, run("cell a 8x8 image=absent.png\n"));
    EXPECT_NE(std::string::npos, err().find("cannot read absent.png")) << err();
    // Only the status is checked here: a cell 3000 pixels wide must be refused.
    EXPECT_NE(0, run("cell a 3000x8\n"));
}

// The shapes of a picture land where their lines put them, in their order,
// over the background; a shape short of a value names its line.
TEST_F(SheetpackRun, PictureShapes) {
    // Shape positions count from the area's corner, not the picture's. With the area at x 64, the
    // disc at 32,32 has its centre at picture pixel (96, 32), which is why the probes below add
    // 64.
    ASSERT_EQ(0, run("picture 256x128 area=64,0,128,128 text=\"\"\n"
                     "draw gradient top=0,0,1 bottom=0,0,0\n"
                     "draw rect at=0,100 size=128,28 color=0,1,0\n"
                     "draw disc at=32,32 r=16 color=1,0,0\n"
                     "draw ring at=96,32 r=20 width=4 color=1,1,1\n"
                     "draw poly points=60,60;100,60;80,90 color=1,1,0\n"
                     "draw line from=0,95 to=128,95 width=2 color=1,0,1\n"
                     "draw stars n=40 seed=3 color=1,1,1 size=2 in=0,64,20,20\n",
                     "pic"));
    vek::Bitmap png;
    ASSERT_TRUE(png.load((dir / "pic.png").string()));
    // Points chosen well inside each shape. On the ring, 18 pixels from the centre falls within
    // the band of radius 20 and width 4; its centre still shows the gradient, whose blue has faded
    // to 255 * 96 / 127 = 192 by row 32.
    struct Probe {
        uint32_t x, y;
        uint8_t r, g, b, a;
        const char* what;
    } probes[] = {
        {10, 10, 0, 0, 0, 0, "outside the area"},
        {64 + 120, 0, 0, 0, 254, 255, "the gradient's top"},
        {64 + 32, 32, 255, 0, 0, 255, "the disc's centre"},
        {64 + 96, 32, 0, 0, 255 * 96 / 127, 255, "inside the ring"},
        {64 + 96 + 18, 32, 255, 255, 255, 255, "on the ring"},
        {64 + 80, 70, 255, 255, 0, 255, "inside the triangle"},
        {64 + 64, 95, 255, 0, 255, 255, "on the line"},
        {64 + 64, 120, 0, 255, 0, 255, "the rect over the gradient"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const vek::Pixel& px = png(p.x, p.y);
        EXPECT_EQ(p.a, px.a);
        EXPECT_EQ(p.r, px.r);
        EXPECT_EQ(p.g, px.g);
        // Blue gets a tolerance because the gradient's rounding may differ by a step or two. The
        // other channels must match exactly.
        EXPECT_NEAR(p.b, px.b, 2);
    }
    // The square in=0,64,20,20 is x 64 to 83 and y 64 to 83 of the picture. The gradient has no
    // red and no other shape reaches this square, so red pixels here come from the stars.
    int lit = 0;
    for (uint32_t y = 64; y < 84; ++y)
        for (uint32_t x = 64; x < 84; ++x) lit += png(x, y).r > 100;
    EXPECT_GT(lit, 20) << "the stars in their square";

    const struct {
        const char* line;
        const char* message;
    } faults[] = {
        {"draw disc at=1,1\n", "line 2: disc needs r=R"},
        {"draw rect at=x,1 size=2,2\n", "line 2: rect needs at=X,Y"},
        {"draw poly points=1,1;2,2\n", "line 2: poly needs points"},
        {"draw line from=1,1 to=2,2\n", "line 2: line needs width=W"},
        {"draw stars n=5\n", "line 2: stars needs seed=S"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.line);
        EXPECT_NE(0, run(std::string("picture 64x64\n") + f.line, "bad"));
        EXPECT_NE(std::string::npos, err().find(f.message)) << err();
    }
}
