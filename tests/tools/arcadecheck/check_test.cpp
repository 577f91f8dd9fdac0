/*
 * Runs the arcade resource checker against the built game and against broken copies of it, and
 * compares the reported problems word for word. The fixture copies the built textures and font
 * into a directory of its own. A case damages one thing there, calls a check with a new Report,
 * and turns the collected problems into text. That text is compared whole, so an extra or missing
 * problem fails as surely as a wrong one. Layout and demo checks take their readers as arguments,
 * so small fakes stand in for the real parsers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "arcade/frontend/font/jf_font.h"
#include "arcade/frontend/sprites/hwt_file.h"
#include "arcade/frontend/sprites/sheet_names.h"
#include "tests/support/files.h"
#include "tools/arcadecheck/check.h"

namespace fs = std::filesystem;
using arcadecheck::Report;

namespace {

const std::string kGame = std::string(STRIVALON_BINARY_DIR) + "/game";

// A copy of the built sheets and font to break.
class CheckCopy : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run at the same time apart, and the
    // first remove_all clears what a killed run with the same id left. The parent directories must
    // exist before fs::copy, which creates only the last directory of its target. Without the
    // recursive option it copies the files directly inside and no subdirectories.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("arcadecheck-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "resource/arcade");
        fs::copy(kGame + "/resource/arcade/textures", dir / "resource/arcade/textures");
        fs::copy(kGame + "/resource/arcade/font", dir / "resource/arcade/font");
    }
    void TearDown() override { fs::remove_all(dir); }
    // One "file: what" line for each problem, in the order the check reported them, so a
    // comparison also pins that order.
    std::string text(const Report& r) {
        std::string s;
        for (const auto& p : r.problems) s += p.file + ": " + p.what + "\n";
        return s;
    }
    fs::path dir;
};

// Fake layout reader: it looks only at whether the file is empty, and otherwise answers the same
// two texture names. On failure, error becomes the text of the reported problem.
bool listTwo(const std::vector<uint8_t>& file, std::vector<std::string>& names, std::string& error) {
    if (file.empty()) {
        error = "empty layout";
        return false;
    }
    names = {"a.png", "b.png"};
    return true;
}

} // namespace

// Reads the built directory itself, as nothing is changed here. The counts matter as much as the
// empty problem list: a check that visited no sheet would report no problem either.
TEST(ArcadeCheck, BuiltResourcesHaveEveryName) {
    Report r;
    arcadecheck::checkSheets(kGame, r);
    arcadecheck::checkFont(kGame, r);
    for (const auto& p : r.problems) ADD_FAILURE() << p.file << ": " << p.what;
    EXPECT_EQ(20, r.sheets);
    EXPECT_EQ(353, r.cells);
    EXPECT_TRUE(r.fontChecked);
}

TEST_F(CheckCopy, AMissingCellOrFileIsNamed) {
    const std::string hwt = (dir / "resource/arcade/textures/card_infos.hwt").string();
    HwtSheet sheet;
    ASSERT_EQ(kHwtRead, ReadHwtFile(hwt, sheet));
    // Four faults at once, two in one sheet: a cell is gone, another reaches past the picture's
    // right edge, and two files are deleted. All four must be reported, so one fault must not end
    // the check early.
    sheet.cells.erase(sheet.cells.begin() + 3); // "cursor"
    sheet.cells[0].right = 5000;
    const std::vector<uint8_t> bytes = WriteHwt(sheet);
    std::ofstream(hwt, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    fs::remove(dir / "resource/arcade/textures/ED_SC_03.png");
    fs::remove(dir / "resource/arcade/textures/05_warning.hwt");
    Report r;
    arcadecheck::checkSheets(dir.string(), r);
    EXPECT_EQ("resource/arcade/textures/05_warning.hwt: cannot be read\n"
              "resource/arcade/textures/ED_SC_03.png: is no PNG\n"
              "resource/arcade/textures/card_infos.hwt: cell \"not_available\" lies outside the picture\n"
              "resource/arcade/textures/card_infos.hwt: missing cell \"cursor\"\n",
              text(r));
}

// Stands in for the checker's list of required cells. The added name has 16 characters, one more
// than a table entry holds, and its first 15 spell another cell's name, so a lookup on the cut
// name would wrongly succeed.
std::vector<std::string> withALongName(const std::string& sheet) {
    std::vector<std::string> names = RequiredSpriteCells(sheet);
    if (sheet == "system_infos") names.push_back("msg_maintain_at1"); // cut to 15, it would find "msg_maintain_at"
    return names;
}

TEST_F(CheckCopy, ANameLongerThanATableHoldsFails) {
    Report r;
    arcadecheck::checkSheets(dir.string(), r, withALongName);
    EXPECT_EQ("resource/arcade/textures/system_infos.hwt: cell name \"msg_maintain_at1\" is longer than 15 "
              "characters: no sheet can hold it\n",
              text(r));
    // A stored name without its NUL: the reader refuses the table.
    const fs::path hwt = dir / "resource/arcade/textures/card_infos.hwt";
    // Opening with both in and out keeps the file's other bytes; out alone would empty it. The 16
    // characters fill the name of cell 0 to the end and leave no room for the NUL. The close
    // flushes them before the checker reads the file.
    std::fstream f(hwt, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(0x20);
    f.write("0123456789abcdef", 16);
    f.close();
    Report damaged;
    arcadecheck::checkSheets(dir.string(), damaged);
    EXPECT_EQ("resource/arcade/textures/card_infos.hwt: cell 0 has a name of more than 15 characters\n", text(damaged));
}

TEST_F(CheckCopy, EverySheetNeedsItsSource) {
    Report r;
    // The repository's own sheet sources must be complete. The second half then creates an empty
    // source for each sheet but one; empty files are enough, since only the absent one may be
    // reported.
    arcadecheck::checkSheetSources(std::string(STRIVALON_SOURCE_DIR) + "/assets/arcade/sheets", r);
    EXPECT_TRUE(r.problems.empty()) << text(r);
    fs::create_directories(dir / "sheets");
    for (const char* sheet : kArcadeSheetNames)
        if (std::string(sheet) != "game_end_msg") std::ofstream(dir / "sheets" / (std::string(sheet) + ".txt"));
    Report missing;
    arcadecheck::checkSheetSources((dir / "sheets").string(), missing);
    EXPECT_EQ((dir / "sheets").string() + "/game_end_msg.txt: missing\n", text(missing));
}

TEST_F(CheckCopy, AFontShortOfGlyphsFails) {
    const fs::path font = dir / kArcadeFontPath;
    // Half the file still starts as a font but ends inside the glyph picture. The three bytes
    // written below are too few to be a font at all, and give the other message.
    fs::resize_file(font, fs::file_size(font) / 2);
    Report r;
    arcadecheck::checkFont(dir.string(), r);
    EXPECT_EQ(std::string(kArcadeFontPath) + ": glyph picture cut short\n", text(r));
    std::ofstream(font, std::ios::binary | std::ios::trunc) << "FON";
    Report r2;
    arcadecheck::checkFont(dir.string(), r2);
    EXPECT_EQ(std::string(kArcadeFontPath) + ": is no font\n", text(r2));
}

TEST_F(CheckCopy, LayoutTexturesThroughTheReader) {
    Report none;
    // Without a reader the layouts are skipped: nothing is counted, and their absence from the
    // copy is no problem.
    arcadecheck::checkLayouts(dir.string(), nullptr, none);
    EXPECT_TRUE(none.problems.empty());
    EXPECT_EQ(0, none.layouts);
    for (int i = 0; i < kArcadeLayoutCount; ++i) {
        const fs::path layout = dir / kArcadeLayoutFiles[i];
        fs::create_directories(layout.parent_path());
        // Layout 1 is written empty so that listTwo refuses it. The others need some content, but
        // what it says does not matter to the fake. Each folder gets a.png, and only the folder of
        // layout 0 also gets b.png, so that layout is the one without a problem.
        std::ofstream(layout) << (i == 1 ? "" : "LDT");
        std::ofstream(layout.parent_path() / "a.png") << "x";
    }
    std::ofstream(dir / fs::path(kArcadeLayoutFiles[0]).parent_path() / "b.png") << "x";
    Report r;
    arcadecheck::checkLayouts(dir.string(), listTwo, r);
    EXPECT_EQ(5, r.layouts);
    EXPECT_EQ("resource/arcade/modeselect/modeselect.ldt: empty layout\n"
              "resource/arcade/card/card.ldt: missing texture \"b.png\"\n"
              "resource/arcade/gameover/gameover.ldt: missing texture \"b.png\"\n"
              "resource/arcade/ranking/online_ranking.ldt: missing texture \"b.png\"\n",
              text(r));
}

namespace {

// What the fake readers answer: a list whose first byte is 0 is none, and a
// replay file holding "none".
struct DemoFiles {
    int32_t limit = 1800, stage = 0, scene = 1, words = 19580;
};
// The fake readers receive only the file or its path, so the current case passes its numbers to
// them through this variable. It must be set before checkAttractDemo runs.
DemoFiles demo;

// Sets frames even when it returns false, so the checker has to go by the result and not by the
// number.
bool fakeLimit(const std::vector<uint8_t>& file, int32_t& frames) {
    frames = demo.limit;
    return !file.empty() && file[0] != 0;
}

bool fakeReplay(const std::string& path, int32_t& stage, int32_t& scene, int32_t& words) {
    stage = demo.stage;
    scene = demo.scene;
    words = demo.words;
    return testsupport::readFile(path) != "none";
}

} // namespace

TEST_F(CheckCopy, TheAttractReplayStartsTheCourseAndOutlastsTheDemo) {
    // The length rule is tried on both sides of its limit: with a demo of 3600 frames a replay of
    // 3600 passes and one of 3599 fails. A replay that is too short or starts elsewhere still has
    // its length reported; an unreadable replay or command list leaves it at 0.
    struct Case {
        DemoFiles files;
        const char* list;
        const char* replay;
        const char* problems;
        int frames;   // the length reported
    } cases[] = {
        {{}, "x", "x", "", 19580},
        {{3600, 0, 1, 3600}, "x", "x", "", 3600},
        {{3600, 0, 1, 3599}, "x", "x", "record/demo_stg1.dat: 3599 frames, shorter than the demo's 3600\n", 3599},
        {{1800, 1, 2, 1800}, "x", "x", "record/demo_stg1.dat: starts at stage 1 scene 2, not the course's first scene\n",
         1800},
        {{}, "x", "none", "record/demo_stg1.dat: is no replay\n", 0},
        {{}, "", "x", "resource/arcade/demo/demo00.dat: is no how-to-play command list\n", 0},
    };
    fs::create_directories(dir / "record");
    fs::create_directories(dir / "resource/arcade/demo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problems);
        demo = c.files;
        // An empty list in the table becomes a file of one zero byte, which fakeLimit refuses by
        // its first byte.
        testsupport::writeFile((dir / "resource/arcade/demo/demo00.dat").string(), *c.list ? c.list : std::string(1, '\0'));
        testsupport::writeFile((dir / "record/demo_stg1.dat").string(), c.replay);
        Report r;
        arcadecheck::checkAttractDemo(dir.string(), {fakeLimit, fakeReplay}, r);
        EXPECT_EQ(c.problems, text(r));
        EXPECT_EQ(c.frames, r.demoFrames);
    }
}
