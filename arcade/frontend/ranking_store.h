// Local rankings: a top ten for each of the five difficulty levels and up to
// five 320 x 240 pictures of the ranked plays, kept in checksummed files in
// "d:/ranking/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRankingLevels = 5;
constexpr int kRankingEntries = 10;
constexpr int kPictureSlots = 5;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr size_t kPictureBytes = size_t(kPictureWidth) * kPictureHeight * 4;
constexpr size_t kRankingFileSize = 584;
constexpr size_t kPictureFileSize = 16 + kPictureBytes;
// A level's five pictures in one file: header, five slot flags, the pixels of
// the valid slots in slot order.
constexpr size_t kPictureSetHeaderSize = 16 + 4 * kPictureSlots;
constexpr size_t kPictureSetMaxSize = kPictureSetHeaderSize + kPictureSlots * kPictureBytes;

// In-memory records; the files are built and read field by field, so their
// natural layout is the stored one without packing.
struct LocalRankingEntry {
    char name[4];       // blank-padded, not terminated
    uint32_t rank;      // 1..10
    uint32_t score;     // 10 x whole score + min(continues, 9)
    uint32_t extra;
};
struct PictureSlot {
    uint32_t valid;
    char stem[32];      // zero-padded
};
struct PictureInfo {
    uint32_t slotSize;  // 36
    uint32_t hasPictures;
    PictureSlot slots[kPictureSlots];
};
static_assert(sizeof(LocalRankingEntry) == 16, "ranking entry");
static_assert(sizeof(PictureInfo) == 188, "picture info");

// Any level of 5 or more (and below 0) is level 2.
int RankingLevelIndex(int level);
// The default table (AAA 100000 .. JJJ 10000) and a level's picture info with
// its own stems, nothing valid.
void DefaultRankingTable(LocalRankingEntry out[kRankingEntries]);
PictureInfo DefaultPictureInfo(int level);
// "sv_ss_total_lv<L>_<slot>" of a level's picture slot.
std::string PictureStem(int level, int slot);
LocalRankingEntry MakeRankingEntry(const char* name, uint32_t score, uint32_t extra = 0);

// A ranking file's 584 bytes. The parser accepts only the exact layout: kind 1,
// 11 entries, the size, the checksum, ten "RANK" and one "SSINFO" inside the
// file, ranks 1..10 in order, slot size 36 and the level's own stems.
std::vector<uint8_t> BuildRankingFile(const LocalRankingEntry table[kRankingEntries], const PictureInfo& info);
bool ParseRankingFile(const uint8_t* data, size_t size, int level, LocalRankingEntry table[kRankingEntries],
                      PictureInfo& info);
// A picture file: 16-byte header and 320 x 240 RGBA (bottom row first).
std::vector<uint8_t> BuildPictureFile(const uint8_t* pixels);
bool ParsePictureFile(const uint8_t* data, size_t size, uint8_t* pixels);
// The picture set of a level (null pixels: the slot is not valid), and back:
// each slot's pixels, or empty for an invalid slot.
std::vector<uint8_t> BuildPictureSetFile(const std::vector<const uint8_t*>& pixels);
bool ParsePictureSetFile(const uint8_t* data, size_t size, std::vector<uint8_t> pixels[kPictureSlots]);

class RankingStore {
public:
    // Creates the folder "d:/ranking", then the store: defaults, the level
    // files read (a missing or damaged one is rewritten from the defaults),
    // the pictures of the current difficulty loaded.
    static RankingStore* Create();
    static void Destroy();
    static RankingStore* Instance();

    // The rank 1..10 the score reaches on the level's table, 0 when none.
    int FindRank(int level, uint32_t score) const;
    // Puts the entry at the first place whose score it equals or exceeds.
    void Insert(int level, const LocalRankingEntry& entry);
    void SetEntry(int level, int index, const LocalRankingEntry& entry, bool save);
    bool SaveLevel(int level);
    const LocalRankingEntry* Table(int level) const { return tables_[RankingLevelIndex(level)]; }
    const PictureInfo& Pictures(int level) const { return pictures_[RankingLevelIndex(level)]; }
    // The stored name of a level's ranking file ("<data>/ranking/sv_ranking_total_lv<L>0000.bin").
    static std::string RankingFileName(int level);
    // One file a slot, as earlier versions wrote them (read when there is no set).
    static std::string PictureFileName(int level, int slot);
    // The level's pictures as one set ("<data>/ranking/sv_ss_total_lv<L>_set0000.bin").
    static std::string PictureSetFileName(int level);

    // Pictures: only those of one level are held. Sets the level's slots from
    // up to five RGBA pictures (null: the slot stays invalid), marks the level
    // as having pictures and replaces the level's picture set as a whole.
    bool StorePictures(int level, const std::vector<const uint8_t*>& pixels);
    // The pixels of a valid slot of the held level, else null.
    const uint8_t* PicturePixels(int level, int slot) const;
    // Loads the level's pictures (defaults from "ranking/default" when it has none).
    bool LoadPictures(int level);

private:
    RankingStore();
    bool ReadLevel(int level);

    LocalRankingEntry tables_[kRankingLevels][kRankingEntries];
    bool pictureLoaded_[kRankingLevels] = {};
    PictureInfo pictures_[kRankingLevels];
    int heldLevel_ = -1;
    std::vector<uint8_t> pixels_[kPictureSlots];
};
