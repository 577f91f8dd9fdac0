/*
 * Loads a font through FTGL and draws text into rectangles with wrapping and alignment. Text is
 * measured by a fixed width per character rather than by the glyphs, and drawText uses the same
 * widths to align and wrap, so both must change together.
 */
#include "kgui/font.h"

#include <GL/glew.h>
#include <FTGL/ftgl.h>

#include "kgui/app.h"
#include "kgui/draw.h"
#include "kgui/error.h"

namespace kgui {

Font::Font(const std::string& fileName, int sz) : size(sz) {
    FTFont* f = new FTGLTextureFont(fileName.c_str());
    if (f->Error() != 0) {
        // The destructor does not run when a constructor throws, so the face is deleted by hand.
        delete f;
        throw InitializeError("Font::Font()");
    }
    // A negative size becomes 0 before the cast, which would otherwise make it huge.
    f->FaceSize(static_cast<unsigned>(sz > 0 ? sz : 0), 72);
    face = f;
}

Font::~Font() { delete face; }

// Gives the widest line. ASCII characters count half the size, others the full size: at size 16,
// two letters and one wide character give 8 + 8 + 16 = 32.
float Font::getTextWidth(const wchar_t* text, int count) const {
    if (!text) return 0;
    int widest = 0, line = 0;
    for (int i = 0; i < count && text[i] != 0; ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            line = 0;
            continue;
        }
        line += (static_cast<unsigned>(c) <= 127) ? size / 2 : size;
        if (line > widest) widest = line;
    }
    return static_cast<float>(widest);
}

float Font::getTextHeight(const wchar_t* text, int count) const {
    if (!text) return static_cast<float>(size);
    // Empty text counts as one line, and a newline at the end adds another.
    int lines = 1;
    for (int i = 0; i < count && text[i] != 0; ++i)
        if (text[i] == L'\n') ++lines;
    return static_cast<float>(lines * size);
}

void drawText(Font* font, const std::wstring& text, const vek::Rect& rect, int flags) {
    if (!font || !font->face || text.empty()) return;
    static std::wstring line; // reused by every call (main thread only)

    MatrixSnapshot saved;
    saveMatrix(saved, GL_MODELVIEW_MATRIX);

    const float lh = static_cast<float>(font->size);
    vek::Rect r = rect;
    if (r.right - r.left == 0) {
        r.right = font->getTextWidth(text);
        r.left = 0;
        r.top = lh;
        r.bottom = 0;
    }
    const float rw = r.right - r.left;
    const float rh = r.bottom - r.top;
    float x = r.left;
    float y = r.top + lh;
    const float th = font->getTextHeight(text);
    const float tw = font->getTextWidth(text);
    // Middle is both vertical bits together, so it is tested before the single bottom bit; centre
    // below works the same way. A 16-unit line in a 24-unit rectangle at top 0 gives y = 16 + 4 -
    // 1 = 19.
    if ((flags & 12) == 12)
        y = y + (rh - th) * 0.5f - 1;
    else if (flags & 8)
        y = r.bottom - th;
    if ((flags & 3) == 3)
        x = x + (rw - tw) * 0.5f;
    else if (flags & 2)
        x = r.right - tw;

    glEnable(GL_TEXTURE_2D);
    glTranslatef(x, y, 0);
    // Glyphs are built upwards while y grows downwards here. After this flip the next line lies at
    // minus one line height.
    glScalef(1, -1, 1);

    const std::size_t n = text.size();
    const int half = font->size / 2;
    std::size_t i = 0;
    float used = 0;
    for (;;) {
        float lw = 0;
        line.clear();
        while (i < n) {
            const wchar_t c = text[i];
            if (c == L'\n' || c == 0) {
                ++i;
                break;
            }
            lw += static_cast<float>(static_cast<unsigned>(c) <= 127 ? half : font->size);
            // The character is not consumed, so it starts the next line. At size 16 and width 20,
            // two letters fit (16) and the third (24) wraps.
            if (lw > rw) break; // wraps by character
            line.push_back(c);
            ++i;
        }
        // Any matrix change made by Render is undone, so the step to the next line starts from
        // this line's origin.
        glPushMatrix();
        font->face->Render(line.c_str());
        glPopMatrix();
        if (i >= n) break;
        used += lh;
        // Tested after drawing, so the first line appears even in a low rectangle. Height 24 with
        // 16-unit lines draws two: 16 still fits, 32 does not.
        if (rh < used || lh <= 0) break; // a zero line height would never use the rectangle up
        glTranslatef(0, -lh, 0);
    }
    line.clear();

    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    restoreMatrix(saved);
}

void drawTextAt(const vek::vector2& p, const std::wstring& text) {
    App* app = App::getInstance();
    Font* font = app ? app->getDefaultFont() : nullptr;
    if (!font) return;
    // The fixed box makes lines wrap after 640 units, wherever the point lies.
    drawText(font, text, vek::Rect(vek::vector2(640, 480), p), ALIGN_LEFT);
}

} // namespace kgui
