// Sprite-sheet cell tables: parse, take into a sheet, look cells up.
#include <cstddef>
#include <cstdint>

#include "arcade/frontend/sprites/arcade_texture.h"

// Parses the input, hands the table to a sheet whatever the result, builds quads from the cells
// found by name, and requires a table that parsed to survive a write and a second parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HwtSheet table;
    const int result = ParseHwt(data, size, table);
    ArcadeTexture sheet;
    sheet.SetCells(table, result);
    const ArcadeCell* slots[4] = {};
    const SpriteCellName names[] = {{"num_0", 0}, {"msg_game_end", 1}, {"", 2}, {"05_Gover", 3}, {nullptr, 0}};
    BindSpriteCells(names, slots, &sheet);
    for (const ArcadeCell* c : slots)
        if (c) MakeSpriteQuad(*c, 64, 64, 10, 10, static_cast<float>(c->width()), static_cast<float>(c->height()));
    if (!table.cells.empty()) FindSpriteCell(table.cells.back().name.c_str(), &sheet);
    // What parses writes back to the same table.
    HwtSheet again;
    const std::vector<uint8_t> bytes = WriteHwt(table);
    // The second parse must stay first in this chain, since it fills again for the comparisons
    // after it.
    if (result == kHwtRead && (ParseHwt(bytes.data(), bytes.size(), again) != kHwtRead ||
                               again.cells.size() != table.cells.size() || again.name != table.name))
        __builtin_trap();
    // Equal cell counts were checked above, so i is valid in both tables.
    for (size_t i = 0; result == kHwtRead && i < table.cells.size(); ++i)
        if (table.cells[i].name.size() > kHwtCellNameMax || again.cells[i].name != table.cells[i].name) __builtin_trap();
    return 0;
}
