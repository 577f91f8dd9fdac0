// The layout compiler and dumper: every shipped layout reads back to the same
// bytes and holds the labels and names its screen looks up; broken sources
// are refused with the line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "arcade/frontend/layout/runtime/ly_main.h"
#include "tools/ldtc/ldt_source.h"

namespace {

// Returns no bytes for a file that cannot be opened, so callers have to check for an empty result.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One layout with what its screen asks for: file is the path below resource/arcade without ".ldt",
// labels are points on the timeline, and names are objects in the scene.
struct Shipped {
    const char* file;
    std::vector<std::string> labels;
    std::vector<std::string> names;
};

std::vector<Shipped> shipped()
{
    std::vector<Shipped> s;
    s.push_back({"corplogo/corplogo", {"SUCCESS"}, {}});
    s.push_back({"modeselect/modeselect",
                 {"SELECT_PRACTICE", "SELECT_NORMAL", "DECIDE_PRACTICE", "DECIDE_NORMAL", "END_PRACTICE", "END_NORMAL",
                  "START_CTRL_SEL", "START_FADE_END", "SELECT_2BTN", "SELECT_3BTN", "DECIDE_2BTN", "DECIDE_3BTN",
                  "END_2BTN", "END_3BTN"},
                 {"09_cursor_1_course", "09_cursor_1_type"}});
    // Ten groups with four suffixes each give 40 labels, and six more that do not follow the
    // pattern make 46. The entry is copied into the list only after it is complete.
    Shipped card{"card/card", {}, {"cursor", "NO_TEX_msg_pos"}};
    for (const char* g : {"SET_CARD", "ACCESS_CARD", "USE_CARD", "REISSUE_CARD", "REGISTER_CARD", "ERROR_CARD",
                          "SELECT_YES", "SELECT_NO", "NETWORK_ERROR", "CARD_MSG"})
        for (const char* k : {"_START", "_IN", "_OUT", "_END"}) card.labels.push_back(std::string(g) + k);
    for (const char* l : {"SELECT_TO_YES_START", "SELECT_TO_YES_END", "SELECT_TO_NO_START", "SELECT_TO_NO_END",
                          "CARD_BASE_OUT", "CARD_BASE_END"})
        card.labels.push_back(l);
    s.push_back(card);
    s.push_back({"gameover/gameover", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "GAMEOVER", "GAMEOVER_FADE_OUT"}, {}});
    Shipped rank{"ranking/online_ranking", {"SCENE_START", "SCENE_IN", "SCENE_READY", "SCENE_END"},
                 {"Rank_zenkoku", "Rank_zen_syuu", "Rank_zen_getu", "Rank_tenpo", "Rank_tenpo_syuu", "Rank_tenpo_getu"}};
    // Adds NO_TEX_SCORE_000 to NO_TEX_SCORE_009, one for each of the ten ranking rows.
    for (int i = 0; i < 10; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "NO_TEX_SCORE_%03d", i);
        rank.names.push_back(b);
    }
    s.push_back(rank);
    return s;
}

TEST(Ldtc, ShippedLayoutsDumpAndCompileToTheSameBytes)
{
    for (const Shipped& s : shipped()) {
        const std::string built = std::string(STRIVALON_BINARY_DIR) + "/game/resource/arcade/" + s.file + ".ldt";
        const auto bytes = readFile(built);
        ASSERT_FALSE(bytes.empty()) << built;
        ldt::Layout layout, again;
        std::string error;
        // The round trip goes from bytes to a layout, to text, to a second layout and back to
        // bytes. Equal bytes show that the text form loses nothing the file holds, and printing
        // the second layout must give the same text again.
        ASSERT_TRUE(ldt::decompile(bytes, layout, error)) << s.file << ": " << error;
        const std::string text = ldt::printText(layout);
        ASSERT_TRUE(ldt::parseText(text, again, error)) << error;
        std::vector<uint8_t> recompiled;
        ASSERT_TRUE(ldt::compile(again, recompiled, error)) << error;
        EXPECT_EQ(recompiled, bytes) << s.file;
        EXPECT_EQ(ldt::printText(again), text);

        // what the screen looks up
        ly::LYMAIN m;
        ly::lyMainCreate(&m);
        // Binds the original bytes, not the recompiled ones, so the lookups run on what the game
        // ships.
        ASSERT_TRUE(ly::lyMainBind(bytes.data(), bytes.size(), &m, nullptr, error)) << error;
        const int head = ly::lyMainGetSceneNode(&m, 0, 0);
        std::map<std::string, int32_t> frames;
        for (const std::string& l : s.labels) {
            // Starts below every valid frame, so a lookup that leaves it alone also fails the
            // range check. The upper limit is inclusive: a label may sit on the scene's length
            // itself.
            int32_t f = -1;
            EXPECT_TRUE(ly::lyMainLookupLabel(&m, head, l.c_str(), f)) << s.file << " lacks " << l;
            frames[l] = f;
            EXPECT_GE(f, 0);
            EXPECT_LE(f, m.file.scenes()[0].length) << l;
        }
        for (const std::string& n : s.names) {
            int scene, index;
            // Scene 0 is the expected answer, as the labels were looked up there too.
            ly::lyMainFindObject(&m, n.c_str(), scene, index);
            EXPECT_EQ(scene, 0) << s.file << " lacks " << n;
        }
        // The layout's rate must divide 60, the same rule the compiler enforces on sources with
        // "fps must divide 60".
        EXPECT_EQ(60 % ly::lyMainFrameRate(&m), 0);
        // two instances of the scene fit the pool (the card selector plays one beside the screen's)
        EXPECT_LE(2 * (int(m.file.nodes().size()) + 1), ly::kPoolItems) << s.file;
        // These sections must come in this order on the timeline. The labels compared here are all
        // listed in shipped(); a missing key would silently read as frame 0.
        if (std::string(s.file) == "modeselect/modeselect") {
            EXPECT_LT(frames["SELECT_NORMAL"], frames["SELECT_PRACTICE"]);
            EXPECT_LT(frames["SELECT_3BTN"], frames["SELECT_2BTN"]);
            EXPECT_LT(frames["START_CTRL_SEL"], frames["START_FADE_END"]);
        }
    }
}

TEST(Ldtc, BrokenSourcesAreRefusedWithTheReason)
{
    // Built by loops because they break limits by one: 16 nested groups where 15 are allowed, and
    // 9 textures where 8 are.
    std::string deep = "ldt version 7\nscene length 10 {\n";
    for (int i = 0; i < 16; ++i) deep += "node group {\n";
    for (int i = 0; i < 16; ++i) deep += "}\n";
    deep += "}\n";
    std::string many = "ldt version 7\n";
    for (int i = 0; i < 9; ++i) many += "texture \"t" + std::to_string(i) + ".png\"\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"ldt version 7\nscene {\n node untextured {\n wobble 3\n }\n}\n", "line 4: unknown statement wobble"},
        {"ldt version 7\nscene {\n node untextured {\n form rect\n corner 2 uv 0 0 0\n }\n}\n", "line 5: corner index"},
        {"texture \"open\n", "line 1: unterminated string"},
        {"ldt version 7\nscene {\n node untextured {\n", "missing }"},
        {"ldt version 7\nscene fps 7 {\n}\n", "fps must divide 60"},
        {deep, "nested deeper than 15"},
        {many, "more than 8 textures"},
        {"ldt version 7\nscene {\n node untextured {\n translate 40000 step 0 0\n }\n}\n", "outside -32768..32767"},
    };
    for (const auto& c : cases) {
        ldt::Layout layout;
        std::string error;
        std::vector<uint8_t> bytes;
        // Some faults show up in parsing and others only in compiling. The && stops at the first
        // failure, so error holds the reason of the step that refused.
        const bool ok = ldt::parseText(c.text, layout, error) && ldt::compile(layout, bytes, error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
