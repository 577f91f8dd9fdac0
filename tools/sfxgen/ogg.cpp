/*
 * Walks an Ogg file in memory page by page, overwrites each page's serial number in place and then
 * recomputes its checksum, which covers the serial and so has to come second.
 */
#include "tools/sfxgen/sfxgen.h"

namespace sfxgen {
namespace {

std::uint32_t oggCrc(const unsigned char* p, std::size_t n) {
    static std::uint32_t table[256] = {};
    if (table[1] == 0)
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            table[i] = r;
        }
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ p[i]];
    return crc;
}

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// On false, the pages before the bad one have already been rewritten. An empty buffer also gives
// false.
bool fixOggSerial(std::vector<unsigned char>& b, std::uint32_t serial) {
    std::size_t pos = 0;
    while (pos < b.size()) {
        if (b.size() - pos < 27 || b[pos] != 'O' || b[pos + 1] != 'g' || b[pos + 2] != 'g' || b[pos + 3] != 'S')
            return false;
        std::size_t segs = b[pos + 26];
        if (b.size() - pos < 27 + segs) return false;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segs; ++i) body += b[pos + 27 + i];
        std::size_t len = 27 + segs + body;
        if (b.size() - pos < len) return false;
        put32(&b[pos + 14], serial);
        // The checksum is taken over the whole page with its own four bytes at zero, so they are
        // cleared before oggCrc reads them.
        put32(&b[pos + 22], 0);
        put32(&b[pos + 22], oggCrc(&b[pos], len));
        pos += len;
    }
    return !b.empty();
}

}  // namespace sfxgen
