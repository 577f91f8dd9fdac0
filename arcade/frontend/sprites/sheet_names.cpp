/*
 * Holds the fixed lists of sheets, layouts and cell names, and answers which cells a given sheet
 * must contain. RequiredSpriteCells looks the sheet up in kSheetTables, which ties a sheet name to
 * as many as three cell tables, and walks each table until the pair whose name is null. That
 * closing pair is the only end mark, so a table without it would be read past its end. Nothing
 * here changes at run time.
 */
#include "arcade/frontend/sprites/sheet_names.h"

#include <algorithm>

// Sheet names are appended directly, so the trailing slash has to stay: "01_title" gives
// "resource/arcade/textures/01_title".
const char* const kArcadeTextureDir = "resource/arcade/textures/";

// The position is the sheet's index, from 0 for "01_title" to 19 for "game_end_msg". An entry too
// many fails to compile, but one too few leaves a null pointer at the end, so kArcadeSheetCount
// has to change with the list. Eight of these have no row in kSheetTables: "09_modeselect",
// "11_playpart" and the six ED_SC sheets.
const char* const kArcadeSheetNames[kArcadeSheetCount] = {
    "01_title", "02_howtoplay", "02_howtoplay_2", "03_08_rank_name", "05_gameover", "05_playpart", "05_warning",
    "06_result", "07_allclear", "09_modeselect", "ED_SC_01", "ED_SC_02", "ED_SC_03", "ED_SC_04",
    "ED_SC_05", "ED_SC_06", "11_playpart", "system_infos", "card_infos", "game_end_msg",
};

// Full paths are needed because the folder does not always follow from the file name:
// online_ranking.ldt lies in "ranking". The count in the header must match here too.
const char* const kArcadeLayoutFiles[kArcadeLayoutCount] = {
    "resource/arcade/corplogo/corplogo.ldt",
    "resource/arcade/modeselect/modeselect.ldt",
    "resource/arcade/card/card.ldt",
    "resource/arcade/gameover/gameover.ldt",
    "resource/arcade/ranking/online_ranking.ldt",
};

// Digit d is at slot 5 + d, so 7 is at 12. The string cells do not follow their numbers:
// 01_string_04 has slot 2.
const SpriteCellName kTitleCells[] = {
    {"01_string_01", 0}, {"01_string_02", 1}, {"01_string_04", 2}, {"01_freeplay", 3}, {"01_slash", 4},
    {"01_num_01_0", 5}, {"01_num_01_1", 6}, {"01_num_01_2", 7}, {"01_num_01_3", 8}, {"01_num_01_4", 9},
    {"01_num_01_5", 10}, {"01_num_01_6", 11}, {"01_num_01_7", 12}, {"01_num_01_8", 13}, {"01_num_01_9", 14},
    {nullptr, 0},
};

// Digit d is at slot 9 + d, so 7 is at 16. The digits sit between two runs of other cells, 0 to 8
// and 19 to 25, so a cell inserted before them would move the base of every number drawn by slot.
const SpriteCellName kInfoCells[] = {
    {"msg_offline", 0}, {"msg_dont_forget", 1}, {"icon_online", 2}, {"icon_offline", 3}, {"icon_online_s", 4},
    {"icon_offline_s", 5}, {"msg_maintain_at", 6}, {"msg_maintain_st", 7}, {"msg_maintain", 8}, {"num_0", 9},
    {"num_1", 10}, {"num_2", 11}, {"num_3", 12}, {"num_4", 13}, {"num_5", 14}, {"num_6", 15}, {"num_7", 16},
    {"num_8", 17}, {"num_9", 18}, {"msg_err_io", 19}, {"msg_err_coin", 20}, {"msg_err_ccount", 21},
    {"msg_game_end", 22}, {"msg_uploading", 23}, {"msg_upload_ok", 24}, {"msg_upload_ng", 25},
    {nullptr, 0},
};

// These names also occur in kInfoCells, at other slots: msg_game_end is 0 here and 22 there, and
// digit d is at 1 + d here and 9 + d there. A slot only has meaning together with its own table.
const SpriteCellName kGameEndCells[] = {
    {"msg_game_end", 0}, {"num_0", 1}, {"num_1", 2}, {"num_2", 3}, {"num_3", 4}, {"num_4", 5}, {"num_5", 6},
    {"num_6", 7}, {"num_7", 8}, {"num_8", 9}, {"num_9", 10},
    {nullptr, 0},
};

// The 03_ cells come in two parallel sets, 01 and 02, each of 26 letters, an underbar, ten digits
// and ten prizes. The second set is the first moved up by 47: letter c is at 2 and 49, digit 5 at
// 32 and 79. Prizes count from 1, so prize p of the first set is at 36 + p and prize 10 at 46. The
// 08_ cells start at 101 and have three separate digit runs, from 101, 149 and 161, with letters
// from 122. The order must hold for such offsets to work.
const SpriteCellName kRankNameCells[] = {
    {"03_alphabet_01a", 0}, {"03_alphabet_01b", 1}, {"03_alphabet_01c", 2}, {"03_alphabet_01d", 3},
    {"03_alphabet_01e", 4}, {"03_alphabet_01f", 5}, {"03_alphabet_01g", 6}, {"03_alphabet_01h", 7},
    {"03_alphabet_01i", 8}, {"03_alphabet_01j", 9}, {"03_alphabet_01k", 10}, {"03_alphabet_01l", 11},
    {"03_alphabet_01m", 12}, {"03_alphabet_01n", 13}, {"03_alphabet_01o", 14}, {"03_alphabet_01p", 15},
    {"03_alphabet_01q", 16}, {"03_alphabet_01r", 17}, {"03_alphabet_01s", 18}, {"03_alphabet_01t", 19},
    {"03_alphabet_01u", 20}, {"03_alphabet_01v", 21}, {"03_alphabet_01w", 22}, {"03_alphabet_01x", 23},
    {"03_alphabet_01y", 24}, {"03_alphabet_01z", 25}, {"03_Underbar_01", 26}, {"03_num_01_0", 27},
    {"03_num_01_1", 28}, {"03_num_01_2", 29}, {"03_num_01_3", 30}, {"03_num_01_4", 31}, {"03_num_01_5", 32},
    {"03_num_01_6", 33}, {"03_num_01_7", 34}, {"03_num_01_8", 35}, {"03_num_01_9", 36}, {"03_prize01_1", 37},
    {"03_prize01_2", 38}, {"03_prize01_3", 39}, {"03_prize01_4", 40}, {"03_prize01_5", 41},
    {"03_prize01_6", 42}, {"03_prize01_7", 43}, {"03_prize01_8", 44}, {"03_prize01_9", 45},
    {"03_prize01_10", 46}, {"03_alphabet_02a", 47}, {"03_alphabet_02b", 48}, {"03_alphabet_02c", 49},
    {"03_alphabet_02d", 50}, {"03_alphabet_02e", 51}, {"03_alphabet_02f", 52}, {"03_alphabet_02g", 53},
    {"03_alphabet_02h", 54}, {"03_alphabet_02i", 55}, {"03_alphabet_02j", 56}, {"03_alphabet_02k", 57},
    {"03_alphabet_02l", 58}, {"03_alphabet_02m", 59}, {"03_alphabet_02n", 60}, {"03_alphabet_02o", 61},
    {"03_alphabet_02p", 62}, {"03_alphabet_02q", 63}, {"03_alphabet_02r", 64}, {"03_alphabet_02s", 65},
    {"03_alphabet_02t", 66}, {"03_alphabet_02u", 67}, {"03_alphabet_02v", 68}, {"03_alphabet_02w", 69},
    {"03_alphabet_02x", 70}, {"03_alphabet_02y", 71}, {"03_alphabet_02z", 72}, {"03_Underbar_02", 73},
    {"03_num_02_0", 74}, {"03_num_02_1", 75}, {"03_num_02_2", 76}, {"03_num_02_3", 77}, {"03_num_02_4", 78},
    {"03_num_02_5", 79}, {"03_num_02_6", 80}, {"03_num_02_7", 81}, {"03_num_02_8", 82}, {"03_num_02_9", 83},
    {"03_prize02_1", 84}, {"03_prize02_2", 85}, {"03_prize02_3", 86}, {"03_prize02_4", 87},
    {"03_prize02_5", 88}, {"03_prize02_6", 89}, {"03_prize02_7", 90}, {"03_prize02_8", 91},
    {"03_prize02_9", 92}, {"03_prize02_10", 93}, {"03_Strings", 94}, {"03_Sell_left", 95},
    {"03_Sell_center", 96}, {"03_Sell_right", 97}, {"03_Sell_left2", 98}, {"03_Sell_beta", 99},
    {"03_Sell_right2", 100}, {"08_num01_0", 101}, {"08_num01_1", 102}, {"08_num01_2", 103},
    {"08_num01_3", 104}, {"08_num01_4", 105}, {"08_num01_5", 106}, {"08_num01_6", 107}, {"08_num01_7", 108},
    {"08_num01_8", 109}, {"08_num01_9", 110}, {"08_prize_1", 111}, {"08_prize_2", 112}, {"08_prize_3", 113},
    {"08_prize_4", 114}, {"08_prize_5", 115}, {"08_prize_6", 116}, {"08_prize_7", 117}, {"08_prize_8", 118},
    {"08_prize_9", 119}, {"08_prize_10", 120}, {"08_cursor", 121}, {"08_Alphabet_a", 122},
    {"08_Alphabet_b", 123}, {"08_Alphabet_c", 124}, {"08_Alphabet_d", 125}, {"08_Alphabet_e", 126},
    {"08_Alphabet_f", 127}, {"08_Alphabet_g", 128}, {"08_Alphabet_h", 129}, {"08_Alphabet_i", 130},
    {"08_Alphabet_j", 131}, {"08_Alphabet_k", 132}, {"08_Alphabet_l", 133}, {"08_Alphabet_m", 134},
    {"08_Alphabet_n", 135}, {"08_Alphabet_o", 136}, {"08_Alphabet_p", 137}, {"08_Alphabet_q", 138},
    {"08_Alphabet_r", 139}, {"08_Alphabet_s", 140}, {"08_Alphabet_t", 141}, {"08_Alphabet_u", 142},
    {"08_Alphabet_v", 143}, {"08_Alphabet_w", 144}, {"08_Alphabet_x", 145}, {"08_Alphabet_y", 146},
    {"08_Alphabet_z", 147}, {"08_End", 148}, {"08_NameNUM_0", 149}, {"08_NameNUM_1", 150},
    {"08_NameNUM_2", 151}, {"08_NameNUM_3", 152}, {"08_NameNUM_4", 153}, {"08_NameNUM_5", 154},
    {"08_NameNUM_6", 155}, {"08_NameNUM_7", 156}, {"08_NameNUM_8", 157}, {"08_NameNUM_9", 158},
    {"08_Space", 159}, {"08_Strings_01", 160}, {"08_TimeNUM_0", 161}, {"08_TimeNUM_1", 162},
    {"08_TimeNUM_2", 163}, {"08_TimeNUM_3", 164}, {"08_TimeNUM_4", 165}, {"08_TimeNUM_5", 166},
    {"08_TimeNUM_6", 167}, {"08_TimeNUM_7", 168}, {"08_TimeNUM_8", 169}, {"08_TimeNUM_9", 170},
    {nullptr, 0},
};

// The seven strings come first, so digit d is at 7 + d and 9 is at 16. The 05_ prefix does not
// name the sheet: the "05_warning" and "05_gameover" tables use it as well.
const SpriteCellName kPlayPartCells[] = {
    {"05_Strings_01", 0}, {"05_Strings_02", 1}, {"05_Strings_03", 2}, {"05_Strings_04", 3},
    {"05_Strings_05", 4}, {"05_Strings_06", 5}, {"05_Strings_07", 6}, {"05_num_02_0", 7}, {"05_num_02_1", 8},
    {"05_num_02_2", 9}, {"05_num_02_3", 10}, {"05_num_02_4", 11}, {"05_num_02_5", 12}, {"05_num_02_6", 13},
    {"05_num_02_7", 14}, {"05_num_02_8", 15}, {"05_num_02_9", 16},
    {nullptr, 0},
};

// Two warning cells precede the boss names, so 05_BossName_0n is at slot n + 1: 01 at 2, 07 at 8.
const SpriteCellName kWarningCells[] = {
    {"05_Warning_01", 0}, {"05_Warning_02", 1}, {"05_BossName_01", 2}, {"05_BossName_02", 3},
    {"05_BossName_03", 4}, {"05_BossName_04", 5}, {"05_BossName_05", 6}, {"05_BossName_06", 7},
    {"05_BossName_07", 8},
    {nullptr, 0},
};

// String n is at slot n - 1 and digit d at 4 + d, which puts 9 at 13.
const SpriteCellName kResultCells[] = {
    {"06_Strings_01", 0}, {"06_Strings_02", 1}, {"06_Strings_03", 2}, {"06_Strings_04", 3},
    {"06_num_01_0", 4}, {"06_num_01_1", 5}, {"06_num_01_2", 6}, {"06_num_01_3", 7}, {"06_num_01_4", 8},
    {"06_num_01_5", 9}, {"06_num_01_6", 10}, {"06_num_01_7", 11}, {"06_num_01_8", 12}, {"06_num_01_9", 13},
    {nullptr, 0},
};

// Digit d is at 6 + d, and the colon follows 9 directly at 16, so it can be treated as an eleventh
// digit. The digit names here end in two figures, 00 to 09, unlike those of the other sheets, and
// lookups by name need that exact spelling.
const SpriteCellName kAllClearCells[] = {
    {"07_title_logo", 0}, {"07_string_01", 1}, {"07_string_02", 2}, {"07_string_03", 3}, {"07_string_04", 4},
    {"07_string_05", 5}, {"07_num_02_00", 6}, {"07_num_02_01", 7}, {"07_num_02_02", 8}, {"07_num_02_03", 9},
    {"07_num_02_04", 10}, {"07_num_02_05", 11}, {"07_num_02_06", 12}, {"07_num_02_07", 13},
    {"07_num_02_08", 14}, {"07_num_02_09", 15}, {"07_num_02_colon", 16}, {"10_string_01", 17},
    {nullptr, 0},
};

// The nine base_ cells run from 15 in three rows of three, with the first suffix letter changing
// fastest. The slot is 15 + 3 * row + column: base_cb, row 2 and column 1, is at 22.
const SpriteCellName kCardCells[] = {
    {"not_available", 0}, {"set_orbita", 1}, {"yes_no", 2}, {"cursor", 3}, {"reissue", 4}, {"use_this", 5},
    {"accessing", 6}, {"regist", 7}, {"to_skip", 8}, {"loading", 9}, {"network_error", 10},
    {"server_error", 11}, {"disconnect", 12}, {"card_used", 13}, {"register_name", 14}, {"base_lt", 15},
    {"base_ct", 16}, {"base_rt", 17}, {"base_lc", 18}, {"base_cc", 19}, {"base_rc", 20}, {"base_lb", 21},
    {"base_cb", 22}, {"base_rb", 23}, {"change_name", 24}, {"card_error", 25},
    {nullptr, 0},
};

// Buttons A to D come in on and off pairs from slot 5, with off one above on: C is the third, so 5
// + 2 * 2 = 9 is on and 10 off. The two arrow sets differ in order: 01 has u before d, while 02
// has d (17) before u (18).
const SpriteCellName kHowToPlayCells[] = {
    {"02_Lever_normal", 0}, {"02_Lever_left", 1}, {"02_Lever_right", 2}, {"02_Lever_up", 3},
    {"02_Lever_down", 4}, {"02_A_button_on", 5}, {"02_A_button_off", 6}, {"02_B_button_on", 7},
    {"02_B_button_off", 8}, {"02_C_button_on", 9}, {"02_C_button_off", 10}, {"02_D_button_on", 11},
    {"02_D_button_off", 12}, {"02_Arrow_01_l", 13}, {"02_Arrow_01_r", 14}, {"02_Arrow_01_u", 15},
    {"02_Arrow_01_d", 16}, {"02_Arrow_02_d", 17}, {"02_Arrow_02_u", 18},
    {nullptr, 0},
};

// Cell n is at slot n - 1, so 02_Howto_13 is at 12.
const SpriteCellName kHowToPlay2Cells[] = {
    {"02_Howto_01", 0}, {"02_Howto_02", 1}, {"02_Howto_03", 2}, {"02_Howto_04", 3}, {"02_Howto_05", 4},
    {"02_Howto_06", 5}, {"02_Howto_07", 6}, {"02_Howto_08", 7}, {"02_Howto_09", 8}, {"02_Howto_10", 9},
    {"02_Howto_11", 10}, {"02_Howto_12", 11}, {"02_Howto_13", 12},
    {nullptr, 0},
};

// A second table for "01_title", whose slots start again at 0 and so overlap those of kTitleCells.
const SpriteCellName kTitleNamedCells[] = {
    {"01_logo", 0}, {"01_copyright", 1},
    {nullptr, 0},
};

// Shares its sheet with kHowToPlayCells, again with slots of its own: window n is at n - 1, the
// strings at 9 and 10.
const SpriteCellName kHowToPlayNamedCells[] = {
    {"02_Window_1", 0}, {"02_Window_2", 1}, {"02_Window_3", 2}, {"02_Window_4", 3}, {"02_Window_5", 4},
    {"02_Window_6", 5}, {"02_Window_7", 6}, {"02_Window_8", 7}, {"02_Window_9", 8}, {"02_string_01", 9},
    {"02_string_02", 10},
    {nullptr, 0},
};

// Even a single cell needs the closing pair.
const SpriteCellName kGameOverNamedCells[] = {
    {"05_Gover", 0},
    {nullptr, 0},
};
namespace {

// Entries of tables not given in a row are null, which the walk below skips.
struct SheetTables {
    const char* sheet;
    const SpriteCellName* tables[3];
};

// Only tables listed here count towards a sheet's required cells, so a new cell table needs an
// entry in its sheet's row.
const SheetTables kSheetTables[] = {
    {"01_title", {kTitleCells, kTitleNamedCells}},
    {"02_howtoplay", {kHowToPlayCells, kHowToPlayNamedCells}},
    {"02_howtoplay_2", {kHowToPlay2Cells}},
    {"03_08_rank_name", {kRankNameCells}},
    {"05_gameover", {kGameOverNamedCells}},
    {"05_playpart", {kPlayPartCells}},
    {"05_warning", {kWarningCells}},
    {"06_result", {kResultCells}},
    {"07_allclear", {kAllClearCells}},
    {"system_infos", {kInfoCells}},
    {"card_infos", {kCardCells}},
    {"game_end_msg", {kGameEndCells}},
};

} // namespace

// Names come out in table order: "01_title" gives the 15 names of kTitleCells, then 01_logo and
// 01_copyright.
std::vector<std::string> RequiredSpriteCells(const std::string& sheet) {
    std::vector<std::string> names;
    for (const SheetTables& s : kSheetTables) {
        // Compares whole strings, so "02_howtoplay" does not pick up the row of "02_howtoplay_2".
        if (sheet != s.sheet) continue;
        // t is a copy of the table pointer, so stepping it leaves kSheetTables as it was.
        for (const SpriteCellName* t : s.tables)
            for (; t && t->name; ++t)
                if (std::find(names.begin(), names.end(), t->name) == names.end()) names.push_back(t->name);
    }
    return names;
}
