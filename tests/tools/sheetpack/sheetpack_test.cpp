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
        dir = fs::temp_directory_path() / ("sheetpack-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "art");
    }
    void TearDown() override { fs::remove_all(dir); }
    int run(const std::string& manifest, const std::string& name = "sheet") {
        std::ofstream(dir / (name + ".txt")) << manifest;
        const std::string cmd = kTool + " " + (dir / (name + ".txt")).string() + " " + kFont + " " + dir.string() + " " +
                                (dir / "art").string() + " 2>" + (dir / "err.txt").string();
        return std::system(cmd.c_str());
    }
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
    ASSERT_EQ(5u, sheet.cells.size());
    EXPECT_EQ("label", sheet.cells[0].name);
    EXPECT_EQ("num_2", sheet.cells[4].name);
    const HwtCell& r = sheet.cells[1];
    EXPECT_EQ(8, r.right - r.left);
    EXPECT_EQ(4, r.originX);
    vek::Bitmap png;
    ASSERT_TRUE(png.load((dir / "sheet.png").string()));
    EXPECT_EQ(0u, png.getWidth() & (png.getWidth() - 1)); // a power of two
    EXPECT_EQ(255, png(static_cast<uint32_t>(r.left + 3), static_cast<uint32_t>(r.top + 5)).r);
    EXPECT_EQ(0, png(static_cast<uint32_t>(r.left + 3), static_cast<uint32_t>(r.top + 5)).g);
    // The cells do not overlap.
    for (size_t i = 0; i < sheet.cells.size(); ++i)
        for (size_t j = i + 1; j < sheet.cells.size(); ++j) {
            const HwtCell &a = sheet.cells[i], &b = sheet.cells[j];
            EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                << a.name << " " << b.name;
        }
}

TEST_F(SheetpackRun, WholePictureSheetAndFaults) {
    ASSERT_EQ(0, run("picture 1024x512 area=192,16,640,480 text=\"END\"\n", "ED_SC_09"));
    HwtSheet sheet;
    ASSERT_EQ(kHwtRead, ReadHwtFile((dir / "ED_SC_09.hwt").string(), sheet));
    EXPECT_TRUE(sheet.cells.empty());
    vek::Bitmap png;
    ASSERT_TRUE(png.load((dir / "ED_SC_09.png").string()));
    EXPECT_EQ(1024u, png.getWidth());
    EXPECT_EQ(0, png(100, 100).a);
    EXPECT_EQ(255, png(200, 20).a);

    EXPECT_NE(0, run("cell much_too_long_name 8x8\n"));
    EXPECT_NE(std::string::npos, err().find("longer than 15")) << err();
    EXPECT_NE(0, run("cell a 8x8 image=absent.png\n"));
    EXPECT_NE(std::string::npos, err().find("cannot read absent.png")) << err();
    EXPECT_NE(0, run("cell a 3000x8\n"));
}
