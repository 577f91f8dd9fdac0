// rankdump: prints a local ranking file ("sv_ranking_total_lv<L>NNNN.bin").
//   rankdump FILE [LEVEL]        LEVEL defaults to the digit after "lv" in the name
//   rankdump default LEVEL OUT   writes the default table of a level
//   rankdump picture PNG OUT     packs a 320 x 240 picture as a ranking picture file
// Exits 0 when the file is valid, 1 when it is refused, 2 on a usage error.
#include "arcade/frontend/ranking_store.h"
#include "vek/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool writeAll(const char* path, const std::vector<uint8_t>& f) {
    FILE* out = std::fopen(path, "wb");
    bool ok = out && std::fwrite(f.data(), 1, f.size(), out) == f.size();
    if (out) ok = (std::fclose(out) == 0) && ok;
    return ok;
}

// The pixels bottom row first, as the game reads them back from the screen.
int packPicture(const char* png, const char* out) {
    vek::Bitmap b;
    if (!b.load(png) || b.getWidth() != kPictureWidth || b.getHeight() != kPictureHeight) {
        std::fprintf(stderr, "rankdump: %s is no %dx%d picture\n", png, kPictureWidth, kPictureHeight);
        return 1;
    }
    std::vector<uint8_t> px(kPictureBytes);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const auto& c = b(x, kPictureHeight - 1 - y);
            uint8_t* d = &px[(size_t(y) * kPictureWidth + x) * 4];
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
        }
    return writeAll(out, BuildPictureFile(px.data())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "picture") == 0) return packPicture(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "default") == 0) {
        const int level = std::atoi(argv[2]);
        LocalRankingEntry table[kRankingEntries];
        DefaultRankingTable(table);
        return writeAll(argv[3], BuildRankingFile(table, DefaultPictureInfo(level))) ? 0 : 1;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: rankdump FILE [LEVEL]\n       rankdump default LEVEL OUT\n       rankdump picture PNG OUT\n");
        return 2;
    }
    const std::string path = argv[1];
    int level = 0;
    if (argc == 3) {
        level = std::atoi(argv[2]);
    } else {
        const size_t at = path.rfind("_lv");
        if (at != std::string::npos && at + 3 < path.size()) level = path[at + 3] - '0';
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "rankdump: cannot open %s\n", path.c_str());
        return 1;
    }
    const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    LocalRankingEntry table[kRankingEntries];
    PictureInfo info;
    const bool ok = ParseRankingFile(bytes, data.size(), RankingLevelIndex(level), table, info);
    std::printf("file %s\nsize %zu\nlevel %d\n", path.c_str(), data.size(), RankingLevelIndex(level));
    if (!ok) {
        std::printf("invalid\n");
        return 1;
    }
    std::printf("checksum ok\n");
    for (const LocalRankingEntry& e : table)
        std::printf("%2u %.4s %10u %u\n", e.rank, e.name, e.score, e.extra);
    std::printf("pictures %u\n", info.hasPictures);
    for (const PictureSlot& s : info.slots) std::printf("  %.32s %s\n", s.stem, s.valid ? "valid" : "-");
    return 0;
}
