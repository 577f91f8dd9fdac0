/*
 * Keeps the local ranking tables and their pictures, in memory and in checksummed files on the
 * data drive. Create fills the levels with defaults, reads each level's file over them, writes the
 * defaults where reading fails, and then loads pictures for the current difficulty. The Build and
 * Parse functions convert between memory and file bytes without touching the disk, and the store's
 * methods add file names and file access. Pixels are held for one level at a time, so LoadPictures
 * and StorePictures replace those of the level held before. Changes to a table or its picture
 * flags last beyond the process only once SaveLevel has run.
 */
#include "arcade/frontend/ranking_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/operator_settings.h"
#include "platform/datadir/atomic_file.h"
#include "platform/datadir/datadir.h"

namespace {

constexpr uint32_t kKindRanking = 1;
constexpr uint32_t kKindPicture = 0;
constexpr uint32_t kKindPictureSet = 2;
constexpr uint16_t kRankingCount = 11;
constexpr uint16_t kDataOffset = 16;
constexpr uint32_t kDirectoryEntry = 20;
// The ranking file is a 16-byte header, 11 directory entries of 20 bytes (16 + 220 = 236), the
// table rows of 16 bytes, and the picture information from 396 to the end.
constexpr uint32_t kTableOffset = kDataOffset + kRankingCount * kDirectoryEntry;  // 236
constexpr uint32_t kInfoOffset = kTableOffset + kRankingEntries * sizeof(LocalRankingEntry);  // 396
static_assert(kInfoOffset + sizeof(PictureInfo) == kRankingFileSize, "ranking file layout");

const char kRankingFolder[] = "d:/ranking/";
const char kDefaultPictures[] = "ranking/default";

RankingStore* g_store = nullptr;

uint32_t adler(const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), p, static_cast<uInt>(n)));
}

// Bytes are combined by hand so that files are little-endian on any machine. The top byte is
// widened first because shifting it by 24 as an int could overflow.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putHeader(uint8_t* p, uint32_t kind, uint32_t size, uint16_t count) {
    put32(p, kind);
    put32(p + 8, size);
    put16(p + 12, count);
    put16(p + 14, kDataOffset);
    // The checksum covers the bytes after the header, so the body must be complete before this is
    // called.
    put32(p + 4, adler(p + kDataOffset, size - kDataOffset));
}

// Kind, count, size and checksum of a file in memory.
bool checkHeader(const uint8_t* data, size_t size, uint32_t kind, uint16_t count) {
    if (size < kDataOffset) return false;
    // The file states where its data starts; the range check below must hold before that offset is
    // used for the checksum. The size must match exactly, so a cut or extended file is refused.
    const uint32_t off = get16(data + 14);
    return get32(data) == kind && get16(data + 12) == count && get32(data + 8) == size && off >= kDataOffset &&
           off <= size && adler(data + off, size - off) == get32(data + 4);
}

bool readWhole(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Stops a huge file from filling memory. Callers that pass the expected size plus one let
        // a file one byte too long through to here, and the parser's size check then refuses it.
        // On failure `out` may hold part of the file.
        if (out.size() + n > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Splits at the last dot because the number goes between stem and extension:
// "sv_ranking_total_lv2.bin" becomes "sv_ranking_total_lv2", the number, then ".bin". The search
// gives an existing file or else the first free name, so reading and saving use the same call.
std::string storedName(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string out;
    if (dot == std::string::npos)
        FindNumberedFile(name.c_str(), kRankingFolder, nullptr, out);
    else
        FindNumberedFile(name.substr(0, dot).c_str(), kRankingFolder, name.substr(dot + 1).c_str(), out);
    return out;
}

int currentDifficulty() {
    const OperatorSettings* s = GetOperatorSettings();
    // Without loaded settings this gives 1, the same as the record's built-in difficulty.
    return s ? s->difficulty : 1;
}

} // namespace

// Levels out of range count as 2, so the result can index the tables directly.
int RankingLevelIndex(int level) { return level >= 0 && level < kRankingLevels ? level : 2; }

// Level 1, slot 3 gives "sv_ss_total_lv1_003". The stem is both a file name and the text stored in
// the ranking file, so a change here makes existing ranking files fail ParseRankingFile.
std::string PictureStem(int level, int slot) {
    char s[32];
    std::snprintf(s, sizeof s, "sv_ss_total_lv%d_%03d", RankingLevelIndex(level), slot);
    return s;
}

LocalRankingEntry MakeRankingEntry(const char* name, uint32_t score, uint32_t extra) {
    LocalRankingEntry e;
    // Names are padded with spaces and not terminated: "AB" is stored as "AB" and two spaces, and
    // a longer name is cut. A null name gives all spaces.
    std::memset(e.name, ' ', sizeof e.name);
    for (size_t i = 0; i < sizeof e.name && name && name[i]; ++i) e.name[i] = name[i];
    e.rank = 0;
    e.score = score;
    e.extra = extra;
    return e;
}

void DefaultRankingTable(LocalRankingEntry out[kRankingEntries]) {
    for (int i = 0; i < kRankingEntries; ++i) {
        const char c = static_cast<char>('A' + i);
        const char name[4] = {c, c, c, 0};
        // Row 0 is AAA with 100000, row 1 is BBB with 90000, and so on; the falling order is what
        // FindRank relies on.
        out[i] = MakeRankingEntry(name, 100000u - 10000u * i);
        out[i].rank = i + 1;
    }
}

PictureInfo DefaultPictureInfo(int level) {
    PictureInfo info;
    // Clears the flags and also the bytes behind each stem, since ParseRankingFile compares all 32
    // of them.
    std::memset(&info, 0, sizeof info);
    // A slot takes 36 bytes in the file: a 4-byte flag and the 32-byte stem.
    info.slotSize = 36;
    for (int s = 0; s < kPictureSlots; ++s) {
        const std::string stem = PictureStem(level, s);
        std::memcpy(info.slots[s].stem, stem.data(), stem.size());
    }
    return info;
}

std::vector<uint8_t> BuildRankingFile(const LocalRankingEntry table[kRankingEntries], const PictureInfo& info) {
    std::vector<uint8_t> f(kRankingFileSize, 0);
    for (int i = 0; i < kRankingCount; ++i) {
        uint8_t* d = f.data() + kDataOffset + i * kDirectoryEntry;
        const bool rank = i < kRankingEntries;
        std::memcpy(d, rank ? "RANK" : "SSINFO", rank ? 4 : 6);
        // Row 3, for example, is at 236 + 3 * 16 = 284; the last directory entry points to the
        // picture information at 396.
        put32(d + 16, rank ? kTableOffset + i * uint32_t(sizeof(LocalRankingEntry)) : kInfoOffset);
    }
    for (int i = 0; i < kRankingEntries; ++i) {
        uint8_t* e = f.data() + kTableOffset + i * sizeof(LocalRankingEntry);
        std::memcpy(e, table[i].name, 4);
        put32(e + 4, table[i].rank);
        put32(e + 8, table[i].score);
        put32(e + 12, table[i].extra);
    }
    uint8_t* p = f.data() + kInfoOffset;
    put32(p, info.slotSize);
    put32(p + 4, info.hasPictures);
    for (int s = 0; s < kPictureSlots; ++s) {
        put32(p + 8 + s * 36, info.slots[s].valid);
        std::memcpy(p + 12 + s * 36, info.slots[s].stem, 32);
    }
    // Comes last because the checksum is taken over everything written above.
    putHeader(f.data(), kKindRanking, kRankingFileSize, kRankingCount);
    return f;
}

bool ParseRankingFile(const uint8_t* data, size_t size, int level, LocalRankingEntry table[kRankingEntries],
                      PictureInfo& info) {
    if (!checkHeader(data, size, kKindRanking, kRankingCount)) return false;
    const uint32_t dirStart = get16(data + 14);
    if (dirStart + uint64_t(kRankingCount) * kDirectoryEntry > size) return false;
    // Parsed into locals and copied out at the end, so a refused file leaves the caller's table
    // and picture information as they were.
    LocalRankingEntry t[kRankingEntries];
    PictureInfo in;
    int ranks = 0, infos = 0;
    for (int i = 0; i < kRankingCount; ++i) {
        const uint8_t* d = data + dirStart + i * kDirectoryEntry;
        char name[17] = {};
        // The stored name may use all 16 bytes; the 17th stays zero and ends the string.
        std::memcpy(name, d, 16);
        // Held in 64 bits so that adding a size cannot wrap: 0xFFFFFFF0 + 16 would become 0 in 32
        // bits and pass the range check.
        const uint64_t off = get32(d + 16);
        if (std::strcmp(name, "RANK") == 0) {
            if (ranks == kRankingEntries || off + sizeof(LocalRankingEntry) > size) return false;
            const uint8_t* e = data + off;
            // Rows are taken in directory order; the stored rank does not decide the position.
            LocalRankingEntry& r = t[ranks++];
            std::memcpy(r.name, e, 4);
            r.rank = get32(e + 4);
            r.score = get32(e + 8);
            r.extra = get32(e + 12);
        } else if (std::strcmp(name, "SSINFO") == 0) {
            if (infos == 1 || off + sizeof(PictureInfo) > size) return false;
            ++infos;
            const uint8_t* p = data + off;
            in.slotSize = get32(p);
            in.hasPictures = get32(p + 4);
            for (int s = 0; s < kPictureSlots; ++s) {
                in.slots[s].valid = get32(p + 8 + s * 36);
                std::memcpy(in.slots[s].stem, p + 12 + s * 36, 32);
            }
        }
    }
    // The directory holds 11 entries, so an unknown or repeated name leaves one of the required
    // ones short and the file is refused.
    if (ranks != kRankingEntries || infos != 1) return false;
    // Picture names are ours, never the file's.
    const PictureInfo own = DefaultPictureInfo(level);
    for (int s = 0; s < kPictureSlots; ++s)
        if (std::memcmp(in.slots[s].stem, own.slots[s].stem, 32) != 0) return false;
    std::memcpy(table, t, sizeof t);
    info = in;
    return true;
}

std::vector<uint8_t> BuildPictureFile(const uint8_t* pixels) {
    std::vector<uint8_t> f(kPictureFileSize, 0);
    std::memcpy(f.data() + kDataOffset, pixels, kPictureBytes);
    putHeader(f.data(), kKindPicture, kPictureFileSize, 1);
    return f;
}

bool ParsePictureFile(const uint8_t* data, size_t size, uint8_t* pixels) {
    // checkHeader runs first and ensures that the data offset is not beyond the size, so the
    // subtraction cannot wrap.
    if (!checkHeader(data, size, kKindPicture, 1) || size - get16(data + 14) != kPictureBytes) return false;
    std::memcpy(pixels, data + get16(data + 14), kPictureBytes);
    return true;
}

// Writes one flag per slot, then the pictures that are present, back to back. With slots 0 and 2
// given, the flags begin 1, 0, 1 and the second picture in the file belongs to slot 2. Null or
// absent pointers give flag 0 and take up no room.
std::vector<uint8_t> BuildPictureSetFile(const std::vector<const uint8_t*>& pixels) {
    std::vector<uint8_t> f(kPictureSetHeaderSize, 0);
    for (int s = 0; s < kPictureSlots; ++s) {
        const uint8_t* px = s < static_cast<int>(pixels.size()) ? pixels[s] : nullptr;
        if (!px) continue;
        put32(f.data() + kDataOffset + 4 * s, 1);
        f.insert(f.end(), px, px + kPictureBytes);
    }
    putHeader(f.data(), kKindPictureSet, static_cast<uint32_t>(f.size()), kPictureSlots);
    return f;
}

bool ParsePictureSetFile(const uint8_t* data, size_t size, std::vector<uint8_t> pixels[kPictureSlots]) {
    if (size < kPictureSetHeaderSize || !checkHeader(data, size, kKindPictureSet, kPictureSlots) ||
        get16(data + 14) != kDataOffset)
        return false;
    size_t valid = 0;
    for (int s = 0; s < kPictureSlots; ++s) {
        const uint32_t flag = get32(data + kDataOffset + 4 * s);
        // The flags are added up as a picture count, so other values would falsify the size check
        // below.
        if (flag > 1) return false;
        valid += flag;
    }
    // With the exact size confirmed, the copy loop cannot run past the end; the output vectors are
    // untouched until this point.
    if (size != kPictureSetHeaderSize + valid * kPictureBytes) return false;
    const uint8_t* p = data + kPictureSetHeaderSize;
    for (int s = 0; s < kPictureSlots; ++s) {
        pixels[s].clear();
        if (!get32(data + kDataOffset + 4 * s)) continue;
        pixels[s].assign(p, p + kPictureBytes);
        p += kPictureBytes;
    }
    return true;
}

// ---- the store ----

RankingStore::RankingStore() {
    // Defaults go in first, so a level whose file cannot be read still has a usable table.
    for (int l = 0; l < kRankingLevels; ++l) {
        DefaultRankingTable(tables_[l]);
        pictures_[l] = DefaultPictureInfo(l);
    }
}

// Returns the existing store if there is one, without reading the files again.
RankingStore* RankingStore::Create() {
    if (g_store) return g_store;
    mkdir(platform::mapDataPath("d:/ranking").c_str(), 0755);
    g_store = new RankingStore();
    // A missing or refused file is replaced by the defaults still in memory, as a failed parse
    // changes nothing.
    for (int l = 0; l < kRankingLevels; ++l)
        if (!g_store->ReadLevel(l)) g_store->SaveLevel(l);
    const int current = currentDifficulty();
    // The test for the current level comes first so that the others are not loaded: pixels_ has
    // room for one level, and a later load would push out the wanted one.
    for (int l = 0; l < kRankingLevels; ++l)
        g_store->pictureLoaded_[l] = l == current && g_store->LoadPictures(l);
    return g_store;
}

// Saves nothing, and pointers obtained from PicturePixels end with the store. A later Create
// builds a new one from the files.
void RankingStore::Destroy() {
    delete g_store;
    g_store = nullptr;
}

RankingStore* RankingStore::Instance() { return g_store; }

std::string RankingStore::RankingFileName(int level) {
    return storedName("sv_ranking_total_lv" + std::to_string(RankingLevelIndex(level)) + ".bin");
}

std::string RankingStore::PictureFileName(int level, int slot) { return storedName(PictureStem(level, slot)); }

std::string RankingStore::PictureSetFileName(int level) {
    return storedName("sv_ss_total_lv" + std::to_string(RankingLevelIndex(level)) + "_set.bin");
}

bool RankingStore::ReadLevel(int level) {
    const int l = RankingLevelIndex(level);
    std::vector<uint8_t> data;
    if (!readWhole(RankingFileName(l), data, kRankingFileSize + 1)) return false;
    return ParseRankingFile(data.data(), data.size(), l, tables_[l], pictures_[l]);
}

bool RankingStore::SaveLevel(int level) {
    const int l = RankingLevelIndex(level);
    const std::vector<uint8_t> f = BuildRankingFile(tables_[l], pictures_[l]);
    return platform::writeFileAtomic(RankingFileName(l), f.data(), f.size());
}

// Needs a table in falling order. A tie ranks above the older score: in the default table both
// 90000 and 95000 give rank 2. 0 means that the score is below all rows.
int RankingStore::FindRank(int level, uint32_t score) const {
    const LocalRankingEntry* t = Table(level);
    for (int i = 0; i < kRankingEntries; ++i)
        if (score >= t[i].score) return i + 1;
    return 0;
}

void RankingStore::Insert(int level, const LocalRankingEntry& entry) {
    LocalRankingEntry* t = tables_[RankingLevelIndex(level)];
    const int rank = FindRank(level, entry.score);
    if (rank == 0) return;
    // Works from the bottom up so that no row is overwritten before it has moved; the last row
    // drops out. For rank 3, index 2 moves to 3 and so on, then the entry goes to index 2. `entry`
    // must not refer to a row of this table, as the shift would change it.
    for (int i = kRankingEntries - 1; i >= rank; --i) {
        t[i] = t[i - 1];
        t[i].rank = i + 1;
    }
    t[rank - 1] = entry;
    t[rank - 1].rank = rank;
}

// Overwrites the row as it stands, without sorting or renumbering, so the caller must keep the
// falling order that FindRank needs.
void RankingStore::SetEntry(int level, int index, const LocalRankingEntry& entry, bool save) {
    if (index < 0 || index >= kRankingEntries) return;
    tables_[RankingLevelIndex(level)][index] = entry;
    if (save) SaveLevel(level);
}

bool RankingStore::LoadPictures(int level) {
    const int l = RankingLevelIndex(level);
    PictureInfo& info = pictures_[l];
    // The old pixels go at once, so even a failed load leaves the previous level's pictures
    // unavailable.
    heldLevel_ = l;
    for (auto& px : pixels_) px.clear();
    std::vector<uint8_t> data;
    const std::string set = PictureSetFileName(l);
    struct stat st;
    if (info.hasPictures && lstat(set.c_str(), &st) == 0) {
        // The set is whole or not taken at all.
        if (!readWhole(set, data, kPictureSetMaxSize) || !ParsePictureSetFile(data.data(), data.size(), pixels_))
            for (auto& px : pixels_) px.clear();
    } else {
        // Defaults, or the one-file-a-slot pictures of earlier versions.
        for (int s = 0; s < kPictureSlots; ++s) {
            std::string path;
            // A level that has had no pictures stored uses the default folder, whose path is not
            // mapped to the data drive. Otherwise a slot without its flag keeps an empty path and
            // stays empty.
            if (!info.hasPictures)
                path = std::string(kDefaultPictures) + "/" + PictureStem(l, s);
            else if (info.slots[s].valid)
                path = PictureFileName(l, s);
            std::vector<uint8_t> px(kPictureBytes);
            if (!path.empty() && readWhole(path, data, kPictureFileSize + 1) &&
                ParsePictureFile(data.data(), data.size(), px.data()))
                pixels_[s] = std::move(px);
        }
    }
    bool any = false;
    for (int s = 0; s < kPictureSlots; ++s) {
        // The flags now follow what was really loaded, so a slot whose file was missing or refused
        // is not offered by PicturePixels. This changes memory only, until SaveLevel.
        info.slots[s].valid = pixels_[s].empty() ? 0 : 1;
        any = any || info.slots[s].valid;
    }
    return any;
}

// Takes copies of the given pictures, so the caller's buffers may go afterwards. They must not
// come from PicturePixels, because the held pixels are cleared before copying. The ranking file
// learns of the pictures only through SaveLevel.
bool RankingStore::StorePictures(int level, const std::vector<const uint8_t*>& pixels) {
    const int l = RankingLevelIndex(level);
    PictureInfo& info = pictures_[l];
    heldLevel_ = l;
    std::vector<const uint8_t*> valid(kPictureSlots, nullptr);
    for (int s = 0; s < kPictureSlots; ++s) {
        info.slots[s].valid = 0;
        pixels_[s].clear();
        if (s >= static_cast<int>(pixels.size()) || !pixels[s]) continue;
        pixels_[s].assign(pixels[s], pixels[s] + kPictureBytes);
        info.slots[s].valid = 1;
        // Points to the store's own copy, which stays unchanged until the file has been built.
        valid[s] = pixels_[s].data();
    }
    info.hasPictures = 1;
    pictureLoaded_[l] = true;
    const std::vector<uint8_t> f = BuildPictureSetFile(valid);
    // On a failed write the new pictures remain usable in memory, and the single files are kept
    // because their removal comes after this.
    if (!platform::writeFileAtomic(PictureSetFileName(l), f.data(), f.size())) return false;
    // The set replaces the level's single files.
    for (int s = 0; s < kPictureSlots; ++s) std::remove(PictureFileName(l, s).c_str());
    return true;
}

// Gives null for a level whose pixels are not the ones held, even if its flags are set. The
// pointer holds until the next LoadPictures, StorePictures or Destroy.
const uint8_t* RankingStore::PicturePixels(int level, int slot) const {
    const int l = RankingLevelIndex(level);
    if (l != heldLevel_ || slot < 0 || slot >= kPictureSlots || !pictures_[l].slots[slot].valid ||
        pixels_[slot].size() != kPictureBytes)
        return nullptr;
    return pixels_[slot].data();
}
