// arcadecheck: fails when a built sheet, the font or a layout lacks a name
// the code looks up.
//
//   arcadecheck GAMEDIR [STAMP [SHEETSOURCES]]
//
// Prints one line a problem ("file: what") and exits 1; on success prints a
// summary and touches STAMP when given. SHEETSOURCES: the folder of the sheet
// manifests, each of which must exist.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/layout/runtime/ly_file.h"
#include "game/frame/input/replay.h"
#include "tools/arcadecheck/check.h"

namespace {

bool listLayoutTextures(const std::vector<uint8_t>& file, std::vector<std::string>& names, std::string& error)
{
    ly::File layout;
    if (!layout.bind(file.data(), file.size(), error)) return false;
    if (layout.scenes().empty() || layout.scenes()[0].firstNode < 0) {
        error = "no scene to play";
        return false;
    }
    for (int i = 0; i < layout.textureCount(); ++i) names.push_back(layout.textureName(i));
    return true;
}

const arcadecheck::LayoutTextureLister kLayoutLister = listLayoutTextures;

// The limit as the how-to-play script leaves it: the last command 25, at least 1800.
bool demoLimit(const std::vector<uint8_t>& file, int32_t& frames) {
    SetDemoData(file.data(), file.size());
    const bool held = !DemoData().empty();
    frames = 1800;
    for (int i = 0; held; ++i) {
        const DemoCommand c = GetDemoCommand(i);
        if (c.command == -1) break;
        if (c.command == 25) frames = std::max<int32_t>(c.value, 1800);
    }
    FreeDemoData();
    return held;
}

bool replayLength(const std::string& path, int32_t& stage, int32_t& scene, int32_t& words) {
    strivalon::ReplayInfo info;
    if (!strivalon::readReplayInfo(path, info) || info.sessionCount < 1) return false;
    stage = info.header.stage;
    scene = info.header.scene;
    words = info.firstWords;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: arcadecheck GAMEDIR [STAMP [SHEETSOURCES]]\n";
        return 2;
    }
    const std::string dir = argv[1];
    arcadecheck::Report report;
    arcadecheck::checkSheets(dir, report);
    if (argc > 3) arcadecheck::checkSheetSources(argv[3], report);
    arcadecheck::checkFont(dir, report);
    arcadecheck::checkLayouts(dir, kLayoutLister, report);
    arcadecheck::checkAttractDemo(dir, {demoLimit, replayLength}, report);
    for (const auto& p : report.problems) std::cerr << "arcadecheck: " << p.file << ": " << p.what << "\n";
    if (!report.problems.empty()) return 1;
    std::cout << "arcadecheck: " << report.sheets << " sheets, " << report.cells << " required cells present, font "
              << (report.fontChecked ? "complete" : "not checked") << ", ";
    std::cout << report.layouts << " layouts, " << report.layoutTextures << " textures present, attract replay "
              << report.demoFrames << " frames\n";
    if (argc > 2) std::ofstream(argv[2]).put('\n');
    return 0;
}
