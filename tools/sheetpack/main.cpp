// sheetpack: draws and packs one sprite sheet from its manifest.
//
//   sheetpack MANIFEST FONT OUTDIR [ASSETDIR]
//
// Writes OUTDIR/<manifest stem>.png and .hwt. Cell keys: style=label|glyph|panel,
// text=..., upper=1 (the text in capitals), px=N, color=r,g,b[,a], bg=r,g,b,a, border=r,g,b,a, origin=x,y,
// image=FILE (below ASSETDIR, scaled to the cell). A picture line draws the
// whole sheet (area=x,y,w,h, bg=..., text=...; text="" for none) and its draw
// lines the shapes on it (picture.h); the sheet has no cells.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "arcade/frontend/sprites/hwt_file.h"
#include "tools/sheetpack/manifest.h"
#include "tools/sheetpack/picture.h"
#include "tools/texgen/image.h"
#include "vek/bitmap.h"

using namespace sheetpack;

namespace {

// Text centred in the box, shrunk until its ink fits.
bool drawText(vek::Bitmap& bm, const std::string& font, const std::string& text, int px, int bx, int by, int bw,
              int bh, Rgba color) {
    // Returns before the font is touched, so a cell without text does not depend on a readable
    // font.
    if (text.empty()) return true;
    // Without a px value the size is seven tenths of the box height, at least 6: a box 32 high
    // starts at 22.
    int size = px > 0 ? px : std::max(6, bh * 7 / 10);
    texgen::Mask m(1, 1);
    // Measures the inked columns and tries again a tenth smaller while they are wider than the box
    // less 4 pixels: 40, 36, 32, 28 and so on. Size 6 ends the loop even if the text is still too
    // wide, and a mask without ink (maxX still -1) ends it at once.
    for (;;) {
        if (!texgen::renderText(font, text, size, bw * 4, bh, m)) return false;
        int minX = m.w, maxX = -1;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (m.at(x, y) > 0.02f) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        if (maxX < 0 || maxX - minX + 1 <= bw - 4 || size <= 6) break;
        size = std::max(6, size * 9 / 10);
    }
    // The mask is asked for at four times the box width so that overlong text can be measured.
    // Only its middle is copied: for a mask 256 wide and a box of 64, columns 96 to 159.
    const int shift = (m.w - bw) / 2;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            const float k = m.sample(x + shift, y);
            if (k > 0) over(bm, bx + x, by + y, color, k);
        }
    return true;
}

bool drawCell(vek::Bitmap& bm, const Entry& e, int x0, int y0, const std::string& font, const std::string& assets,
              std::string& error) {
    const std::string style = e.get("style", "label");
    const std::string image = e.get("image");
    // An image takes the place of everything else in the cell: style, colours and text are not
    // looked at on this path.
    if (!image.empty()) {
        vek::Bitmap src;
        if (!src.load(assets + "/" + image)) {
            error = "line " + std::to_string(e.line) + ": cannot read " + image;
            return false;
        }
        // Nearest-pixel scaling: with a source 128 wide and a cell 64 wide, column 10 reads source
        // column 20. As x stays below e.width, the index stays below the source width. The
        // division relies on parseManifest refusing zero sizes.
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                put(bm, x0 + x, y0 + y,
                    get(src, static_cast<int>(x * src.getWidth() / e.width), static_cast<int>(y * src.getHeight() / e.height)));
        return true;
    }
    // The style is only compared with "glyph" and "panel", so any other value gets both box and
    // text, as a label does.
    const bool boxed = style != "glyph";
    if (boxed) {
        const Rgba bg = parseColor(e.get("bg"), Rgba{0.08f, 0.12f, 0.3f, 0.85f});
        const Rgba border = parseColor(e.get("border"), Rgba{0.55f, 0.7f, 1.0f, 1.0f});
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                const bool edge = x < 2 || y < 2 || x >= e.width - 2 || y >= e.height - 2;
                put(bm, x0 + x, y0 + y, edge ? border : bg);
            }
    }
    if (style == "panel") return true;
    const Rgba color = parseColor(e.get("color"), Rgba{1, 1, 1, 1});
    const int px = std::atoi(e.get("px", "0").c_str());
    std::string label = e.get("text");
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    if (e.get("upper") == "1")
        for (char& ch : label) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // textw=N: the text in the cell's left N pixels, the rest left clear.
    const int textWidth = std::atoi(e.get("textw", "0").c_str());
    // Text is centred in this width, not in the whole cell. A textw beyond the cell is cut to it:
    // 200 in a cell of 128 gives 128.
    const int w = textWidth > 0 ? std::min(textWidth, e.width) : e.width;
    if (!drawText(bm, font, label, px, x0, y0, w, e.height, color)) {
        error = "cannot open the font " + font;
        return false;
    }
    return true;
}

// The smallest power of two that is not below v, and at least 16: 16 stays 16, 17 gives 32, 100
// gives 128.
int pow2(int v) {
    int p = 16;
    while (p < v) p *= 2;
    return p;
}

// Where pack put a cell, as its top left corner in sheet pixels. The entry is borrowed from main's
// list, which has to outlive it unchanged.
struct Placed {
    const Entry* e;
    int x, y;
};

// Shelves of cells sorted by height in the narrowest power-of-two width that
// keeps the sheet no taller than it is wide (2048 at most).
bool pack(const std::vector<const Entry*>& cells, std::vector<Placed>& out, int& W, int& H) {
    // Sorts a copy of the pointers, as main still needs the caller's list in manifest order.
    std::vector<const Entry*> order(cells);
    // With the tallest first, no cell is higher than the one that opened its shelf. The stable
    // sort keeps equal heights in manifest order, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->height > b->height; });
    const int gap = 2;
    // Each width starts afresh. Three cells of 30x20: at 64 the third opens a new shelf and the
    // height becomes pow2(68) = 128, more than the width; at 128 all share one shelf and the
    // height is pow2(24) = 32, so the sheet is 128x32.
    for (W = 64; W <= 2048; W *= 2) {
        out.clear();
        int x = gap, y = gap, shelf = 0;
        bool fits = true;
        for (const Entry* e : order) {
            // A gap is kept on both sides, so the widest cell that can be placed is 2044. Having
            // passed this test, a cell always fits on a fresh shelf, and the wrap below never
            // leaves an empty one.
            if (e->width + 2 * gap > W) {
                fits = false;
                break;
            }
            if (x + e->width + gap > W) {
                x = gap;
                y += shelf + gap;
                shelf = 0;
            }
            out.push_back(Placed{e, x, y});
            x += e->width + gap;
            shelf = std::max(shelf, e->height);
        }
        H = pow2(y + shelf + gap);
        // H is worked out even when the loop above broke off early, so it means nothing unless
        // fits is still true.
        if (fits && (H <= W || W == 2048) && H <= 2048) return true;
    }
    return false;
}

} // namespace

// Parses the manifest, paints either the picture or the packed cells, then writes the image and
// the cell table. Exit code 2 means wrong usage, 1 any failure reported later.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: sheetpack MANIFEST FONT OUTDIR [ASSETDIR]\n";
        return 2;
    }
    const std::string manifest = argv[1], font = argv[2], outDir = argv[3];
    const std::string assets = argc > 4 ? argv[4] : ".";
    // Takes "hud" from "ui/hud.txt". Without a slash, npos + 1 wraps to 0 and the whole path is
    // used; without a dot, nothing is cut off.
    std::string stem = manifest.substr(manifest.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find_last_of('.'));

    std::ifstream in(manifest);
    if (!in) {
        std::cerr << manifest << ": cannot open\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Entry> entries;
    std::string error;
    if (!parseManifest(text.str(), entries, error)) {
        std::cerr << manifest << ": " << error << "\n";
        return 1;
    }

    HwtSheet sheet;
    sheet.name = stem;
    vek::Bitmap bm;
    const Entry* picture = nullptr;
    // These point into entries, so entries must not grow or be reordered from here on.
    std::vector<const Entry*> cells, shapes;
    for (const Entry& e : entries) {
        if (e.picture) picture = &e;
        else if (e.draw) shapes.push_back(&e);
        else cells.push_back(&e);
    }
    if (picture && !cells.empty()) {
        std::cerr << manifest << ": a picture sheet has no cells\n";
        return 1;
    }
    if (picture) {
        bm = vek::Bitmap(static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height));
        int ax = 0, ay = 0, aw = picture->width, ah = picture->height;
        // Fields that sscanf does not reach keep the defaults set above: "10,20" moves the area
        // but leaves it the size of the sheet. What then falls outside the bitmap is dropped by
        // put.
        std::sscanf(picture->get("area").c_str(), "%d,%d,%d,%d", &ax, &ay, &aw, &ah);
        const Rgba top = parseColor(picture->get("bg"), Rgba{0.1f, 0.15f, 0.4f, 1});
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                // Darkens the background downwards, from full brightness in the top row towards
                // 0.3 at the bottom; halfway down the factor is 0.65.
                const float f = 1.0f - 0.7f * static_cast<float>(y) / static_cast<float>(ah);
                put(bm, ax + x, ay + y, Rgba{top.r * f, top.g * f, top.b * f, 1});
            }
        if (!drawShapes(bm, ax, ay, aw, ah, shapes, error)) {
            std::cerr << manifest << ": " << error << "\n";
            return 1;
        }
        // Drawn after the shapes so that the title lies on top, in the middle third of the area:
        // rows 80 to 159 of 240. Without a text key the title is the manifest's stem.
        if (!drawText(bm, font, picture->get("text", stem), std::atoi(picture->get("px", "0").c_str()), ax, ay + ah / 3,
                      aw, ah / 3, parseColor(picture->get("color"), Rgba{1, 1, 1, 1}))) {
            std::cerr << "cannot open the font " << font << "\n";
            return 1;
        }
    } else {
        std::vector<Placed> placed;
        // Without cells pack is not called, and the result is a 16x16 sheet with an empty table.
        int W = 16, H = 16;
        if (!cells.empty() && !pack(cells, placed, W, H)) {
            std::cerr << manifest << ": the cells do not fit a 2048x2048 sheet\n";
            return 1;
        }
        bm = vek::Bitmap(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
        for (const Placed& p : placed)
            if (!drawCell(bm, *p.e, p.x, p.y, font, assets, error)) {
                std::cerr << manifest << ": " << error << "\n";
                return 1;
            }
        // Table order is manifest order, whatever the packing did.
        for (const Entry* e : cells) {
            // The result needs no check against end(): pack only succeeds once every cell in the
            // list has been placed.
            const auto it = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.e == e; });
            HwtCell c;
            c.name = e->name;
            c.left = it->x;
            c.top = it->y;
            // Right and bottom are one past the last pixel: a cell 30 wide at left 2 has right 32.
            c.right = it->x + e->width;
            c.bottom = it->y + e->height;
            std::sscanf(e->get("origin", "0,0").c_str(), "%d,%d", &c.originX, &c.originY);
            sheet.cells.push_back(c);
        }
    }

    const std::string base = outDir + "/" + stem;
    if (!bm.savePNG(base + ".png")) {
        std::cerr << base << ".png: cannot write\n";
        return 1;
    }
    const std::vector<uint8_t> hwt = WriteHwt(sheet);
    std::ofstream out(base + ".hwt", std::ios::binary);
    out.write(reinterpret_cast<const char*>(hwt.data()), static_cast<std::streamsize>(hwt.size()));
    // A failed open leaves the stream in a failed state, so this test covers opening too. The
    // image has already been written by then.
    if (!out) {
        std::cerr << base << ".hwt: cannot write\n";
        return 1;
    }
    return 0;
}
