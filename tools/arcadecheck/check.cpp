/*
 * Checks an installed game directory, and the sheet source texts, for data the arcade frontend
 * needs. Each check appends what it finds to a shared report and goes on where it can, so one run
 * lists many problems instead of stopping at the first. The report also counts what was examined,
 * which separates a check that found nothing wrong from one that was skipped. Layout and replay
 * parsing is passed in by the caller, and those checks do nothing without it.
 */
#include "tools/arcadecheck/check.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "arcade/frontend/font/jf_font.h"
#include "arcade/frontend/sprites/hwt_file.h"
#include "arcade/frontend/sprites/sheet_names.h"

namespace arcadecheck {

namespace {

// Replaces the old content of out. An empty file is a success with no bytes; if the file cannot be
// opened, out is left as it was.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Only the first byte needs the cast: shifted by 24 it could reach the sign bit of an int, while
// the others fit. The bytes 00 00 01 00 give 256.
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Width and height from a PNG's header; false when it is no PNG.
bool pngSize(const std::string& path, int& w, int& h) {
    std::vector<uint8_t> d;
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the 8-byte signature, the first chunk's 4-byte length and 4-byte type, then
    // width at 16 and height at 20. On failure w and h are not touched.
    if (!readFile(path, d) || d.size() < 24 || !std::equal(sig, sig + 8, d.begin())) return false;
    w = static_cast<int>(be32(&d[16]));
    h = static_cast<int>(be32(&d[20]));
    return true;
}

} // namespace

void checkSheets(const std::string& gameDir, Report& report, RequiredCells required) {
    for (const char* sheet : kArcadeSheetNames) {
        const std::string base = std::string(kArcadeTextureDir) + sheet;
        HwtSheet table;
        std::string why;
        const int result = ReadHwtFile(gameDir + "/" + base + ".hwt", table, &why);
        ++report.sheets;
        if (result == kHwtCannotOpen) report.problems.push_back({base + ".hwt", "cannot be read"});
        else if (result != kHwtRead) report.problems.push_back({base + ".hwt", why});
        // The picture is examined even when the cell table was bad. A width left at 0 marks it as
        // unreadable and turns off the bounds test further down.
        int w = 0, h = 0;
        if (!pngSize(gameDir + "/" + base + ".png", w, h)) report.problems.push_back({base + ".png", "is no PNG"});
        else if (w < 16) report.problems.push_back({base + ".png", "is narrower than 16 pixels"});
        if (result != kHwtRead) continue;
        for (const std::string& name : required(sheet)) {
            if (name.size() > kHwtCellNameMax) {
                report.problems.push_back(
                    {base + ".hwt", "cell name \"" + name + "\" is longer than 15 characters: no sheet can hold it"});
                continue;
            }
            const HwtCell* cell = nullptr;
            // With duplicate names the first cell counts.
            for (const HwtCell& c : table.cells)
                if (c.name == name) {
                    cell = &c;
                    break;
                }
            if (!cell) {
                report.problems.push_back({base + ".hwt", "missing cell \"" + name + "\""});
                continue;
            }
            ++report.cells;
            // Right and bottom are exclusive: in a picture 256 wide, a cell from 240 to 256 fits.
            // Empty or reversed cells are reported as well.
            if (w && (cell->left < 0 || cell->top < 0 || cell->right > w || cell->bottom > h ||
                      cell->right <= cell->left || cell->bottom <= cell->top))
                report.problems.push_back({base + ".hwt", "cell \"" + name + "\" lies outside the picture"});
        }
    }
}

// Looks only for a regular file and does not read it. Problems here carry the path with sourceDir
// in front, unlike the other checks, which name files relative to the game directory.
void checkSheetSources(const std::string& sourceDir, Report& report) {
    for (const char* sheet : kArcadeSheetNames) {
        struct stat st;
        const std::string path = sourceDir + "/" + sheet + ".txt";
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) report.problems.push_back({path, "missing"});
    }
}

void checkFont(const std::string& gameDir, Report& report) {
    const std::string file = kArcadeFontPath;
    std::vector<uint8_t> data;
    if (!readFile(gameDir + "/" + file, data)) {
        report.problems.push_back({file, "cannot be read"});
        return;
    }
    JfFont font;
    JfFont::AddImage(font, data.data(), data.size());
    // A null image is how rejected data shows up here.
    const JfFontImage* img = font.Image();
    if (!img) {
        report.problems.push_back({file, "is no font"});
        return;
    }
    // Set once the font parses, so it can be true alongside the problems reported below.
    report.fontChecked = true;
    const JfFontHeader& h = img->header;
    if (h.firstKanji < 224) report.problems.push_back({file, "first kanji glyph below the 224 single-byte glyphs"});
    // The kanji glyphs follow the single-byte ones, so the total must cover both: with the first
    // kanji at 224, at least 224 + kKanjiGlyphs.
    if (h.glyphCount < h.firstKanji + JfFont::kKanjiGlyphs)
        report.problems.push_back({file, "fewer glyphs than the kanji rows need"});
    const std::string damage = FontImageDamage(*img);
    if (!damage.empty()) report.problems.push_back({file, damage});
}

void checkLayouts(const std::string& gameDir, LayoutTextureLister lister, Report& report) {
    if (!lister) return;
    for (const char* layout : kArcadeLayoutFiles) {
        // Counted before reading, so unreadable layouts are included.
        ++report.layouts;
        std::vector<uint8_t> data;
        if (!readFile(gameDir + "/" + layout, data)) {
            report.problems.push_back({layout, "cannot be read"});
            continue;
        }
        std::vector<std::string> names;
        std::string error;
        if (!lister(data, names, error)) {
            report.problems.push_back({layout, error.empty() ? "is no layout" : error});
            continue;
        }
        // Texture names are relative to the layout's own directory: "a/b/c" gives "a/b/". Without
        // a slash, npos + 1 wraps to 0 and the prefix is empty.
        const std::string dir = std::string(layout).substr(0, std::string(layout).find_last_of('/') + 1);
        for (const std::string& name : names) {
            ++report.layoutTextures;
            struct stat st;
            if (stat((gameDir + "/" + dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                report.problems.push_back({layout, "missing texture \"" + name + "\""});
        }
    }
}

void checkAttractDemo(const std::string& gameDir, const DemoReaders& readers, Report& report) {
    if (!readers.limit || !readers.replay) return;
    std::vector<uint8_t> list;
    int32_t limit = 0;
    // The limit reader runs only if the file could be read. It receives the bytes, while the
    // replay reader below opens its path itself.
    if (!readFile(gameDir + "/" + kDemoDataFile, list) || !readers.limit(list, limit)) {
        report.problems.push_back({kDemoDataFile, "is no how-to-play command list"});
        return;
    }
    int32_t stage = 0, scene = 0, words = 0;
    if (!readers.replay(gameDir + "/" + kAttractReplayFile, stage, scene, words)) {
        report.problems.push_back({kAttractReplayFile, "is no replay"});
        return;
    }
    if (stage != 0 || scene != 1)
        report.problems.push_back({kAttractReplayFile, "starts at stage " + std::to_string(stage) + " scene " +
                                                           std::to_string(scene) + ", not the course's first scene"});
    // Equal length is enough: with a limit of 600, 600 frames pass and 599 are reported.
    if (words < limit)
        report.problems.push_back({kAttractReplayFile, std::to_string(words) + " frames, shorter than the demo's " +
                                                           std::to_string(limit)});
    // Recorded even when the start or length was reported, but not when either file was
    // unreadable.
    report.demoFrames = words;
}

} // namespace arcadecheck
