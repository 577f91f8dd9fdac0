#include "arcade/frontend/sprites/hwt_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int s16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void put16(std::vector<uint8_t>& v, size_t at, int x) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(x));
    v[at] = static_cast<uint8_t>(u);
    v[at + 1] = static_cast<uint8_t>(u >> 8);
}

std::string boundedString(const uint8_t* p, size_t avail, size_t max) {
    size_t n = 0;
    while (n < avail && n < max && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

int ParseHwt(const uint8_t* data, size_t size, HwtSheet& out) {
    out = HwtSheet();
    if (size < 16 || u32(data) != kHwtMagic) return kHwtBadMagic;
    const size_t block = u32(data + 8), nameAt = u32(data + 12);
    if (nameAt < size) out.name = boundedString(data + nameAt, size - nameAt, 255);
    if (block > size || size - block < 0x10) return kHwtBadMagic;
    const int count = s16(data + block + 0x0E);
    if (count < 0 || (size - block - 0x10) / 32 < static_cast<size_t>(count)) return kHwtBadMagic;
    out.cells.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = data + block + 0x10 + 32 * static_cast<size_t>(i);
        HwtCell& cell = out.cells[static_cast<size_t>(i)];
        cell.name = boundedString(c, 16, kHwtCellNameMax);
        cell.left = s16(c + 0x10);
        cell.top = s16(c + 0x12);
        cell.right = s16(c + 0x14);
        cell.bottom = s16(c + 0x16);
        cell.originX = s16(c + 0x18);
        cell.originY = s16(c + 0x1A);
    }
    return kHwtRead;
}

int ReadHwtFile(const std::string& path, HwtSheet& out) {
    out = HwtSheet();
    std::ifstream in(path, std::ios::binary);
    if (!in) return kHwtCannotOpen;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseHwt(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> WriteHwt(const HwtSheet& sheet) {
    const size_t block = 0x10;
    const size_t count = sheet.cells.size() > 0x7FFF ? 0x7FFF : sheet.cells.size();
    const size_t nameAt = block + 0x10 + 32 * count;
    const std::string name = sheet.name.substr(0, 255);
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

