// Font strings (a text laid out into an OpenGL alpha texture) and the text
// rows of the online ranking boards.
#pragma once
#include <memory>
#include <string>

#include "arcade/frontend/font/jf_font.h"

// A glyph target; does nothing itself.
class JfFontTexture {
public:
    virtual ~JfFontTexture() = default;
    virtual void Release() {}
    virtual void Create(int, int) {}
    virtual void DrawGlyph(unsigned, int, int, const JfFont&, bool) {}
};

// An alpha texture (GL_ALPHA8) with its CPU copy.
class JfFontTextureWinGL : public JfFontTexture {
public:
    JfFontTextureWinGL() = default;
    JfFontTextureWinGL(const JfFontTextureWinGL&) = delete;
    JfFontTextureWinGL& operator=(const JfFontTextureWinGL&) = delete;
    ~JfFontTextureWinGL() override { Release(); }
    void Release() override;
    void Create(int width, int height) override;
    // Copies the glyph into the buffer and uploads the buffer.
    void DrawGlyph(unsigned code, int x, int y, const JfFont& font, bool proportional) override;
    // Lays the whole text out into a new texture (one upload for the text).
    JfTextSize SetText(const char* text, const JfFont& font, bool proportional);
    void Upload();

    int Width() const { return canvas_.Width(); }
    int Height() const { return canvas_.Height(); }
    unsigned Name() const { return name_; }
    const JfFontCanvas& Canvas() const { return canvas_; }

private:
    // A texture of the buffer as it is.
    void MakeTexture();
    JfFontCanvas canvas_;
    unsigned name_ = 0;
};

class JfFontString {
public:
    struct Entry {
        JfFontTextureWinGL texture;
        int width = 0, height = 0;
    };
    // Lays the text (a space when none) into the other entry and makes it current.
    void SetText(bool proportional, const char* text, const JfFont& font);
    const Entry& Current() const { return entry_[current_]; }

private:
    int current_ = 0;
    Entry entry_[2];
};

// One line of a font string drawn at (x, y) with the 8-way shadow; the drawn
// width is cut to widthLimit when that is positive.
struct JfRowColors {
    float top[4], bottom[4], shadow[4];
};
extern const JfRowColors kRankRowColors[2];
void DrawFontLine(const JfFontString& line, float x, float y, float widthLimit, const JfRowColors& colors,
                  float alpha);

// A text row of the online ranking.
struct JfRankRow {
    int rank = 0;
    std::string name;
    int score = 0;
    std::string text2; // at most 63 characters
    std::string text3; // at most 63 characters
    int color = 0;     // 0 or 1
    float alpha = 1.0f;
    bool noName = false;
    std::unique_ptr<JfFontString> line1, line2;

    void Clear();
    // Builds both lines; nothing while the font holder is empty.
    void Build();
    // Line 1 at (x, y), line 2 right after it, at most 300 wide.
    void Draw(float x, float y) const;
};
