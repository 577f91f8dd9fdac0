/*
 * Exercises the local ranking tables and their pictures through real files in a temporary data
 * directory. The store is one shared instance, so Destroy followed by Create stands for a restart
 * that has only the files to go on. Tests change tables or pictures through the store, then check
 * the files directly with the parse functions or through a fresh instance. Others plant damaged or
 * older files before Create, and the last two kill the writing process repeatedly and check what
 * is left on disk.
 */
#include "arcade/frontend/ranking_store.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/datadir/datadir.h"
#include "tests/support/kill_rounds.h"

namespace {

// A file that can't be opened gives an empty vector, so the callers' size or parse checks fail
// instead of the read.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void writeFile(const std::string& path, const std::vector<uint8_t>& d) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}
// Takes exactly four characters without relying on a terminator; shorter names come back padded,
// "NEW" as "NEW ".
std::string name4(const LocalRankingEntry& e) { return std::string(e.name, 4); }

class RankingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/ranking_test_XXXXXX";
        dir = mkdtemp(t);
        // The directory must be set before a test calls Create, which reads and writes below it.
        platform::setDataDir(dir);
    }
    void TearDown() override {
        // The instance is dropped before its directory is deleted, so the next test can't inherit
        // its tables.
        RankingStore::Destroy();
        platform::setDataDir("");
        std::filesystem::remove_all(dir);
    }
    std::string file(int level) const {
        // The level digit is followed by a fixed "0000": level 1 gives
        // sv_ranking_total_lv10000.bin.
        return dir + "/ranking/sv_ranking_total_lv" + std::to_string(level) + "0000.bin";
    }
    std::string dir;
};

TEST_F(RankingStoreTest, CreateWritesTheDefaultFilesOfEveryLevel) {
    RankingStore* s = RankingStore::Create();
    ASSERT_TRUE(s);
    for (int l = 0; l < kRankingLevels; ++l) {
        const std::vector<uint8_t> f = readFile(file(l));
        ASSERT_EQ(f.size(), 584u) << l;
        LocalRankingEntry t[kRankingEntries];
        PictureInfo info;
        ASSERT_TRUE(ParseRankingFile(f.data(), f.size(), l, t, info));
        EXPECT_EQ(name4(t[0]), "AAA ");
        EXPECT_EQ(t[9].score, 10000u);
        EXPECT_EQ(t[9].rank, 10u);
        EXPECT_EQ(std::string(info.slots[4].stem), "sv_ss_total_lv" + std::to_string(l) + "_004");
    }
    EXPECT_EQ(RankingStore::RankingFileName(1), file(1));
}

TEST_F(RankingStoreTest, FindRankAndInsertTakeTheFirstPlaceTheScoreEqualsOrExceeds) {
    RankingStore* s = RankingStore::Create();
    // Places count from 1, and 0 means the score has no place. 90000 equals the second default
    // score and takes its place; 9999 is just under the last score, 10000.
    EXPECT_EQ(s->FindRank(1, 100001), 1);
    EXPECT_EQ(s->FindRank(1, 90000), 2);
    EXPECT_EQ(s->FindRank(1, 10000), 10);
    EXPECT_EQ(s->FindRank(1, 9999), 0);
    // The new entry ties with "BBB " and goes in front of it. Everything below moves down one and
    // is renumbered, so "III " goes from ninth to tenth and the former tenth drops out.
    s->Insert(1, MakeRankingEntry("NEW", 90000));
    const LocalRankingEntry* t = s->Table(1);
    EXPECT_EQ(name4(t[1]), "NEW ");
    EXPECT_EQ(t[1].rank, 2u);
    EXPECT_EQ(name4(t[2]), "BBB ");
    EXPECT_EQ(t[2].rank, 3u);
    EXPECT_EQ(name4(t[9]), "III ");
    EXPECT_EQ(t[9].rank, 10u);
    s->Insert(1, MakeRankingEntry("LOW", 5));
    EXPECT_EQ(name4(s->Table(1)[9]), "III ");
    // Other levels are untouched; out-of-range levels are level 2.
    EXPECT_EQ(name4(s->Table(0)[1]), "BBB ");
    s->Insert(7, MakeRankingEntry("SVN", 200000));
    EXPECT_EQ(name4(s->Table(2)[0]), "SVN ");
    EXPECT_EQ(s->Table(-1), s->Table(2));
    // SaveLevel maps level 7 in the same way, so the entry has to turn up in the file of level 2.
    ASSERT_TRUE(s->SaveLevel(7));
    std::vector<uint8_t> f = readFile(file(2));
    LocalRankingEntry t2[kRankingEntries];
    PictureInfo info;
    ASSERT_TRUE(ParseRankingFile(f.data(), f.size(), 2, t2, info));
    EXPECT_EQ(name4(t2[0]), "SVN ");
}

TEST_F(RankingStoreTest, AStoredTableSurvivesARestart) {
    // The final true has the entry written at once; no SaveLevel call comes before the restart.
    RankingStore::Create()->SetEntry(3, 4, MakeRankingEntry("XYZ", 65000, 7), true);
    RankingStore::Destroy();
    const LocalRankingEntry& e = RankingStore::Create()->Table(3)[4];
    EXPECT_EQ(name4(e), "XYZ ");
    EXPECT_EQ(e.score, 65000u);
    EXPECT_EQ(e.extra, 7u);
}

// Each damaged file is refused and rewritten from the defaults at the next start.
TEST_F(RankingStoreTest, DamagedFilesAreRewrittenFromTheDefaults) {
    // "OLD" marks the good file, so finding "AAA " on top later proves the defaults were put back.
    RankingStore::Create()->SetEntry(0, 0, MakeRankingEntry("OLD", 500000), true);
    RankingStore::Destroy();
    const std::vector<uint8_t> good = readFile(file(0));
    ASSERT_EQ(good.size(), 584u);

    auto withHeader = [](std::vector<uint8_t> f) {  // re-sums so only the layout is wrong
        // The Adler-32 covers everything after the 16-byte header and is stored low byte first in
        // bytes 4 to 7. Changes inside the header therefore never upset it, while a change further
        // on is caught by the sum unless it is computed again.
        const uLong a = adler32(adler32(0, nullptr, 0), f.data() + 16, static_cast<uInt>(f.size() - 16));
        for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(a >> (8 * i));
        return f;
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    std::vector<uint8_t> f = good;
    f.pop_back();
    cases.push_back({"583 bytes", f});
    f = good;
    f.push_back(0);
    cases.push_back({"585 bytes", f});
    f = good;
    // The sum is left as it was, so it alone has to reveal this single bit.
    f[300] ^= 0x01;
    cases.push_back({"flipped byte", f});
    f = good;
    // Byte 12 lies in the header, outside the sum, so no new sum is needed to reach the count
    // check.
    f[12] = 12;
    cases.push_back({"entry count 12", f});
    f = good;
    // The directory starts at byte 16 with 20 bytes a record, so this renames the eleventh record,
    // at 216.
    std::memcpy(&f[16 + 10 * 20], "RANK\0\0", 6);  // eleven RANK, no SSINFO
    cases.push_back({"eleven RANK", withHeader(f)});
    f = good;
    // Byte 16 of the fourth record, at 16 + 60 + 16 = 92, is the low byte of its offset; the pair
    // makes 0x0240 = 576.
    f[16 + 3 * 20 + 16] = 0x40;  // a RANK offset past the end
    f[16 + 3 * 20 + 17] = 0x02;
    cases.push_back({"offset outside", withHeader(f)});
    f = good;
    // With a matching sum, only a check of the stem's own characters can refuse this file.
    std::memcpy(&f[396 + 12], "../../etc/passwd", 16);
    cases.push_back({"picture stem", withHeader(f)});
    f = good;
    std::memset(&f[8], 0xFF, 4);
    cases.push_back({"size field", withHeader(f)});

    for (const auto& c : cases) {
        writeFile(file(0), c.second);
        RankingStore* s = RankingStore::Create();
        EXPECT_EQ(name4(s->Table(0)[0]), "AAA ") << c.first;
        // Read while the store is still alive: the rewrite happens in Create, not at shutdown.
        EXPECT_EQ(readFile(file(0)).size(), 584u) << c.first;
        RankingStore::Destroy();
        // Size alone would not show a flipped byte, so the file is parsed as well.
        const std::vector<uint8_t> now = readFile(file(0));
        LocalRankingEntry t[kRankingEntries];
        PictureInfo info;
        EXPECT_TRUE(ParseRankingFile(now.data(), now.size(), 0, t, info)) << c.first;
    }
    // The intact file still reads.
    writeFile(file(0), good);
    // Shows that the refusals above came from the edits and not from the file they started with.
    EXPECT_EQ(name4(RankingStore::Create()->Table(0)[0]), "OLD ");
}

TEST_F(RankingStoreTest, PicturesAreWrittenAndReadBackForTheCurrentLevel) {
    RankingStore* s = RankingStore::Create();
    std::vector<uint8_t> a(kPictureBytes, 0x11), b(kPictureBytes, 0x22);
    // A null pointer leaves its slot empty and takes no room in the set, hence the header plus two
    // pictures below.
    ASSERT_TRUE(s->StorePictures(1, {a.data(), nullptr, b.data()}));
    ASSERT_TRUE(s->SaveLevel(1));
    EXPECT_EQ(readFile(dir + "/ranking/sv_ss_total_lv1_set0000.bin").size(), kPictureSetHeaderSize + 2 * kPictureBytes);
    RankingStore::Destroy();
    s = RankingStore::Create();  // difficulty 1 by default
    const PictureInfo& info = s->Pictures(1);
    EXPECT_EQ(info.hasPictures, 1u);
    EXPECT_EQ(info.slots[0].valid, 1u);
    EXPECT_EQ(info.slots[1].valid, 0u);
    ASSERT_TRUE(s->PicturePixels(1, 2));
    EXPECT_EQ(s->PicturePixels(1, 2)[100], 0x22);
    // Both an empty slot and a level whose pictures aren't loaded give null.
    EXPECT_FALSE(s->PicturePixels(1, 1));
    EXPECT_FALSE(s->PicturePixels(0, 0));

    std::vector<uint8_t> pic = BuildPictureFile(a.data()), px(kPictureBytes);
    EXPECT_TRUE(ParsePictureFile(pic.data(), pic.size(), px.data()));
    pic[1000] ^= 4;
    EXPECT_FALSE(ParsePictureFile(pic.data(), pic.size(), px.data()));

    // A damaged set takes no slot at all.
    std::vector<uint8_t> set = readFile(dir + "/ranking/sv_ss_total_lv1_set0000.bin");
    // The last byte belongs to the last stored picture, yet slot 0 must be lost too.
    set[set.size() - 1] ^= 1;
    writeFile(dir + "/ranking/sv_ss_total_lv1_set0000.bin", set);
    RankingStore::Destroy();
    s = RankingStore::Create();
    for (int slot = 0; slot < kPictureSlots; ++slot) EXPECT_FALSE(s->PicturePixels(1, slot)) << slot;
}

// Pictures stored one file a slot (before the set) still read while the level
// has no set; the next store replaces them by a set.
TEST_F(RankingStoreTest, SingleFilePicturesStillReadUntilASetReplacesThem) {
    // This round only creates the ranking directory, since writeFile makes no directories.
    RankingStore::Create();
    RankingStore::Destroy();
    std::vector<uint8_t> a(kPictureBytes, 0x33);
    LocalRankingEntry t[kRankingEntries];
    DefaultRankingTable(t);
    PictureInfo info = DefaultPictureInfo(1);
    // The table file has to announce the picture in slot 3 as well; the picture file is written
    // separately below.
    info.hasPictures = 1;
    info.slots[3].valid = 1;
    writeFile(file(1), BuildRankingFile(t, info));
    const std::string single = dir + "/ranking/sv_ss_total_lv1_0030000";
    writeFile(single, BuildPictureFile(a.data()));
    RankingStore* s = RankingStore::Create();
    ASSERT_TRUE(s->PicturePixels(1, 3));
    EXPECT_EQ(s->PicturePixels(1, 3)[7], 0x33);
    EXPECT_FALSE(s->PicturePixels(1, 0));
    // Only slot 0 is passed, and the picture already loaded in slot 3 is not carried over into the
    // new set.
    ASSERT_TRUE(s->StorePictures(1, {a.data()}));
    EXPECT_FALSE(std::filesystem::exists(single));
    EXPECT_TRUE(s->PicturePixels(1, 0));
    EXPECT_FALSE(s->PicturePixels(1, 3));
}

// A kill -9 while the pictures are stored (and the table after them, as the
// ranking screen does) leaves every slot from one save.
TEST_F(RankingStoreTest, KilledPictureStoresLeaveEverySlotFromOneSave) {
    RankingStore::Create();
    std::vector<std::vector<uint8_t>> pictures(kPictureSlots, std::vector<uint8_t>(kPictureBytes));
    killrounds::Options o;
    o.rounds = 40;
    o.maxDelayMicros = 20000;
    // A kill can leave a half-written .part file behind, so those names are allowed next to the
    // finished ones.
    std::vector<std::string> allowed = {"sv_ss_total_lv1_set0000.bin", "sv_ss_total_lv1_set0000.bin.part",
                                        "sv_ranking_total_lv10000.bin.part"};
    for (int l = 0; l < kRankingLevels; ++l) allowed.push_back("sv_ranking_total_lv" + std::to_string(l) + "0000.bin");
    killrounds::run(
        dir + "/ranking", allowed,
        [&](int n) {
            std::vector<const uint8_t*> px;
            for (int slot = 0; slot < kPictureSlots; ++slot) {
                // Each picture carries the round number in its first four bytes and its slot in
                // the fifth, so mixed rounds and swapped slots both show.
                std::memcpy(pictures[slot].data(), &n, sizeof n);
                pictures[slot][4] = static_cast<uint8_t>(slot);
                px.push_back(pictures[slot].data());
            }
            RankingStore::Instance()->StorePictures(1, px);
            RankingStore::Instance()->SaveLevel(1);
        },
        [] {
            // What the next start shows: the save of every slot, -1 when they differ.
            RankingStore::Destroy();
            RankingStore* s = RankingStore::Create();
            // -2 means that no slot has been looked at yet. A missing picture counts as round 0,
            // so no pictures at all gives 0, while some missing beside others from round 5 gives
            // -1.
            int version = -2;
            for (int slot = 0; slot < kPictureSlots; ++slot) {
                const uint8_t* px = s->PicturePixels(1, slot);
                int n = 0;
                if (px) std::memcpy(&n, px, sizeof n);
                if (px && px[4] != slot) return -1;
                if (version != -2 && n != version) return -1;
                version = n;
            }
            return version;
        },
        o);
}

// A kill -9 while the table is written leaves the old or the new table.
TEST_F(RankingStoreTest, KilledWritesLeaveAWholeTable) {
    RankingStore::Create();
    killrounds::Options o;
    o.rounds = 120;
    killrounds::run(
        dir + "/ranking",
        {"sv_ranking_total_lv00000.bin", "sv_ranking_total_lv00000.bin.part", "sv_ranking_total_lv10000.bin",
         "sv_ranking_total_lv20000.bin", "sv_ranking_total_lv30000.bin", "sv_ranking_total_lv40000.bin"},
        [](int n) { RankingStore::Instance()->SetEntry(0, 0, MakeRankingEntry("KIL", 1000000 + n), true); },
        [&] {
            // Reads the file without the store, because Create would replace a damaged table by
            // the defaults and hide the damage.
            const std::vector<uint8_t> f = readFile(file(0));
            LocalRankingEntry t[kRankingEntries];
            PictureInfo info;
            if (!ParseRankingFile(f.data(), f.size(), 0, t, info)) return -1;
            // The score carries the round: 1000017 gives 17. The default top score is below
            // 1000000 and gives 0, the table from before any write.
            return t[0].score >= 1000000 ? static_cast<int>(t[0].score - 1000000) : 0;
        },
        o);
}

}  // namespace
