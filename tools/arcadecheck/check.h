// Checks the built arcade resources against the names the code looks up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

} // namespace arcadecheck
