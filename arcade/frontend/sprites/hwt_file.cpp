/*
 * Converts sprite cell tables between file bytes and an HwtSheet. ReadHwtFile loads the whole file
 * and hands it to ParseHwt, which checks each offset and count against the size before following
 * it; a failure goes through refuse and leaves an empty sheet. WriteHwt lays out the header, the
 * cell block and then the sheet name, the form the parser accepts.
 */
#include "arcade/frontend/sprites/hwt_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The top byte is widened before its shift, since a value of 0x80 or more would overflow a signed
// int.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int s16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
// Keeps the low 16 bits only: 40000 is stored as 0x9C40 and reads back as -25536.
void put16(std::vector<uint8_t>& v, size_t at, int x) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(x));
    v[at] = static_cast<uint8_t>(u);
    v[at + 1] = static_cast<uint8_t>(u >> 8);
}

// The NUL-ended string at p, or false when no NUL comes within avail bytes.
bool endedString(const uint8_t* p, size_t avail, std::string& out) {
    const void* end = std::memchr(p, 0, avail);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
    return true;
}

int refuse(HwtSheet& out, std::string* why, const std::string& what) {
    // Drops the cells parsed before the failure, so callers never see half a table.
    out = HwtSheet();
    if (why) *why = what;
    return kHwtBadMagic;
}

} // namespace

int ParseHwt(const uint8_t* data, size_t size, HwtSheet& out, std::string* why) {
    out = HwtSheet();
    if (why) why->clear();
    // The size test comes first because data may be null for an empty file.
    if (size < 16 || u32(data) != kHwtMagic) return refuse(out, why, "no cell table (wrong magic)");
    const size_t block = u32(data + 8), nameAt = u32(data + 12);
    if (nameAt >= size || !endedString(data + nameAt, size - nameAt, out.name))
        return refuse(out, why, "sheet name runs past the end of the file");
    if (out.name.size() > 255) out.name.resize(255);
    // The first test keeps size - block from wrapping below zero.
    if (block > size || size - block < 0x10) return refuse(out, why, "cell block past the end of the file");
    const int count = s16(data + block + 0x0E);
    // Dividing the room left bounds the count before anything is allocated: 96 bytes with the
    // block at 16 leave 64, so two cells at most.
    if (count < 0 || (size - block - 0x10) / 32 < static_cast<size_t>(count))
        return refuse(out, why, "cell count past the end of the file");
    out.cells.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = data + block + 0x10 + 32 * static_cast<size_t>(i);
        HwtCell& cell = out.cells[static_cast<size_t>(i)];
        // Searches all 16 bytes; a name that fills them has no NUL and is refused.
        if (!endedString(c, kHwtCellNameMax + 1, cell.name))
            return refuse(out, why, "cell " + std::to_string(i) + " has a name of more than 15 characters");
        cell.left = s16(c + 0x10);
        cell.top = s16(c + 0x12);
        cell.right = s16(c + 0x14);
        cell.bottom = s16(c + 0x16);
        cell.originX = s16(c + 0x18);
        cell.originY = s16(c + 0x1A);
    }
    return kHwtRead;
}

int ReadHwtFile(const std::string& path, HwtSheet& out, std::string* why) {
    out = HwtSheet();
    if (why) why->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return kHwtCannotOpen;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseHwt(bytes.data(), bytes.size(), out, why);
}

std::vector<uint8_t> WriteHwt(const HwtSheet& sheet) {
    const size_t block = 0x10;
    // The count field is a signed 16-bit number, so cells past 32767 are left out.
    const size_t count = sheet.cells.size() > 0x7FFF ? 0x7FFF : sheet.cells.size();
    const size_t nameAt = block + 0x10 + 32 * count;
    const std::string name = sheet.name.substr(0, 255);
    // The zero fill supplies each name's NUL and the unused bytes. Two cells put the sheet name at
    // 16 + 16 + 64 = 96.
    std::vector<uint8_t> v(nameAt + name.size() + 1, 0);
    put32(v, 0, kHwtMagic);
    put32(v, 8, static_cast<uint32_t>(block));
    put32(v, 12, static_cast<uint32_t>(nameAt));
    put16(v, block + 0x0E, static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const HwtCell& cell = sheet.cells[i];
        const size_t at = block + 0x10 + 32 * i;
        std::memcpy(&v[at], cell.name.data(), std::min(cell.name.size(), kHwtCellNameMax));
        put16(v, at + 0x10, cell.left);
        put16(v, at + 0x12, cell.top);
        put16(v, at + 0x14, cell.right);
        put16(v, at + 0x16, cell.bottom);
        put16(v, at + 0x18, cell.originX);
        put16(v, at + 0x1A, cell.originY);
    }
    std::memcpy(&v[nameAt], name.data(), name.size());
    return v;
}

