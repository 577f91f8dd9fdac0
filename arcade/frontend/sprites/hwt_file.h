// The ".hwt" cell table of a sprite sheet (little-endian):
//   0x00 u32 magic 0x54454757, 0x08 u32 offset of the cell block,
//   0x0C u32 offset of the sheet name (NUL-terminated, under 256 characters);
//   cell block: 0x0E s16 cell count, cells of 32 bytes from 0x10:
//   char[16] name, s16 left, top, right, bottom, origin x, origin y.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kHwtMagic = 0x54454757;
constexpr size_t kHwtCellNameMax = 15;

struct HwtCell {
    std::string name;
    int left = 0, top = 0, right = 0, bottom = 0;
    int originX = 0, originY = 0;
};

struct HwtSheet {
    std::string name;
    std::vector<HwtCell> cells;
};

// Read results of a sheet's table.
enum : int { kHwtNotRead = -1, kHwtRead = 0, kHwtCannotOpen = -99, kHwtBadMagic = -100 };

// Parses a whole file; kHwtRead, or kHwtBadMagic (no cells) for a wrong magic,
// a table that does not fit the data, a sheet name not ended inside the file
// or a cell name not ended inside its 16 bytes; *why then says which.
int ParseHwt(const uint8_t* data, size_t size, HwtSheet& out, std::string* why = nullptr);
// kHwtCannotOpen when the file cannot be read.
int ReadHwtFile(const std::string& path, HwtSheet& out, std::string* why = nullptr);
// The file bytes of a sheet; cell names are cut to 15 characters (the packer
// refuses longer ones).
std::vector<uint8_t> WriteHwt(const HwtSheet& sheet);

