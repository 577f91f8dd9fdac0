/*
 * Finds font files through fontconfig, sizes them with FreeType and blends their glyphs into
 * 32-bit pictures. Font::create resolves the face name and a Japanese fallback, fits both to the
 * cell and keeps them in Faces, whose cache settles for a code point which face draws it and how
 * far the pen moves. A DC decodes UTF-8 and goes through that cache both to measure and to draw,
 * so the two agree on widths. A bitmap and a font must be selected before textOut draws. The
 * smoothing switch, the FreeType library and the fontconfig lock are shared by the whole process.
 */
#include "platform/gdi/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace gdi {

namespace {

std::atomic<bool> g_smoothing{true};

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::mutex& fcLock() {
  static std::mutex m;
  return m;
}

// The file and face index fontconfig gives for a pattern such as "Courier" or ":lang=ja".
bool findFont(const std::string& pattern, std::string& file, int& index) {
  // Held until the return, so one thread at a time initialises fontconfig and searches its shared
  // configuration.
  std::lock_guard<std::mutex> lock(fcLock());
  if (!FcInit()) return false;
  // the library's configuration lives until the process ends
  static const bool finiAtExit = std::atexit([] { FcFini(); }) == 0;
  (void)finiAtExit;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return false;
  // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill in
  // the properties left unset. The match is the nearest installed font, so an unknown family
  // normally still yields a file.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* f = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f;
  if (ok) {
    // The string belongs to the match pattern, so it is copied before the pattern is destroyed.
    file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return ok;
}

FT_Face openFace(const std::string& file, int index, int cell, int width) {
  FT_Library lib = library();
  if (!lib) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
  FT_Size_RequestRec req{};
  // REAL_DIM makes ascender minus descender, not the em, span the requested height. Sizes are 26.6
  // fixed point, so a 16 pixel cell asks for 1024. A width of 0 takes the vertical scale for both
  // directions.
  req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  req.height = FT_Long(cell) * 64;
  req.width = FT_Long(width) * 64;
  if (FT_Request_Size(face, &req) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// Mixes each 8-bit channel by coverage c out of 255, adding 127 to round to nearest: 100 towards
// 200 at c = 64 gives (19100 + 12800 + 127) / 255 = 125. The top byte of the result is 0.
uint32_t blend(uint32_t dst, uint32_t src, unsigned c) {
  if (c >= 255) return src & 0xFFFFFF;
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    unsigned d = dst >> sh & 255, s = src >> sh & 255;
    out |= ((d * (255 - c) + s * c + 127) / 255) << sh;
  }
  return out;
}

// Smoothed glyphs from 17 pixels an em: below, thin strokes would turn into
// a grey haze, so they are drawn sharp (as faces with bitmaps for the small
// sizes are), whatever the outlines, TrueType or CFF.
constexpr int kSmoothFrom = 17;

// A face sized so that its ascent and descent fill the cell, on its own baseline.
struct CellFace {
  FT_Face ft = nullptr;
  int baseline = 0;  // rows from the cell's top
  bool smooth = true;
};

}  // namespace

// Cached glyphs point at primary or fallback inside this object, so it must keep its address; Font
// holds it on the heap.
struct Font::Faces {
  CellFace primary, fallback;
  int cell = 0;
  struct Glyph {
    const CellFace* face;
    FT_UInt index;
    int advance;
  };
  // by code point, a few thousand at most; a font is used by one thread at a time
  mutable std::unordered_map<uint32_t, Glyph> glyphs;

  ~Faces() {
    if (fallback.ft && fallback.ft != primary.ft) FT_Done_Face(fallback.ft);
    if (primary.ft) FT_Done_Face(primary.ft);
  }
  // Splits the cell in the ratio of ascent to descent: a 16 row cell with ascender 1536 and
  // descender -512 puts the baseline at row 12. Smoothing goes by pixels per em, which can be
  // smaller than the cell: 20 rows over 1.25 em is 16, drawn sharp.
  void place(CellFace& f) const {
    const double asc = f.ft->ascender, desc = -double(f.ft->descender);
    f.baseline = asc + desc > 0 ? int(std::lround(cell * asc / (asc + desc))) : cell;
    f.smooth = (f.ft->size ? f.ft->size->metrics.y_ppem : cell) >= kSmoothFrom;
  }
  // Index 0 is the face's missing-glyph shape, so the fallback is used only when it really has the
  // character; otherwise the primary draws that shape. The returned reference lasts only until a
  // later call clears the full cache.
  const Glyph& glyph(uint32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    if (glyphs.size() >= 4096) glyphs.clear();
    Glyph g{&primary, FT_Get_Char_Index(primary.ft, cp), 0};
    if (!g.index && fallback.ft) {
      const FT_UInt i = FT_Get_Char_Index(fallback.ft, cp);
      if (i) g.face = &fallback, g.index = i;
    }
    // Rounds the 26.6 advance to whole pixels: 620 becomes 652 >> 6 = 10. A glyph that fails to
    // load keeps an advance of 0.
    if (FT_Load_Glyph(g.face->ft, g.index, FT_LOAD_DEFAULT) == 0) g.advance = int((g.face->ft->glyph->advance.x + 32) >> 6);
    return glyphs.emplace(cp, g).first->second;
  }
};

std::vector<uint32_t> decodeUtf8(const char* text, size_t n) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < n;) {
    uint8_t b = s[i];
    // The lead byte's high bits give the length, 0 for a stray continuation byte. E3 81 82 starts
    // as 3, then takes six bits from each following byte: 0xC1, then 0x3042.
    unsigned len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = len > 0 && i + len <= n;
    for (unsigned k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (s[i + k] & 0x3Fu);
    }
    // The least code point that needs each length. C0 80 would decode to 0 in two bytes, so it is
    // refused and gives two U+FFFD.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

Bitmap::Bitmap(int w, int h)
    : width_(w > 0 ? w : 0), height_(h > 0 ? h : 0), pixels_(size_t(width_) * size_t(height_), 0) {}

std::unique_ptr<Font> Font::create(const LogFont& lf) {
  if (lf.height <= 0) return nullptr;
  std::string file, jaFile;
  int index = 0, jaIndex = 0;
  const std::string face = lf.faceName.empty() ? "Courier" : lf.faceName;
  // a face name is a family, never a pattern of options
  std::string family;
  for (char c : face) {
    if (c == '-' || c == ':' || c == ',' || c == '\\') family += '\\';
    family += c;
  }
  const bool haveMain = findFont(family, file, index);
  const bool haveJa = findFont(":lang=ja", jaFile, jaIndex);
  if (!haveMain && !haveJa) return nullptr;
  std::unique_ptr<Font> f(new Font);
  f->lf_ = lf;
  f->faces_ = std::make_unique<Faces>();
  Faces& fs = *f->faces_;
  fs.cell = lf.height;
  if (haveMain) fs.primary.ft = openFace(file, index, lf.height, lf.width);
  // Skipped when both searches end at the same face, which would only be opened twice.
  if (haveJa && (!haveMain || jaFile != file || jaIndex != index))
    fs.fallback.ft = openFace(jaFile, jaIndex, lf.height, lf.width);
  // The rest of the code relies on primary.ft being set, so a lone fallback takes its place. This
  // comes before place, which stores each baseline beside its face.
  if (!fs.primary.ft) std::swap(fs.primary.ft, fs.fallback.ft);
  if (!fs.primary.ft) return nullptr;
  fs.place(fs.primary);
  if (fs.fallback.ft) fs.place(fs.fallback);
  return f;
}

Font::~Font() = default;

int DC::setTextCharacterExtra(int extra) {
  int old = extra_;
  extra_ = extra;
  return old;
}
ColorRef DC::setTextColor(ColorRef c) {
  ColorRef old = text_;
  text_ = c;
  return old;
}
ColorRef DC::setBkColor(ColorRef c) {
  ColorRef old = bk_;
  bk_ = c;
  return old;
}
int DC::setBkMode(int mode) {
  int old = bkMode_;
  bkMode_ = mode;
  return old;
}

// The extra counts after the last character too: three advances of 8 with an extra of 2 measure
// 30.
bool DC::textExtent(const char* text, size_t length, Size& out) {
  out = {};
  if (!font_ || !text) return false;
  const Font::Faces& fs = *font_->faces_;
  int w = 0;
  for (uint32_t cp : decodeUtf8(text, length)) w += fs.glyph(cp).advance + extra_;
  out = {w, fs.cell};
  return true;
}

bool DC::textOut(int x, int y, const char* text, size_t length) {
  if (!bitmap_ || !font_ || !text) return false;
  const Font::Faces& fs = *font_->faces_;
  const int bw = bitmap_->width(), bh = bitmap_->height();
  uint32_t* px = bitmap_->bits();
  const uint32_t colour = pixelOf(text_);
  if (bkMode_ == BkOpaque) {
    Size sz;
    textExtent(text, length, sz);
    const uint32_t bk = pixelOf(bk_);
    for (int yy = std::max(0, y); yy < std::min(bh, y + sz.cy); ++yy)
      for (int xx = std::max(0, x); xx < std::min(bw, x + sz.cx); ++xx) px[size_t(yy) * bw + xx] = bk;
  }
  int pen = x;
  for (uint32_t cp : decodeUtf8(text, length)) {
    const Font::Faces::Glyph& g = fs.glyph(cp);
    const bool smooth = g_smoothing.load() && g.face->smooth;
    FT_Face face = g.face->ft;
    if (FT_Load_Glyph(face, g.index, smooth ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
      const FT_GlyphSlot gs = face->glyph;
      const FT_Bitmap& b = gs->bitmap;
      // on the face's baseline; a glyph that rises or falls out of the cell
      // is moved into it whole, one taller than the cell is cut to it
      int top = g.face->baseline - gs->bitmap_top;
      // With 16 rows and the baseline at 12, a glyph 15 rows high whose top is 10 above the
      // baseline would start at row 2 and end at 17, so it starts at row 1.
      if (top + int(b.rows) > fs.cell) top = fs.cell - int(b.rows);
      if (top < 0) top = 0;
      const int rows = std::min(int(b.rows), fs.cell);
      top += y;
      const int left = pen + gs->bitmap_left;
      for (int r = 0; r < rows; ++r) {
        const int yy = top + r;
        if (yy < 0 || yy >= bh) continue;
        const unsigned char* row = b.buffer + ptrdiff_t(r) * b.pitch;
        for (unsigned c = 0; c < b.width; ++c) {
          const int xx = left + int(c);
          if (xx < 0 || xx >= bw) continue;
          // Monochrome rows pack eight pixels a byte, leftmost in the high bit: column 10 is bit 5
          // of byte 1. Either format ends up as coverage from 0 to 255.
          unsigned cov = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c >> 3] >> (7 - (c & 7))) & 1) * 255 : row[c];
          if (cov == 0) continue;
          uint32_t& d = px[size_t(yy) * bw + xx];
          d = blend(d, colour, cov);
        }
      }
    }
    pen += g.advance + extra_;
  }
  return true;
}

bool fontSmoothing() { return g_smoothing.load(); }
bool setFontSmoothing(bool on) { return g_smoothing.exchange(on); }

}  // namespace gdi
