/*
 * Covers the sprite sheets without an OpenGL window: the binary cell table, the lookup of cells by
 * name, the quad computed for a cell, and the sheets built for the game. The first tests write a
 * small table with WriteHwt and parse it back, whole or damaged. The lookup tests put the same
 * cells straight into an ArcadeTexture, where a name becomes an index and ResolveSpriteCell turns
 * the index into a cell or null. The remaining ones read the built files or compare the name
 * tables with what the drawing code relies on, so they need the game directory to exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "arcade/frontend/sprites/arcade_texture.h"
#include "vek/bitmap.h"

namespace {

// The cells differ on purpose: "first" has no origin offset, "Digit" has one and a capital letter
// for the case rule, and "neg" has negative values that would be damaged by unsigned storage.
HwtSheet sampleSheet() {
    HwtSheet s;
    s.name = "sample";
    s.cells = {{"first", 0, 0, 32, 16, 0, 0}, {"Digit", 32, 0, 48, 24, 8, 8}, {"neg", -3, -4, 300, 200, -7, 5}};
    return s;
}

// Fills a sheet from memory and marks it as read, so no file or picture is needed.
ArcadeTexture& loaded(ArcadeTexture& t, const HwtSheet& s) {
    t.SetCells(s, kHwtRead);
    return t;
}

} // namespace

TEST(HwtFile, RoundTripKeepsCellsInOrderWithSignedValues) {
    const HwtSheet in = sampleSheet();
    const std::vector<uint8_t> bytes = WriteHwt(in);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "\x57\x47\x45\x54", 4));
    HwtSheet out;
    ASSERT_EQ(kHwtRead, ParseHwt(bytes.data(), bytes.size(), out));
    EXPECT_EQ("sample", out.name);
    ASSERT_EQ(3u, out.cells.size());
    for (size_t i = 0; i < 3; ++i) {
        const HwtCell &a = in.cells[i], &b = out.cells[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(std::vector<int>({a.left, a.top, a.right, a.bottom, a.originX, a.originY}),
                  std::vector<int>({b.left, b.top, b.right, b.bottom, b.originX, b.originY}));
    }
}

TEST(HwtFile, BrokenTablesGiveNoCellsAndSayWhy) {
    const std::vector<uint8_t> good = WriteHwt(sampleSheet());
    const size_t nameAt = good.size() - 7; // "sample" and its NUL end the file
    // One way to damage the good table. The bytes at 0x10 + 0x0E and 0x10 + 0x0F belong to the
    // cell count, those at 8 and 9 to the offset of the cell block, and the one at 12 to the
    // offset of the sheet name. In the last case that offset equals the file's size, the first
    // position past the end.
    struct Case {
        const char* why;
        // Pairs of file offset and new byte value.
        std::vector<std::pair<size_t, uint8_t>> patch;
        // Number of bytes dropped from the end, after patching.
        size_t cut;
    } cases[] = {
        {"wrong magic", {{0, 0x56}}, 0},
        {"cell count past the end", {{0x10 + 0x0E, 0x40}}, 0},
        {"cell block past the end", {{8, 0xF0}, {9, 0xFF}}, 0},
        {"cell count past the end", {{0x10 + 0x0F, 0x80}}, 0}, // negative
        {"sheet name runs past the end", {{12, 0xF0}}, 0},
        {"sheet name runs past the end", {}, 1},               // its NUL cut off
        {"sheet name runs past the end", {{12, uint8_t(nameAt + 7)}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        for (const auto& p : c.patch) bytes[p.first] = p.second;
        bytes.resize(bytes.size() - c.cut);
        HwtSheet out;
        std::string why;
        // The same code stands for all these kinds of damage, even with a correct magic, so the
        // message is what tells them apart.
        EXPECT_EQ(kHwtBadMagic, ParseHwt(bytes.data(), bytes.size(), out, &why)) << c.why;
        EXPECT_NE(std::string::npos, why.find(c.why)) << why;
        EXPECT_TRUE(out.cells.empty());
        EXPECT_TRUE(out.name.empty());
    }
    HwtSheet out;
    EXPECT_EQ(kHwtCannotOpen, ReadHwtFile("/nonexistent/sheet.hwt", out));
}

TEST(HwtFile, CellNamesHoldFifteenCharacters) {
    HwtSheet s;
    s.cells = {{"0123456789abcde", 0, 0, 1, 1, 0, 0}};
    const std::vector<uint8_t> bytes = WriteHwt(s);
    HwtSheet out;
    ASSERT_EQ(kHwtRead, ParseHwt(bytes.data(), bytes.size(), out));
    EXPECT_EQ("0123456789abcde", out.cells[0].name);
    // A stored name without its NUL would be read as another name: refused.
    std::vector<uint8_t> raw = bytes;
    // The first cell's name field is 16 bytes at 0x20; filling it entirely overwrites the NUL that
    // follows the 15 characters.
    std::memset(&raw[0x20], 'n', 16);
    std::string why;
    EXPECT_EQ(kHwtBadMagic, ParseHwt(raw.data(), raw.size(), out, &why));
    EXPECT_EQ("cell 0 has a name of more than 15 characters", why);
    EXPECT_TRUE(out.cells.empty());
}

TEST(SpriteCells, LookupRules) {
    ArcadeTexture sheet;
    loaded(sheet, sampleSheet());
    EXPECT_EQ(1, FindSpriteCell("Digit", &sheet));
    EXPECT_EQ(-1, FindSpriteCell("digit", &sheet)); // case-sensitive
    EXPECT_EQ(-1, FindSpriteCell("absent", &sheet));
    // A null name means cell 0, whereas an unknown name gives -1.
    EXPECT_EQ(0, FindSpriteCell(nullptr, &sheet));
    ArcadeTexture empty;
    EXPECT_EQ(-1, FindSpriteCell("first", &empty));

    EXPECT_EQ(&sheet.Cell(0), ResolveSpriteCell(&sheet, -1)); // absent draws cell 0
    EXPECT_EQ(&sheet.Cell(2), ResolveSpriteCell(&sheet, 7));  // past the end draws the last
    EXPECT_EQ(nullptr, ResolveSpriteCell(&empty, 0));

    // The second member is the slot to fill, not the cell index, and a null name ends the list.
    const SpriteCellName list[] = {{"neg", 0}, {"missing", 1}, {"Digit", 3}, {nullptr, 0}};
    const ArcadeCell* slots[4] = {};
    BindSpriteCells(list, slots, &sheet);
    EXPECT_EQ(&sheet.Cell(2), slots[0]);
    EXPECT_EQ(&sheet.Cell(0), slots[1]);
    // No list entry names slot 2, so it keeps its initial null.
    EXPECT_EQ(nullptr, slots[2]);
    EXPECT_EQ(&sheet.Cell(1), slots[3]);
    BindSpriteCells(list, slots, nullptr);
    // A null sheet clears the listed slots, so pointers into the earlier sheet do not linger.
    EXPECT_EQ(nullptr, slots[0]);
    EXPECT_EQ(nullptr, slots[3]);
}

TEST(SpriteCells, QuadSubtractsTheOriginAndMapsThePicture) {
    ArcadeTexture sheet;
    loaded(sheet, sampleSheet());
    const ArcadeCell& c = sheet.Cell(1); // 16 x 24, origin (8, 8)
    const SpriteQuad q = MakeSpriteQuad(c, 64, 32, 100, 100, c.width(), c.height());
    // Corners run top left, top right, bottom right, bottom left. The position less the origin is
    // 100 - 8 = 92; adding 16 and 24 gives 108 and 116. In the 64 x 32 picture the cell's edges
    // become u 32 / 64 = 0.5 and 48 / 64 = 0.75, and v 24 / 32 = 0.75.
    EXPECT_FLOAT_EQ(92, q.corner[0].x);
    EXPECT_FLOAT_EQ(92, q.corner[0].y);
    EXPECT_FLOAT_EQ(108, q.corner[2].x);
    EXPECT_FLOAT_EQ(116, q.corner[2].y);
    EXPECT_FLOAT_EQ(92, q.corner[3].x);
    EXPECT_FLOAT_EQ(116, q.corner[3].y);
    EXPECT_FLOAT_EQ(0.5f, q.corner[0].u);
    EXPECT_FLOAT_EQ(0.75f, q.corner[1].u);
    EXPECT_FLOAT_EQ(0.75f, q.corner[2].v);
    // Without a picture the coordinates stay finite.
    const SpriteQuad none = MakeSpriteQuad(c, 0, 0, 0, 0, 1, 1);
    // With picture size 0 the right edge stays at its pixel value 48 instead of being divided by
    // zero.
    EXPECT_FLOAT_EQ(48, none.corner[1].u);
}

TEST(SpriteCells, RightAlignedTextEndsAt624) {
    // Each character takes 18 units, so five start at 624 - 5 * 18 = 534.
    EXPECT_FLOAT_EQ(534, CellTextStartX(5));
    EXPECT_FLOAT_EQ(606, CellTextStartX(1));
    EXPECT_FLOAT_EQ(624, CellTextStartX(0));
}

TEST(SheetMap, LoadsTheBuiltSheetsInListOrderKeepingTheFirst) {
    ArcadeTextureMap map;
    auto first = std::make_unique<ArcadeTexture>();
    // The map takes ownership below, but the object does not move, so this pointer can later show
    // whether loading replaced the sheet.
    ArcadeTexture* kept = first.get();
    map.emplace("01_title", std::move(first));
    LoadArcadeTextures(map, std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir);
    // The total includes the sheet put in beforehand, which loading must not duplicate.
    EXPECT_EQ(20u, map.size());
    EXPECT_EQ(kept, FindArcadeTexture(map, "01_title"));
    ArcadeTexture* rank = FindArcadeTexture(map, "03_08_rank_name");
    EXPECT_EQ(kHwtRead, rank->Result());
    EXPECT_EQ(171, rank->CellCount());
    EXPECT_GE(FindSpriteCell("08_TimeNUM_9", rank), 0);
    // Sheet names match exactly; an unknown one gives the empty default sheet.
    ArcadeTexture* unknown = FindArcadeTexture(map, "03_08_RANK_NAME");
    EXPECT_EQ(0, unknown->CellCount());
    EXPECT_EQ(kHwtNotRead, unknown->Result());
    // The lookup gives -1, which normally falls back to cell 0, but a sheet without cells has none
    // to offer and the result is null.
    EXPECT_EQ(nullptr, ResolveSpriteCell(unknown, FindSpriteCell("08_cursor", unknown)));
}

// The name entry's end mark (80 after the entry at 64, 0.8 wide) ends before
// the score's first digit at 174; the timer's digits at 240 lie past the
// caption "ENTER YOUR NAME".
TEST(SheetMap, NameEntryCellsLeaveRoomForTheScoreAndTheTimer) {
    ArcadeTextureMap map;
    LoadArcadeTextures(map, std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir);
    ArcadeTexture* rank = FindArcadeTexture(map, "03_08_rank_name");
    const ArcadeCell* end = ResolveSpriteCell(rank, FindSpriteCell("08_End", rank));
    const ArcadeCell* caption = ResolveSpriteCell(rank, FindSpriteCell("08_Strings_01", rank));
    ASSERT_NE(end, nullptr);
    ASSERT_NE(caption, nullptr);
    // This leaves 174 - 144 = 30 units, so the end mark may be at most 37 pixels wide (0.8 * 37 =
    // 29.6).
    EXPECT_LE(64.0f + 80.0f + 0.8f * static_cast<float>(end->width()), 174.0f);
    EXPECT_LE(caption->width(), 240);
}

TEST(SheetMap, MissingFilesLeaveSheetsWithoutCells) {
    ArcadeTextureMap map;
    LoadArcadeTextures(map, "/nonexistent/");
    // Sheets are entered even when their files cannot be opened, so a lookup still finds an object
    // that carries the failure code.
    EXPECT_EQ(20u, map.size());
    EXPECT_EQ(kHwtCannotOpen, FindArcadeTexture(map, "card_infos")->Result());
    EXPECT_EQ(0, FindArcadeTexture(map, "card_infos")->CellCount());
}

TEST(SheetNames, TablesAreContiguousAndShort) {
    const SpriteCellName* tables[] = {kTitleCells,  kInfoCells,       kGameEndCells,        kRankNameCells,
                                      kPlayPartCells, kWarningCells,  kResultCells,         kAllClearCells,
                                      kCardCells,   kHowToPlayCells, kHowToPlay2Cells,     kTitleNamedCells,
                                      kHowToPlayNamedCells, kGameOverNamedCells};
    for (const SpriteCellName* t : tables) {
        std::set<std::string> names;
        int n = 0;
        for (; t[n].name; ++n) {
            // The slot must equal the row, so that binding a table fills its slots without gaps.
            EXPECT_EQ(n, t[n].slot) << t[n].name;
            EXPECT_LE(std::strlen(t[n].name), kHwtCellNameMax) << t[n].name;
            // insert reports false for a name already seen, which catches duplicates within a
            // table.
            EXPECT_TRUE(names.insert(t[n].name).second) << t[n].name;
        }
    }
    // The same number as the cells counted in the built sheet of that name above.
    EXPECT_EQ(171u, RequiredSpriteCells("03_08_rank_name").size());
    EXPECT_EQ(17u, RequiredSpriteCells("01_title").size());
    EXPECT_TRUE(RequiredSpriteCells("ED_SC_01").empty());
    EXPECT_TRUE(RequiredSpriteCells("nonexistent").empty());
}

// The coin overlay draws "INSERT COIN" at x 324 and "PRESS START" at x 300:
// the ink of either is centred on the screen's middle, x 400.
TEST(TitleSheet, CentreMessagesSitOnTheMiddle) {
    const std::string base = std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir + "01_title";
    HwtSheet table;
    ASSERT_EQ(kHwtRead, ReadHwtFile(base + ".hwt", table));
    vek::Bitmap png;
    ASSERT_TRUE(png.load(base + ".png"));
    const struct {
        const char* cell;
        int x;
    } messages[] = {{"01_string_01", 324}, {"01_string_02", 300}};
    for (const auto& m : messages) {
        SCOPED_TRACE(m.cell);
        const auto c = std::find_if(table.cells.begin(), table.cells.end(), [&](const HwtCell& h) { return h.name == m.cell; });
        ASSERT_NE(table.cells.end(), c);
        int first = -1, last = -1;
        for (int x = c->left; x < c->right; ++x)
            for (int y = c->top; y < c->bottom; ++y)
                if (png(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).a > 128) {
                    // One opaque enough pixel marks the column as ink, and the break moves on to
                    // the next column; first and last end up as the outermost ink columns.
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0) << "no ink";
        // Picture column p lands at x - originX - left + p. The + 1 counts the last column's full
        // width: ink in columns 10 to 13 spans 10 to 14 and has its middle at 12.
        const float middle = static_cast<float>(m.x - c->originX - c->left) + static_cast<float>(first + last + 1) / 2;
        EXPECT_NEAR(400.0f, middle, 3.0f);
    }
}
