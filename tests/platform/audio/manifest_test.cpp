/*
 * Checks the text parser for sound bank manifests and the pitch map a cue can carry. One good
 * manifest serves as the base: it is parsed field by field, then extended by single bad lines that
 * must be refused with their line number. Further tests cover the arithmetic of the pitch map and
 * a manifest close to the size limit.
 */
#include "platform/audio/manifest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::audio;

namespace {
const char* kGood =
    "soundbank 1\n"
    "# comment\n"
    "category Global\n"
    "category Music parent=Global   # trailing comment\n"
    "category Se parent=Global\n"
    "music title.ogg file=bgm/title.ogg category=Music loopstart=100\n"
    "effect se031 file=se/se031.wav category=Se volume=0.5 loop=10,200 pitch=0.8,0.08,0.5,2.0 voices=8\n"
    "effect se001 file=se/se001.wav category=Se\n";
}

TEST(Manifest, ReadsCategoriesCuesAndTheirFields) {
    Manifest m;
    std::string err;
    ASSERT_TRUE(parseManifest(kGood, m, err)) << err;
    ASSERT_EQ(m.categories.size(), 3u);
    // Parents and cue categories are stored as indexes into categories in file order, with -1 for
    // no parent; Global is 0, Music 1 and Se 2.
    EXPECT_EQ(m.categories[0].parent, -1);
    EXPECT_EQ(m.categories[2].parent, 0);
    ASSERT_EQ(m.music.size(), 1u);
    EXPECT_EQ(m.music[0].loopStart, 100u);
    EXPECT_EQ(m.music[0].category, 1);
    ASSERT_EQ(m.effects.size(), 2u);
    const CueDecl& g = m.effects[0];
    EXPECT_EQ(g.file, "se/se031.wav");
    EXPECT_FLOAT_EQ(g.volume, 0.5f);
    EXPECT_EQ(g.loopStart, 10u);
    EXPECT_EQ(g.loopLength, 200u);
    EXPECT_EQ(g.voices, 8);
    EXPECT_TRUE(g.pitch.enabled);
    // A loop length of 0 stands for a cue without a loop.
    EXPECT_EQ(m.effects[1].loopLength, 0u);
    EXPECT_FALSE(m.effects[1].pitch.enabled);
}

TEST(Manifest, RejectsBadLinesNamingTheLine) {
    // Each entry breaks the good manifest in one way: paths that leave the bank or hold odd
    // characters, missing or unknown fields, values out of range, duplicates, undeclared names and
    // unknown keywords.
    struct Case { const char* line; } cases[] = {
        {"effect a file=../x.wav category=Se"},
        {"effect a file=/etc/passwd category=Se"},
        {"effect a file=se/./x.wav category=Se"},
        {"effect a file=se/x$(id).wav category=Se"},
        {"effect a file=x.wav category=Nope"},
        {"effect a file=x.wav"},
        {"effect a category=Se"},
        {"effect a file=x.wav category=Se volume=nan"},
        {"effect a file=x.wav category=Se volume=-1"},
        {"effect a file=x.wav category=Se voices=0"},
        {"effect a file=x.wav category=Se voices=99"},
        {"effect a file=x.wav category=Se loop=5"},
        {"effect a file=x.wav category=Se loop=-1,5"},
        {"effect a file=x.wav category=Se pitch=1,1,0,2"},
        {"effect a file=x.wav category=Se pitch=1,1,2,1"},
        {"effect a file=x.wav category=Se colour=red"},
        {"music a file=x.ogg category=Se loop=1,2"},
        {"effect se001 file=x.wav category=Se"},  // duplicate
        {"category Se"},                           // duplicate
        {"category X parent=Y"},
        {"sound a file=x.wav category=Se"},
        {"effect"},
    };
    for (const auto& c : cases) {
        Manifest m;
        std::string err;
        EXPECT_FALSE(parseManifest(std::string(kGood) + c.line + "\n", m, err)) << c.line;
        // The prefix is 8 characters long, and comparing from position 0 requires the message to
        // start with it.
        EXPECT_EQ(err.compare(0, 8, "line 9: "), 0) << c.line << " -> " << err;
    }
    Manifest m;
    std::string err;
    EXPECT_FALSE(parseManifest("", m, err));
    EXPECT_FALSE(parseManifest("soundbank 2\n", m, err));
    EXPECT_FALSE(parseManifest("category Global\n", m, err));
    // One byte over the limit; the text is a single long comment line.
    EXPECT_FALSE(parseManifest(std::string(kMaxManifestBytes + 1, '#'), m, err));
}

TEST(Manifest, PitchMapUsesTheMagnitudeAndClamps) {
    PitchMap p;
    EXPECT_FLOAT_EQ(p.rate(10.0f), 1.0f);  // no map: the cue's own rate
    p.enabled = true;
    p.base = 0.8f;
    p.slope = 0.1f;
    p.min = 0.5f;
    p.max = 2.0f;
    // The rate is base plus slope times the magnitude of the input: 0.8 + 0.1 * 5 = 1.3, the same
    // for -5. An input of 100 would give 10.8 and is held at the maximum of 2.0.
    EXPECT_FLOAT_EQ(p.rate(0.0f), 0.8f);
    EXPECT_FLOAT_EQ(p.rate(5.0f), 1.3f);
    EXPECT_FLOAT_EQ(p.rate(-5.0f), 1.3f);
    EXPECT_FLOAT_EQ(p.rate(100.0f), 2.0f);
    p.slope = -1.0f;
    // 0.8 - 1.0 * 3 = -2.2, raised to the minimum of 0.5.
    EXPECT_FLOAT_EQ(p.rate(3.0f), 0.5f);
    // NaN falls back to the neutral rate, although a map is enabled.
    EXPECT_FLOAT_EQ(p.rate(NAN), 1.0f);
}

// A manifest at the size limit, full of categories and cues: names and parents
// resolve across the whole file and the last line's duplicate is still found.
TEST(Manifest, FullSizeManifestResolvesEveryName) {
    std::string text = "soundbank 1\ncategory c0\n";
    const int kCategories = 20000;
    // Since i / 2 is below i, a parent is always declared before its child.
    for (int i = 1; i < kCategories; ++i)
        text += "category c" + std::to_string(i) + " parent=c" + std::to_string(i / 2) + "\n";
    int cues = 0;
    // The 200 bytes in reserve leave room for the last line and for the duplicate appended further
    // down, so that one fails as a duplicate and not for its size.
    for (; text.size() < kMaxManifestBytes - 200; ++cues)
        text += "effect e" + std::to_string(cues) + " file=a.wav category=c" + std::to_string(cues % kCategories) + "\n";
    Manifest m;
    std::string err;
    ASSERT_TRUE(parseManifest(text, m, err)) << err;
    ASSERT_EQ(m.categories.size(), static_cast<size_t>(kCategories));
    // Index and number agree, so c19999 must point to 9999.
    EXPECT_EQ(m.categories[kCategories - 1].parent, (kCategories - 1) / 2);
    EXPECT_EQ(m.effects.size(), static_cast<size_t>(cues));
    EXPECT_EQ(m.effects.back().category, (cues - 1) % kCategories);
    // Repeats the very first cue at the far end of the text.
    EXPECT_FALSE(parseManifest(text + "effect e0 file=a.wav category=c0\n", m, err));
    EXPECT_NE(err.find("duplicate cue e0"), std::string::npos) << err;
}
