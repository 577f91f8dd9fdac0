// Sprite sheets: a PNG picture with its ".hwt" cell table, kept in a
// process-wide map by name and drawn cell by cell.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/sprites/hwt_file.h"
#include "arcade/frontend/sprites/sheet_names.h"

namespace vek {
class Texture;
}

struct ArcadeCell {
    int left = 0, top = 0, right = 0, bottom = 0;
    int originX = 0, originY = 0;
    std::string name;
    int index = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

class ArcadeTexture {
public:
    ArcadeTexture();
    ~ArcadeTexture();
    ArcadeTexture(const ArcadeTexture&) = delete;
    ArcadeTexture& operator=(const ArcadeTexture&) = delete;

    // Reads path + ".hwt" (replacing the cell table) and creates the
    // picture from path + ".png", whatever became of the table.
    void Load(const std::string& path);
    // Takes a parsed table (the cells of Load without the file).
    void SetCells(const HwtSheet& sheet, int result);
    // The picture alone: made from path + ".png" in the current GL context,
    // or dropped (its texture deleted) while its context is still current.
    void LoadPicture(const std::string& path);
    void ReleasePicture();

    int CellCount() const { return static_cast<int>(cells_.size()); }
    const ArcadeCell& Cell(int i) const { return cells_[static_cast<size_t>(i)]; }
    const std::string& Name() const { return name_; }
    // -1 not read, 0 read, -99 cannot be opened, -100 wrong magic.
    int Result() const { return result_; }
    // The picture; null before Load.
    vek::Texture* Picture() const { return picture_.get(); }
    int PictureWidth() const;
    int PictureHeight() const;

private:
    std::vector<ArcadeCell> cells_;
    std::string name_;
    int result_ = kHwtNotRead;
    std::unique_ptr<vek::Texture> picture_;
};

// Sheet name to sheet; owns the sheets.
using ArcadeTextureMap = std::map<std::string, std::unique_ptr<ArcadeTexture>>;

// The process-wide map.
ArcadeTextureMap& GetArcadeTextureMap();
// Loads every sheet of the list from dir (default kArcadeTextureDir) into
// the map in list order; a name already present keeps its first sheet (and
// its cells), whose picture is made again when it was released.
void LoadArcadeTextures(ArcadeTextureMap& map, const std::string& dir = kArcadeTextureDir);
// Releases the picture of every sheet: the GL context that holds them is
// about to go (a later LoadArcadeTextures makes them in the next one).
void ReleaseArcadePictures(ArcadeTextureMap& map);
// The sheet of the process-wide map, or the empty default sheet.
ArcadeTexture* FindArcadeTexture(const std::string& name);
ArcadeTexture* FindArcadeTexture(ArcadeTextureMap& map, const std::string& name);

// Index of the first cell of that name (case-sensitive); -1 when absent or
// the sheet has no cells; 0 for no name.
int FindSpriteCell(const char* name, const ArcadeTexture* sheet);
// The cell an index resolves to: past the end gives the last, a negative
// index cell 0; null without sheet or cells.
const ArcadeCell* ResolveSpriteCell(const ArcadeTexture* sheet, int index);
// slots[pair.slot] = the named cell of each pair; every slot null without a
// sheet. Slots must cover the largest slot of the list.
void BindSpriteCells(const SpriteCellName* list, const ArcadeCell** slots, const ArcadeTexture* sheet);

// The drawn quad of a cell: corners in fan order with texture coordinates.
struct SpriteVertex {
    float u, v, x, y;
};
struct SpriteQuad {
    SpriteVertex corner[4];
};
SpriteQuad MakeSpriteQuad(const ArcadeCell& cell, int pictureWidth, int pictureHeight, float x, float y,
                          float width, float height);

void DrawSpriteQuad(const ArcadeTexture* sheet, const ArcadeCell* cell, float x, float y, float width, float height,
                    float alpha);
void DrawSpriteCell(const ArcadeTexture* sheet, const ArcadeCell* cell, float x, float y, float alpha);
void DrawSpriteCellByName(const char* name, const ArcadeTexture* sheet, float x, float y);
void DrawSpriteCellSized(const char* name, const ArcadeTexture* sheet, float x, float y, float width, float height,
                         float alpha);
// Opaque black quad from (-16, -16) to (width, height), untextured.
void DrawBlackPanel(float width, float height);

// Text from cells, right-aligned to end at x 624 with an 18-unit pitch.
constexpr float kCellTextRight = 624.0f;
constexpr float kCellTextPitch = 18.0f;
float CellTextStartX(int length);
// cellFor(c): the screen's cell for a character, null leaves a gap.
using CellForChar = const ArcadeCell* (*)(char c, const void* context);
void DrawCellTextRight(const ArcadeTexture* sheet, const char* text, CellForChar cellFor, const void* context,
                       float y, float alpha);

// {cell number, x, y} of a placement list, ended by cell number -1.
struct CellPlacement {
    int cell;
    float x, y;
};
void DrawCellPlacements(const ArcadeTexture* sheet, const ArcadeCell* const* cells, int cellCount,
                        const CellPlacement* list, float alpha);
