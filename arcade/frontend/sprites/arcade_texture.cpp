/*
 * Holds sprite sheets as a cell table with a picture and draws their cells as textured quads in GL
 * immediate mode. LoadArcadeTextures fills a map, and a draw by name goes through FindSpriteCell
 * and ResolveSpriteCell to DrawSpriteQuad, which does nothing when the cell is null. Cells outlive
 * pictures: releasing and reloading pictures leaves the tables alone, so cell pointers stay good
 * across a change of GL context.
 */
#include "arcade/frontend/sprites/arcade_texture.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "vek/texture.h"

// Defined here because the header only declares vek::Texture, and destroying the unique_ptr needs
// the full type.
ArcadeTexture::ArcadeTexture() = default;
ArcadeTexture::~ArcadeTexture() = default;

void ArcadeTexture::SetCells(const HwtSheet& sheet, int result) {
    // Rebuilding the table invalidates every cell pointer handed out before, including those
    // stored by BindSpriteCells.
    cells_.clear();
    cells_.reserve(sheet.cells.size());
    for (size_t i = 0; i < sheet.cells.size(); ++i) {
        const HwtCell& c = sheet.cells[i];
        ArcadeCell cell;
        cell.left = c.left;
        cell.top = c.top;
        cell.right = c.right;
        cell.bottom = c.bottom;
        cell.originX = c.originX;
        cell.originY = c.originY;
        cell.name = c.name;
        cell.index = static_cast<int>(i);
        cells_.push_back(cell);
    }
    name_ = sheet.name;
    result_ = result;
}

void ArcadeTexture::Load(const std::string& path) {
    HwtSheet sheet;
    std::string why;
    const int result = ReadHwtFile(path + ".hwt", sheet, &why);
    // Only a wrong magic is reported. Other results go without a message and are kept for
    // Result().
    if (result == kHwtBadMagic) std::fprintf(stderr, "%s.hwt: %s; the sheet has no cells\n", path.c_str(), why.c_str());
    SetCells(sheet, result);
    LoadPicture(path);
}

// The new texture is made before the old one is dropped.
void ArcadeTexture::LoadPicture(const std::string& path) { picture_ = std::make_unique<vek::Texture>(path + ".png"); }

void ArcadeTexture::ReleasePicture() { picture_.reset(); }

int ArcadeTexture::PictureWidth() const { return picture_ ? picture_->getWidth() : 0; }
int ArcadeTexture::PictureHeight() const { return picture_ ? picture_->getHeight() : 0; }

ArcadeTextureMap& GetArcadeTextureMap() {
    static ArcadeTextureMap map;
    return map;
}

void LoadArcadeTextures(ArcadeTextureMap& map, const std::string& dir) {
    for (const char* name : kArcadeSheetNames) {
        const auto it = map.find(name);
        if (it != map.end()) {
            // A null picture on a known sheet means it was released, so only the picture is made
            // again.
            if (!it->second->Picture()) it->second->LoadPicture(dir + name);
            continue;
        }
        auto sheet = std::make_unique<ArcadeTexture>();
        sheet->Load(dir + name);
        map.emplace(name, std::move(sheet));
    }
}

void ReleaseArcadePictures(ArcadeTextureMap& map) {
    for (auto& sheet : map) sheet.second->ReleasePicture();
}

ArcadeTexture* FindArcadeTexture(ArcadeTextureMap& map, const std::string& name) {
    // One shared sheet without cells stands for every unknown name, so the result is never null
    // and lookups in it end in a null cell.
    static ArcadeTexture empty;
    auto it = map.find(name);
    return it == map.end() ? &empty : it->second.get();
}

ArcadeTexture* FindArcadeTexture(const std::string& name) { return FindArcadeTexture(GetArcadeTextureMap(), name); }

int FindSpriteCell(const char* name, const ArcadeTexture* sheet) {
    // This comes before the sheet test, so a null name gives 0 even without a sheet.
    if (!name) return 0;
    if (!sheet || sheet->CellCount() == 0) return -1;
    for (int i = 0; i < sheet->CellCount(); ++i)
        if (sheet->Cell(i).name == name) return i;
    return -1;
}

const ArcadeCell* ResolveSpriteCell(const ArcadeTexture* sheet, int index) {
    // An empty sheet must leave here, as the clamping below would end at index 0 of an empty
    // table.
    if (!sheet || sheet->CellCount() == 0) return nullptr;
    if (index >= sheet->CellCount()) index = sheet->CellCount() - 1;
    // FindSpriteCell's -1 lands here, so a misspelt name shows cell 0 instead of nothing. With 5
    // cells, index 7 gives cell 4.
    if (index < 0) index = 0;
    return &sheet->Cell(index);
}

void BindSpriteCells(const SpriteCellName* list, const ArcadeCell** slots, const ArcadeTexture* sheet) {
    // The list ends at a null name. Slots that no entry mentions keep what they held.
    for (; list && list->name; ++list)
        slots[list->slot] = sheet ? ResolveSpriteCell(sheet, FindSpriteCell(list->name, sheet)) : nullptr;
}

SpriteQuad MakeSpriteQuad(const ArcadeCell& cell, int pictureWidth, int pictureHeight, float x, float y,
                          float width, float height) {
    // A missing picture reports size 0; dividing by 1 instead keeps the coordinates finite.
    const float W = pictureWidth > 0 ? static_cast<float>(pictureWidth) : 1.0f;
    const float H = pictureHeight > 0 ? static_cast<float>(pictureHeight) : 1.0f;
    // Pixels become fractions of the picture: left 64 and right 128 in a width of 256 give 0.25
    // and 0.5.
    const float l = static_cast<float>(cell.left) / W, r = static_cast<float>(cell.right) / W;
    const float t = static_cast<float>(cell.top) / H, b = static_cast<float>(cell.bottom) / H;
    // The origin is taken off in cell pixels and does not scale with width and height, which
    // matters for DrawSpriteCellSized.
    const float x0 = x - static_cast<float>(cell.originX), y0 = y - static_cast<float>(cell.originY);
    return SpriteQuad{{{l, t, x0, y0}, {r, t, x0 + width, y0}, {r, b, x0 + width, y0 + height}, {l, b, x0, y0 + height}}};
}

void DrawSpriteQuad(const ArcadeTexture* sheet, const ArcadeCell* cell, float x, float y, float width, float height,
                    float alpha) {
    if (!sheet || !cell) return;
    const SpriteQuad q = MakeSpriteQuad(*cell, sheet->PictureWidth(), sheet->PictureHeight(), x, y, width, height);
    if (sheet->Picture()) sheet->Picture()->bind();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_TRIANGLE_FAN);
    for (const SpriteVertex& v : q.corner) {
        glTexCoord2f(v.u, v.v);
        glVertex3f(v.x, v.y, 0);
    }
    glEnd();
}

void DrawSpriteCell(const ArcadeTexture* sheet, const ArcadeCell* cell, float x, float y, float alpha) {
    if (!sheet || !cell) return;
    DrawSpriteQuad(sheet, cell, x, y, static_cast<float>(cell->width()), static_cast<float>(cell->height()), alpha);
}

void DrawSpriteCellByName(const char* name, const ArcadeTexture* sheet, float x, float y) {
    DrawSpriteCell(sheet, ResolveSpriteCell(sheet, FindSpriteCell(name, sheet)), x, y, 1.0f);
}

void DrawSpriteCellSized(const char* name, const ArcadeTexture* sheet, float x, float y, float width, float height,
                         float alpha) {
    DrawSpriteQuad(sheet, ResolveSpriteCell(sheet, FindSpriteCell(name, sheet)), x, y, width, height, alpha);
}

void DrawBlackPanel(float width, float height) {
    // Texturing stays off afterwards; DrawSpriteQuad turns it on again for itself.
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(-16, -16, 0);
    glVertex3f(width, -16, 0);
    glVertex3f(width, height, 0);
    glVertex3f(-16, height, 0);
    glEnd();
}

// Three characters start at 624 - 54 = 570, and the last one takes 606 to 624.
float CellTextStartX(int length) { return kCellTextRight - kCellTextPitch * static_cast<float>(length); }

void DrawCellTextRight(const ArcadeTexture* sheet, const char* text, CellForChar cellFor, const void* context,
                       float y, float alpha) {
    if (!text || !cellFor) return;
    const int n = static_cast<int>(std::strlen(text));
    // x advances for every byte, even when cellFor gives null, so gaps keep their width.
    float x = CellTextStartX(n);
    for (int i = 0; i < n; ++i, x += kCellTextPitch)
        DrawSpriteCell(sheet, cellFor(text[i], context), x, y, alpha);
}

void DrawCellPlacements(const ArcadeTexture* sheet, const ArcadeCell* const* cells, int cellCount,
                        const CellPlacement* list, float alpha) {
    // Only -1 ends the list; other numbers outside the table are passed over and the walk goes on.
    for (; list && list->cell != -1; ++list)
        if (list->cell >= 0 && list->cell < cellCount) DrawSpriteCell(sheet, cells[list->cell], list->x, list->y, alpha);
}
