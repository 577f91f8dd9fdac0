/*
 * Turns texts into alpha textures and draws them as shadowed, two-tone lines for the ranking rows.
 * A text is laid out into the CPU canvas, uploaded once as a GL texture, and later drawn as nine
 * textured quads tinted by vertex colours. JfRankRow::Build has to run before Draw shows anything,
 * and building needs a current GL context. A texture name of 0 means "nothing to draw" throughout.
 */
#include "arcade/frontend/font/jf_font_string.h"

#include <GL/glew.h>

#include "vek/glstate.h"

// Deletes the texture only while a GL context exists, but forgets the name in either case, so
// calling it again or from the destructor does no harm.
void JfFontTextureWinGL::Release() {
    if (name_ && vek::hasGLContext()) {
        const GLuint n = name_;
        glDeleteTextures(1, &n);
    }
    name_ = 0;
    canvas_.Release();
}

void JfFontTextureWinGL::Create(int width, int height) {
    Release();
    canvas_.Create(width, height);
    MakeTexture();
}

void JfFontTextureWinGL::MakeTexture() {
    // A canvas without width gets no texture; name_ stays 0, which Upload and DrawFontLine take as
    // a reason to do nothing.
    if (!canvas_.Width()) return;
    GLuint n = 0;
    glGenTextures(1, &n);
    name_ = n;
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, n);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, canvas_.Width(), canvas_.Height(), 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 canvas_.Pixels().data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
}

void JfFontTextureWinGL::Upload() {
    if (!name_) return;
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, canvas_.Width(), canvas_.Height(), GL_ALPHA, GL_UNSIGNED_BYTE,
                    canvas_.Pixels().data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
}

// Each call sends the whole buffer again, so ten glyphs cost ten uploads; SetText lays out
// everything first and uploads once.
void JfFontTextureWinGL::DrawGlyph(unsigned code, int x, int y, const JfFont& font, bool proportional) {
    canvas_.DrawGlyph(code, x, y, font, proportional);
    Upload();
}

JfTextSize JfFontTextureWinGL::SetText(const char* text, const JfFont& font, bool proportional) {
    Release();
    const JfTextSize size = LayOutText(canvas_, text, font, proportional);
    MakeTexture();
    return size;
}

// Flips between entries 0 and 1, so the previous text keeps its texture until the next call
// overwrites it. The first call fills entry 1.
void JfFontString::SetText(bool proportional, const char* text, const JfFont& font) {
    current_ ^= 1;
    Entry& e = entry_[current_];
    const JfTextSize size = e.texture.SetText(text, font, proportional);
    e.width = size.width;
    e.height = size.height;
}

const JfRowColors kRankRowColors[2] = {
    {{184 / 255.f, 219 / 255.f, 1, 1}, {1, 1, 1, 1}, {18 / 255.f, 41 / 255.f, 108 / 255.f, 1}},
    {{1, 1, 0, 1}, {1, 122 / 255.f, 23 / 255.f, 1}, {58 / 255.f, 17 / 255.f, 7 / 255.f, 1}},
};

void DrawFontLine(const JfFontString& line, float x, float y, float widthLimit, const JfRowColors& colors,
                  float alpha) {
    const JfFontString::Entry& e = line.Current();
    if (!e.texture.Name()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, e.texture.Name());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y, 0);
    // A cut line keeps its whole text, narrowed into the limit.
    float w = static_cast<float>(e.width);
    // Only the quad shrinks, not the texture range: a 400 wide line with limit 300 is squeezed to
    // three quarters.
    if (widthLimit > 0 && w > widthLimit) w = widthLimit;
    const float h = static_cast<float>(e.height);
    // The texture sides are powers of two, so the text covers only part of them: 96 of 128 gives u
    // = 0.75.
    const float u = static_cast<float>(e.width) / static_cast<float>(e.texture.Width());
    const float v = h / static_cast<float>(e.texture.Height());
    // The eight shadow copies come before the text quad in the same batch, so the text blends over
    // them.
    static const float kShadow[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    glColor4f(colors.shadow[0], colors.shadow[1], colors.shadow[2], colors.shadow[3] * alpha);
    glBegin(GL_QUADS);
    for (const auto& o : kShadow) {
        glTexCoord2f(0, 0);
        glVertex2f(o[0], o[1]);
        glTexCoord2f(u, 0);
        glVertex2f(o[0] + w, o[1]);
        glTexCoord2f(u, v);
        glVertex2f(o[0] + w, o[1] + h);
        glTexCoord2f(0, v);
        glVertex2f(o[0], o[1] + h);
    }
    glColor4f(colors.top[0], colors.top[1], colors.top[2], colors.top[3] * alpha);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(u, 0);
    glVertex2f(w, 0);
    glColor4f(colors.bottom[0], colors.bottom[1], colors.bottom[2], colors.bottom[3] * alpha);
    glTexCoord2f(u, v);
    glVertex2f(w, h);
    glTexCoord2f(0, v);
    glVertex2f(0, h);
    glEnd();
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void JfRankRow::Clear() {
    line1.reset();
    line2.reset();
}

void JfRankRow::Build() {
    const JfFontHolder& holder = GetFontHolder();
    // Checked before Clear, so lines built earlier survive while no font is loaded.
    if (!holder.font) return;
    Clear();
    line1 = std::make_unique<JfFontString>();
    line2 = std::make_unique<JfFontString>();
    line1->SetText(false, RankRowLine(rank, name, score, text2, noName).c_str(), *holder.font);
    line2->SetText(true, text3.substr(0, 63).c_str(), *holder.font);
}

void JfRankRow::Draw(float x, float y) const {
    if (!line1 || !line2) return;
    // Every value but 1 selects the first colour set, which keeps the index inside the table.
    const JfRowColors& c = kRankRowColors[color == 1 ? 1 : 0];
    DrawFontLine(*line1, x, y, 0, c, alpha);
    DrawFontLine(*line2, x + static_cast<float>(line1->Current().width), y, 300, c, alpha);
}
