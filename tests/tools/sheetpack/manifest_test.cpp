/*
 * Feeds manifest texts to the parser and checks the entries or the error it returns. One half
 * covers what a valid manifest expands to, the other what is refused and how the message points at
 * the faulty line.
 */
#include <gtest/gtest.h>

#include "tools/sheetpack/manifest.h"

using sheetpack::Entry;
using sheetpack::parseManifest;

TEST(SheetManifest, RangesTextsAndPictures) {
    std::vector<Entry> e;
    std::string error;
    ASSERT_TRUE(parseManifest("# comment\n"
                              "cell 02_Howto_{01..03} 300x40 text=\"STEP $\" origin=2,3\n"
                              "cell 08_Alphabet_{x..z} 28x36 style=glyph   # trailing comment\n"
                              "cell num_{8..10} 16x28\n"
                              "cell msg_offline 300x28\n",
                              e, error))
        << error;
    // The ranges expand in place and in order: three, three and three entries, then the single
    // cell, so indexes 0-2, 3-5, 6-8 and 9 belong to the four lines.
    ASSERT_EQ(10u, e.size());
    EXPECT_EQ("02_Howto_01", e[0].name);
    // The $ in a text takes the range value as it is written in the name, with its leading zero.
    EXPECT_EQ("STEP 01", e[0].get("text"));
    EXPECT_EQ("2,3", e[0].get("origin"));
    EXPECT_EQ("02_Howto_03", e[2].name);
    EXPECT_EQ("08_Alphabet_z", e[5].name);
    EXPECT_EQ("08_Alphabet_z", e[5].get("text")); // the name when no text is given
    EXPECT_EQ("glyph", e[5].get("style"));
    // A range without leading zeros may grow a digit: 8, 9, 10.
    EXPECT_EQ("num_10", e[8].name);
    EXPECT_EQ(300, e[9].width);
    EXPECT_EQ(28, e[9].height);

    std::vector<Entry> p;
    ASSERT_TRUE(parseManifest("picture 1024x512 area=192,16,640,480 text=\"ENDING 1\"\n"
                              "draw disc at=10,20 r=5 color=1,0,0\n",
                              p, error))
        << error;
    ASSERT_EQ(2u, p.size());
    EXPECT_TRUE(p[0].picture);
    EXPECT_EQ("ENDING 1", p[0].get("text"));
    EXPECT_TRUE(p[1].draw);
    // For a draw line the name holds the shape, and its values are read by key like those of a
    // cell.
    EXPECT_EQ("disc", p[1].name);
    EXPECT_EQ("10,20", p[1].get("at"));
}

TEST(SheetManifest, FaultsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"cell 0123456789abcdef 10x10\n", "longer than 15"},
        {"cell a 10x10\ncell b 1x1\ncell a 2x2\n", "line 3: cell \"a\" repeated"},
        {"cell n_{1..12} 1x1\ncell n_12 1x1\n", "line 2"},
        {"cell a 10\n", "bad size"},
        {"cell a 0x4\n", "bad size"},
        {"cell a 10x10 text=\"open\n", "unclosed quote"},
        {"cell a 10x10 bare\n", "key=value"},
        {"cell a_{1..} 1x1\n", "bad range"},
        {"sprite a 1x1\n", "line 1: expected"},
        {"draw disc at=1,1 r=1\n", "line 1: a shape is drawn on a picture"},
        {"picture 64x64\ndraw blob at=1,1\n", "line 2: no shape \"blob\""},
        {"picture 64x64\ndraw\n", "line 2: no shape"},
        {"picture 64x64\ndraw rect at=1,1 5,5\n", "line 2: expected key=value"},
    };
    for (const auto& c : cases) {
        std::vector<Entry> e;
        std::string error;
        EXPECT_FALSE(parseManifest(c.text, e, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.text << " -> " << error;
    }
}
