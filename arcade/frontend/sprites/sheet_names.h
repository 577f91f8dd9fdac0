// The sprite sheets and every cell name the screens look up: the one list
// that the screens bind their cell tables from and the resource check
// compares the built sheets against.
#pragma once
#include <string>
#include <vector>

// A {cell name, slot} pair of a screen's cell table; a table ends at a pair
// without a name.
struct SpriteCellName {
    const char* name;
    int slot;
};

// Folder of the sheets below the run directory, with its trailing "/".
extern const char* const kArcadeTextureDir; // "resource/arcade/textures/"

constexpr int kArcadeSheetCount = 20;
// The sheets in load order.
extern const char* const kArcadeSheetNames[kArcadeSheetCount];

// Cell tables of the screens, in slot order.
extern const SpriteCellName kTitleCells[];          // "01_title", coin overlay
extern const SpriteCellName kInfoCells[];           // "system_infos", coin overlay
extern const SpriteCellName kGameEndCells[];        // "game_end_msg", coin overlay
extern const SpriteCellName kRankNameCells[];       // "03_08_rank_name", timer, rows, name entry
extern const SpriteCellName kPlayPartCells[];       // "05_playpart", in-game overlays
extern const SpriteCellName kWarningCells[];        // "05_warning"
extern const SpriteCellName kResultCells[];         // "06_result"
extern const SpriteCellName kAllClearCells[];       // "07_allclear"
extern const SpriteCellName kCardCells[];           // "card_infos", card screen
extern const SpriteCellName kHowToPlayCells[];      // "02_howtoplay"
extern const SpriteCellName kHowToPlay2Cells[];     // "02_howtoplay_2"
// Cells drawn by name alone.
extern const SpriteCellName kTitleNamedCells[];     // "01_title": logo, copyright
extern const SpriteCellName kHowToPlayNamedCells[]; // "02_howtoplay": window frame, captions
extern const SpriteCellName kGameOverNamedCells[];  // "05_gameover"

// Every cell name the code looks up in the sheet, without repeats, in table
// order; empty for a sheet no name is looked up in (or an unknown one).
std::vector<std::string> RequiredSpriteCells(const std::string& sheet);

// The layouts the screens load, below the run directory; each one's
// textures lie in its folder.
constexpr int kArcadeLayoutCount = 5;
extern const char* const kArcadeLayoutFiles[kArcadeLayoutCount];
