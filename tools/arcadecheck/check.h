// Checks the built arcade resources against the names the code looks up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/sprites/sheet_names.h"

namespace arcadecheck {

struct Problem {
    std::string file; // below the run directory
    std::string what;
};

struct Report {
    std::vector<Problem> problems;
    int sheets = 0, cells = 0, layouts = 0, layoutTextures = 0;
    bool fontChecked = false;
    int demoFrames = 0;   // the attract replay's length, 0 when not checked
};

// The cell names the code looks up in a sheet.
using RequiredCells = std::vector<std::string> (*)(const std::string& sheet);
// Every sheet of the list: its table reads, its picture is a PNG at least 16
// wide, every required cell has a name a table can hold (15 characters), is
// present and lies inside the picture.
void checkSheets(const std::string& gameDir, Report& report, RequiredCells required = RequiredSpriteCells);
// Every sheet of the list has its source NAME.txt in the folder (a built
// sheet left behind by a removed source would pass the check above).
void checkSheetSources(const std::string& sourceDir, Report& report);
// The font parses, holds every glyph its lookup can reach, and its records
// and picture lie inside the file.
void checkFont(const std::string& gameDir, Report& report);

// The layout reader's part: the texture names of a layout file; false with
// a reason when the file is no layout.
using LayoutTextureLister = bool (*)(const std::vector<uint8_t>& file, std::vector<std::string>& names,
                                     std::string& error);
// Every layout of the list reads and each texture it names exists in its
// folder; nothing without a lister.
void checkLayouts(const std::string& gameDir, LayoutTextureLister lister, Report& report);

// The attract demo's readers. limit: the replay limit a how-to-play command
// list sets (at least 1800); false when the bytes are no command list.
// replay: start stage, start scene and the first session's word count of a
// replay file; false when it reads as none.
struct DemoReaders {
    bool (*limit)(const std::vector<uint8_t>& file, int32_t& frames);
    bool (*replay)(const std::string& path, int32_t& stage, int32_t& scene, int32_t& words);
};
constexpr char kAttractReplayFile[] = "record/demo_stg1.dat";
// The title's replay reads, starts the course at its first scene and lasts at
// least the replay limit of the how-to-play list, which reads too (a shorter
// replay would end the demo early, back at the title); nothing without readers.
void checkAttractDemo(const std::string& gameDir, const DemoReaders& readers, Report& report);

} // namespace arcadecheck
