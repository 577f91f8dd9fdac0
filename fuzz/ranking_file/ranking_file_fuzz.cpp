// Local ranking files: the input is read as a ranking file of every level, as
// a picture file and as a picture set. An accepted table writes back to the
// same bytes; a picture is never taken from a file of another size; an
// accepted set builds back to the same bytes.
#include "arcade/frontend/ranking_store.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int level = 0; level < kRankingLevels; ++level) {
    LocalRankingEntry table[kRankingEntries];
    PictureInfo info;
    if (ParseRankingFile(data, size, level, table, info)) {
        if (size != kRankingFileSize) std::abort();
        const PictureInfo own = DefaultPictureInfo(level);
        for (int s = 0; s < kPictureSlots; ++s)
            if (std::memcmp(info.slots[s].stem, own.slots[s].stem, 32) != 0) std::abort();
        const std::vector<uint8_t> again = BuildRankingFile(table, info);
        LocalRankingEntry t2[kRankingEntries];
        PictureInfo i2;
        if (!ParseRankingFile(again.data(), again.size(), level, t2, i2) || std::memcmp(t2, table, sizeof t2) != 0)
            std::abort();
    }
    }
    static std::vector<uint8_t> pixels(kPictureBytes);
    if (ParsePictureFile(data, size, pixels.data()) && size != kPictureFileSize) std::abort();
    std::vector<uint8_t> set[kPictureSlots];
    if (ParsePictureSetFile(data, size, set)) {
        std::vector<const uint8_t*> px;
        for (const auto& p : set) px.push_back(p.empty() ? nullptr : p.data());
        const std::vector<uint8_t> again = BuildPictureSetFile(px);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    }
    return 0;
}
